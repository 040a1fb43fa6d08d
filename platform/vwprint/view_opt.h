// The print library's view options (how documents are put out: in colour or grey, and at what
// raster factor) and the bitmap library's largest raster block. A host or a print view sets the
// options; until then there are none.
#pragma once

#include <cstdint>

// How colours go out: in colour, or as greys when the flag is clear.
struct ColorTypOut {
  bool color = true;
};

class ViewOpt {
public:
  // Raster factor 4: a raster picture is rendered at a quarter of the page's resolution.
  ViewOpt() : rasterDiskrete(4) {}
  explicit ViewOpt(int32_t raster) : rasterDiskrete(raster) {}
  ViewOpt(const ViewOpt&) = default;
  ViewOpt& operator=(const ViewOpt&) = default;
  // Options deleted while in force leave none rather than a dangling pointer.
  virtual ~ViewOpt();

  // The options of set `index` (0 is the printer's), null when none is set; not owned.
  static ViewOpt* GetOpt(int32_t index);
  // Sets the options of set `index` (null: none; an index out of range keeps nothing); they stay
  // the caller's, who keeps them alive while they are set.
  static void SetOpt(int32_t index, ViewOpt* options);
  // The same for set 0.
  static void SetOpt(ViewOpt* options) { SetOpt(0, options); }

  const ColorTypOut& GetColorTypOut() const { return colorTypOut; }
  ColorTypOut& GetColorTypOut() { return colorTypOut; }
  // The raster factor (an int): by how much a raster picture's resolution is below the page's.
  int32_t GetRasterDiskrete() const { return rasterDiskrete; }
  void SetRasterDiskrete(int32_t raster) { rasterDiskrete = raster; }

private:
  ColorTypOut colorTypOut;
  int32_t rasterDiskrete;
};

// The largest raster block in bytes that may be allocated for one picture; negative: no limit. It
// starts at 32 MiB.
int64_t GetMaxSizeBmpBlock();
// Sets it; the value before.
int64_t SetMaxSizeBmpBlock(int64_t bytes);
