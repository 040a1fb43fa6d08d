/*
 * Sorts the closed contours of a profile into a nesting tree by size and point tests, then judges
 * the tree's shape. FillTree orders the contours largest first and hands them to FillItem, which
 * starts a child for each one not placed yet, while AddChild recurses to collect what lies inside
 * it. The order matters, because a container has to be met before its contents. CheckProfiles only
 * looks at the finished tree.
 */
#include "vw3topo/topology/named_contours_tree.h"

#include <cmath>

namespace {

// The result of CheckProfiles for a profile that is not one outer contour with empty holes.
constexpr int kInvalidProfile = 0x19;

// The shares of a contour's parameter range at which its points are tested against another.
constexpr double kInsideShare = 0.4942330597198264;

// The diagonal of the contour's bounding rectangle; 0 when it is empty or not finite.
double Size(const MbContour& c) {
  MbRect r; // empty
  c.AddYourGabaritTo(r);
  if (r.IsEmpty()) return 0.0;
  const double d = std::hypot(r.left - r.right, r.top - r.bottom);
  return std::isfinite(d) ? d : 0.0;
}

// Whether a's IsPointInside says outside for b's point at the share of b's parameter range.
bool Outside(const MbContour& a, const MbContour& b, double share) {
  double t = b.GetTMin() + (b.GetTMax() - b.GetTMin()) * share;
  // An unusable parameter or point counts as outside, so it cannot make b nest in a.
  if (!std::isfinite(t)) return true;
  MbCartPoint p;
  b.PointOn(t, p);
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) return true;
  return a.IsPointInside(p) == -1;
}

// One of the two points is enough. On a parameter range 0 to 10 they lie at about 4.94 and 5.06.
bool Inside(const MbContour& b, const MbContour& a) {
  return !Outside(a, b, kInsideShare) || !Outside(a, b, 1.0 - kInsideShare);
}

} // namespace

MbNamedContoursTree::MbNamedContoursTree(MbContour* c, bool count)
    : contour(c), counted(count), children(0, 2, true) {
  if (counted && contour != nullptr) contour->AddRef();
}

MbNamedContoursTree::~MbNamedContoursTree() {
  if (counted && contour != nullptr) contour->Release();
  // The children go with the owning array.
}

void MbNamedContoursTree::FillTree(PArray<MbContour>& contours) {
  const unsigned n = contours.Count();
  if (n < 2) {
    FillItem(contours);
    return;
  }
  // Runs parallel to contours, so both lose the same index in each pass. Sizes 3, 8, 8 are taken
  // as index 1, index 1 again, then index 0.
  SArray<double> sizes(n, 1);
  for (unsigned i = 0; i < n; ++i) sizes.Add(contours[i] != nullptr ? Size(*contours[i]) : 0.0);
  PArray<MbContour> bySize(n, 1, false);
  while (contours.Count() != 0) {
    unsigned best = 0;
    for (unsigned i = 1; i < contours.Count(); ++i)
      if (sizes[i] > sizes[best]) best = i;
    // A null entry is left out here but still detached below, which lets the loop end.
    if (contours[best] != nullptr) bySize.Add(contours[best]);
    contours.DetachInd(best);
    sizes.RemoveInd(best);
  }
  FillItem(bySize);
}

void MbNamedContoursTree::FillItem(PArray<MbContour>& contours) {
  const unsigned n = contours.Count();
  if (n == 0) return;
  if (n == 1) {
    MbContour* first = contours[0];
    // The new use is taken before the old one is given back, so passing the contour already held
    // does not free it.
    if (counted && first != nullptr) first->AddRef();
    if (counted && contour != nullptr) contour->Release();
    contour = first;
    return;
  }
  for (unsigned i = 0; i < n; ++i) {
    MbContour* c = contours[i];
    if (c != nullptr && !IsExistContour(*c)) AddChild(*c, contours, i + 1);
  }
}

void MbNamedContoursTree::AddChild(MbContour& c, PArray<MbContour>& contours, unsigned start) {
  auto* node = new MbNamedContoursTree(&c, counted);
  // The node is attached before the recursion so that IsExistContour on this node sees whatever is
  // placed below it.
  children.Add(node);
  const unsigned n = contours.Count();
  bool holds = false;
  for (unsigned i = 0; i < n && !holds; ++i)
    holds = contours[i] != nullptr && contours[i] != &c && Inside(*contours[i], c);
  if (!holds) return;
  // Depth first: an outer contour takes the ring inside it, and the ring takes the dot inside
  // itself before the loop gets to the dot, which is then skipped as already placed.
  for (unsigned j = start; j < n; ++j) {
    MbContour* inner = contours[j];
    if (inner != nullptr && !IsExistContour(*inner) && Inside(*inner, c))
      node->AddChild(*inner, contours, j + 1);
  }
}

bool MbNamedContoursTree::IsExistContour(const MbContour& c) const {
  if (contour == &c) return true;
  for (const MbNamedContoursTree* child : children)
    if (child->IsExistContour(c)) return true;
  return false;
}

void MbNamedContoursTree::GetCountInOneNode(const MbNamedContoursTree& node, unsigned& count) {
  if (node.contour != nullptr) ++count;
  for (const MbNamedContoursTree* child : node.children) GetCountInOneNode(*child, count);
}

int MbNamedContoursTree::CheckProfiles(bool check) const {
  if (!check) return 0;
  const unsigned n = children.Count();
  if (n > 1) return kInvalidProfile;
  if (n == 0) return 0;
  const MbNamedContoursTree& outer = *children[0];
  const unsigned m = outer.children.Count();
  // The count includes the outer contour and its hole, so 2 is valid and a third contour inside
  // the hole makes the profile invalid.
  if (m == 1) {
    unsigned count = 0;
    GetCountInOneNode(outer, count);
    return count > 2 ? kInvalidProfile : 0;
  }
  for (const MbNamedContoursTree* hole : outer.children)
    if (hole->children.Count() != 0) return kInvalidProfile;
  return 0;
}

MbContour* FindBigContour(const PArray<MbContour>& contours) {
  MbContour* best = nullptr;
  double bestSize = 0.0;
  for (MbContour* c : contours) {
    if (c == nullptr) continue;
    const double size = Size(*c);
    // The strict comparison keeps the first of equal sizes and passes over contours of size 0.
    if (size > bestSize) {
      best = c;
      bestSize = size;
    }
  }
  return best;
}
