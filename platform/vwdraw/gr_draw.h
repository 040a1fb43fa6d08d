// The drawing tool: what maps the 2D coordinates of drawn objects to device points and draws on a
// device-context wrapper. The current tool is GrDraw::Tool; the objects drawn push the matrices of
// their annotation and geometry planes while they draw.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/vw2math/base/matrix.h"

class GDC;

// A device point.
template <class T>
struct Point_ {
  T x;
  T y;
};

class GrDraw {
public:
  // No device, no matrices, every scale factor 1.
  GrDraw();
  // Deletes the device wrapper when it was attached as owned; clears Tool when it points here.
  virtual ~GrDraw();
  GrDraw(const GrDraw&) = delete;
  GrDraw& operator=(const GrDraw&) = delete;

  // Attaches the device wrapper the tool draws on (null: none); the one attached before is
  // deleted when it was owned.
  void SetDrawDC(GDC* gdc, bool owns);
  GDC* GetDrawDC() const { return gdc_; }

  // The matrices of the current annotation and geometry planes: pushed by an object before it
  // draws, popped after; the last one is current. Popping an empty list does nothing.
  void PushAnnMatrix(const MbMatrix& m) { annMatrices_.push_back(m); }
  void PopAnnMatrix();
  size_t AnnMatrixCount() const { return annMatrices_.size(); }
  // The current annotation matrix; the identity when there is none.
  const MbMatrix& GetAnnMatrix() const;
  void PushGeoMatrix(const MbMatrix& m) { geoMatrices_.push_back(m); }
  void PopGeoMatrix();
  size_t GeoMatrixCount() const { return geoMatrices_.size(); }
  const MbMatrix& GetGeoMatrix() const;

  // Scale factors of annotation and geometry, and the factor common to both.
  double annScale;
  double geoScale;
  double commonScale;

  // The device's colour for text (0x00BBGGRR); nothing without a device.
  void SetDeviceColor(uint32_t colour);
  // Writes text on the device (length -1: the whole text); false without a device.
  bool DeviceTextOut(int32_t x, int32_t y, const char* text, int32_t length);

  // The tool in use; null when none.
  static GrDraw* Tool;

private:
  GDC* gdc_;
  bool ownsGdc_;
  std::vector<MbMatrix> annMatrices_;
  std::vector<MbMatrix> geoMatrices_;
};
