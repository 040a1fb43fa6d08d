// The print library's view options: how documents are put out (in colour or grey, and at what
// raster factor). A host or a print view sets them; until then there are none.
#pragma once

#include <cstdint>

// How colours go out: in colour, or as greys when the flag is clear.
struct ColorTypOut {
  bool color = true;
};

// The raster settings: a raster image is made at 1 / factor of the page resolution.
struct RasterDiskrete {
  int32_t factor = 4;
};

class ViewOpt {
public:
  ViewOpt() = default;
  virtual ~ViewOpt();

  // The options in force for n = 0 (the only set kept here); null until SetOpt gave some, and for
  // any other n.
  static ViewOpt* GetOpt(int32_t n);
  // Makes options the ones in force (null: none); they stay the caller's, who clears them before
  // deleting them.
  static void SetOpt(ViewOpt* options);

  const ColorTypOut& GetColorTypOut() const { return colorTypOut; }
  ColorTypOut& GetColorTypOut() { return colorTypOut; }
  const RasterDiskrete& GetRasterDiskrete() const { return rasterDiskrete; }
  RasterDiskrete& GetRasterDiskrete() { return rasterDiskrete; }

private:
  ColorTypOut colorTypOut;
  RasterDiskrete rasterDiskrete;
};
