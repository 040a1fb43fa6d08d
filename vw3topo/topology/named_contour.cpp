/*
 * Pairs a contour with the name maker for its segments and replaces the placeholder version 255
 * whenever a maker is copied in.
 */
#include "vw3topo/topology/named_contour.h"

namespace {

// The maker as a named contour keeps it: the version 255 made the current one.
MbSNameMaker Kept(const MbSNameMaker& maker) {
  MbSNameMaker kept(maker);
  if (kept.GetVersion() == 255) kept.SetVersion(MbNameVersion::GetDefVersion());
  return kept;
}

} // namespace

MbNamedContour::MbNamedContour(const MbContour& contour, const MbSNameMaker& maker)
    : MbContour(contour), nameMaker(Kept(maker)) {}

MbNamedContour::MbNamedContour(unsigned int mainName) : MbContour(), nameMaker(mainName) {}

MbNamedContour::MbNamedContour(const MbNamedContour& other)
    : MbContour(other), nameMaker(Kept(other.nameMaker)) {}

MbNamedContour::~MbNamedContour() = default;

void MbNamedContour::Inverse() {
  MbContour::Inverse();
  nameMaker.Inverse();
}

// The cast picks the copy constructor of MbContour, so the result is a plain contour without the
// name maker even though this object has one.
MbContour* MbNamedContour::ContourDuplicate() const {
  return new MbContour(static_cast<const MbContour&>(*this));
}
