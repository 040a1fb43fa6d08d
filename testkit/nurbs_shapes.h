#pragma once
// NURBS test shapes shared by the curve tests and the benchmarks, and the seeded parameters they are
// sampled at.
//
// HelixNurbs3D: the cubic with 100 poles P_i = (10 cos a_i, 10 sin a_i, a_i / pi), a_i = 2 pi 10 i / 99
//   (ten turns), on the clamped uniform knots j / 97 (end multiplicity 4) over [0, 1]; rational: weights
//   1 at even i and 0.7 at odd i. C(0.5) = (9.346539, 0, 10), C'(0.5) = (0, 575.875221, 19.595960);
//   rational: (9.346539, 0.467808, 10.014854) and (18.473503, 567.867443, 19.341687).
// HelixNurbs2D: the same on the (x, y) of the poles.

#include <cstdint>
#include <vector>

#include "platform/vw2math/pointdef/nurbs.h"
#include "vw3curve/freeform/nurbs3d.h"

// A new MbNurbs3D holding exactly the data given, made through its stream record, so that the curve's
// own reader checks it; null when the reader refuses it. Owned by the caller.
MbNurbs3D* MakeNurbs3D(int order, bool closed, const std::vector<MbCartPoint3D>& points,
                       const std::vector<double>& weights, const std::vector<double>& knots, int form = 0);
// A new curve on the uniform knots of DefineKnotsVector (periodic when closed), weights 1 unless given.
MbNurbs3D* UniformNurbs3D(int order, bool closed, const std::vector<MbCartPoint3D>& points,
                          const std::vector<double>& weights = {});

MbNurbs3D* HelixNurbs3D(bool rational);
MbNurbs HelixNurbs2D(bool rational);
// The helix's poles, weights and knots.
void HelixData(bool rational, std::vector<MbCartPoint3D>& points, std::vector<double>& weights,
               std::vector<double>& knots);

// splitmix64 from the seed: (z >> 11) 2^-53 for each of n draws, in [0, 1).
std::vector<double> SplitMixUnits(size_t n, uint64_t seed);
// n points within distance 1 of the curve: point i is C(u) + v, u and the coordinates of v drawn from
// SplitMixUnits(4n, seed) (u, then 2x - 1 for each coordinate of v, v cut to length 1 when longer).
std::vector<MbCartPoint3D> PointsNearCurve(const MbCurve3D& c, size_t n, uint64_t seed);
