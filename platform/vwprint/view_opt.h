// The print library's view options and the bitmap library's largest raster block: what page output
// asks of them when it renders pictures through a raster.
#pragma once

#include <cstdint>

// Raster settings of one set of view options.
class ViewOpt {
public:
  // Raster factor 4: a raster picture is rendered at a quarter of the page's resolution.
  ViewOpt() : rasterDiskrete(4) {}
  explicit ViewOpt(int32_t raster) : rasterDiskrete(raster) {}

  // The raster factor (an int): by how much a raster picture's resolution is below the page's.
  int32_t GetRasterDiskrete() const { return rasterDiskrete; }
  void SetRasterDiskrete(int32_t raster) { rasterDiskrete = raster; }

  // The view options of set `index` (0 is the printer's), null when none is set; not owned.
  static ViewOpt* GetOpt(int32_t index);
  // Sets the options of set `index` (null: none); the caller keeps them alive while they are set.
  static void SetOpt(int32_t index, ViewOpt* options);

private:
  int32_t rasterDiskrete;
};

// The largest raster block in bytes that may be allocated for one picture; negative: no limit. It
// starts at 32 MiB.
int64_t GetMaxSizeBmpBlock();
// Sets it; the value before.
int64_t SetMaxSizeBmpBlock(int64_t bytes);
