// The image table object and the library's state.
#pragma once

#include <cstdint>

#include "vrtres/imgtable/img_table.h"

// The one image table of the library, answering 0 and 10000. The lists and the class table are the
// library's, shared by every reference.
class ImgTableImp : public IfImgTable {
public:
  ImgTableImp() = default;
  virtual ~ImgTableImp() = default;
  ImgTableImp(const ImgTableImp&) = delete;
  ImgTableImp& operator=(const ImgTableImp&) = delete;

  // 0 and 10000 give the object with a reference added; others null.
  IfSomething* QueryInterface(unsigned id) override;
  unsigned AddRef() override;
  // A count of 0 or 1 deletes the object and gives 0; otherwise the count less one.
  unsigned Release() override;

  TImageList* GetImageList() override;
  TImageList* GetLockImageList() override;
  TImageList* GetBoxImageList() override;
  int32_t GetImageIndex(short hash, short variant) override;

private:
  uint32_t count_ = 0;
};
