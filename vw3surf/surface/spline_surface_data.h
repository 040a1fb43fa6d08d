// The record of a spline surface's pole kinds and parameter nets, made when first needed.
#pragma once

#include "core/containers/sarray.h"

// Kinds of the sides u-min, u-max, v-min, v-max: '?' not yet known, 'D' the side collapses to one
// point (a pole), 'B' an ordinary border. A new record holds four '?', the net angle 0.3 and two
// empty nets; a kind goes from '?' to 'D' or 'B' once and stays.
class MbSplineSurfaceData {
public:
  // The angle for which the parameter nets are built.
  static constexpr double kNetAngle = 0.3;

  MbSplineSurfaceData() : poleKind{'?', '?', '?', '?'}, netAngle(kNetAngle), uNet(0, 1), vNet(0, 1) {}
  MbSplineSurfaceData(const MbSplineSurfaceData& other) = default;
  MbSplineSurfaceData& operator=(const MbSplineSurfaceData& other) = default;

  // Every kind known.
  bool KindsKnown() const {
    return poleKind[0] != '?' && poleKind[1] != '?' && poleKind[2] != '?' && poleKind[3] != '?';
  }

  char poleKind[4];
  double netAngle;
  // The least sag a sag step or tesselation takes (MbSplineSurface::SagFloor); below 0 until
  // found, dropped with the nets.
  double sagFloor = -1.0;
  SArray<double> uNet;
  SArray<double> vNet;
};
