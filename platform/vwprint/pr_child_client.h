// The client of a print view: the window part of the print preview that turns the device points
// of what it shows into points of the page.
#pragma once

#include <cstdint>

class PrChildClient {
public:
  // Page point = origin + device point × unit, each direction by its own unit; origin 0, units 1 by
  // default.
  PrChildClient() : originX(0.0), originY(0.0), unitX(1.0), unitY(1.0) {}
  PrChildClient(double ox, double oy, double ux, double uy)
      : originX(ox), originY(oy), unitX(ux), unitY(uy) {}
  virtual ~PrChildClient();

  // The page point of the device point (x, y).
  virtual void DeviceToPage(int32_t x, int32_t y, double& pageX, double& pageY) const;

  double originX;
  double originY;
  double unitX;
  double unitY;
};
