#pragma once
// MbNamedContour: a closed 2D contour of a sketch profile that carries a sequence name maker, one
// sequence id per segment, so that what is built from its segments can be named.

#include "platform/vw2math/composite/contour.h"
#include "vw3topo/topology/name.h"

class MbNamedContour : public MbContour {
public:
  // A copy of the contour (its segments duplicated, its cached data and closed flag copied) with a
  // copy of the name maker (ids, main name, flag byte, offset; the version with 255 as 4).
  MbNamedContour(const MbContour& contour, const MbSNameMaker& maker);
  // An empty contour; a name maker with that main name, no ids, version 4, flag 0, offset 0.
  explicit MbNamedContour(unsigned int mainName);
  // As the first constructor, from the other's contour and name maker.
  MbNamedContour(const MbNamedContour& other);
  MbNamedContour& operator=(const MbNamedContour&) = delete;
  // Frees the name maker's ids, then the contour releases its segments.
  ~MbNamedContour() override;

  const MbSNameMaker& GetNameMaker() const { return nameMaker; }
  MbSNameMaker& SetNameMaker() { return nameMaker; }

  // Inverts the contour and reverses the sequence ids, so that each id stays with its segment.
  void Inverse() override;
  // A new plain contour the caller owns: a duplicate of each segment in order, with this contour's
  // parameter length, metric length, closed flag and bounding rectangle.
  MbContour* ContourDuplicate() const;

private:
  MbSNameMaker nameMaker;
};
