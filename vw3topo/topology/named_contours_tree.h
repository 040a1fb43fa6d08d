#pragma once
// MbNamedContoursTree: the nesting of the contours of a sketch profile (outer contours, the holes
// inside them, what lies inside the holes), and the check that a profile has one outer contour
// whose holes hold nothing; FindBigContour: the largest contour of a set.
//
// Size of a contour: the diagonal of its bounding rectangle (AddYourGabaritTo into an empty one).
// Only a finite diagonal above 0 counts: a contour without segments (its rectangle stays empty),
// a degenerate one (all its points equal) and one whose rectangle is not finite have size 0.
// Contour B lies inside contour A when A's IsPointInside does not say outside for the point of B at
// the share k = 0.4942330597198264 of its parameter range or, failing that, at the share 1 − k.

#include "core/containers/parray.h"
#include "platform/vw2math/composite/contour.h"

class MbNamedContoursTree {
public:
  // Stores both; no children. A counted node holds a use of its contour (raised here when there is
  // one, released by the destructor).
  MbNamedContoursTree(MbContour* contour, bool counted);
  MbNamedContoursTree(const MbNamedContoursTree&) = delete;
  MbNamedContoursTree& operator=(const MbNamedContoursTree&) = delete;
  // Releases the contour when counted, then deletes every child node with its subtree.
  ~MbNamedContoursTree();

  // The node's contour; null for a root that only holds children.
  MbContour* GetContour() const { return contour; }
  bool IsCounted() const { return counted; }
  // The nodes of the contours that lie directly inside this node's contour.
  unsigned GetChildrenCount() const { return children.Count(); }
  MbNamedContoursTree* GetChild(unsigned index) const {
    return index < children.Count() ? children[index] : nullptr;
  }

  // Builds the tree below this node. An empty list does nothing; one contour becomes this node's
  // contour (FillItem). From two on the contours are moved, largest first (the first of equal
  // ones), out of the given list, which is left empty (nothing deleted: an uncounted tree relies on
  // another holder of the contours, an owning list's too), and FillItem builds the tree of them.
  void FillTree(PArray<MbContour>& contours);
  // An empty list does nothing. One contour becomes this node's contour (counted, and the one held
  // before released, when the node is counted). Otherwise each contour not yet below this node
  // becomes a child through AddChild, in list order: with the list largest first, each contour
  // ends as a child of the first larger contour that contains it, and those inside none as
  // children of this node.
  void FillItem(PArray<MbContour>& contours);
  // Appends a node for contour (with this node's counted flag) to the children; when some other
  // contour of the list lies inside it, each contour from position start on that lies inside it
  // and is not yet below this node becomes a child of the new node, in the same way.
  void AddChild(MbContour& contour, PArray<MbContour>& contours, unsigned start);
  // True when c is the contour of this node or of a node below it.
  bool IsExistContour(const MbContour& c) const;
  // Adds to count one for node's contour when it has one, and so for every node below it.
  static void GetCountInOneNode(const MbNamedContoursTree& node, unsigned& count);
  // 0 when check is false or the profile is valid; 25 when there are two or more outer contours,
  // or the one outer contour holds a single hole that holds something, or several holes one of
  // which holds something.
  int CheckProfiles(bool check) const;

private:
  MbContour* contour;
  bool counted;
  PArray<MbNamedContoursTree> children; // owning
};

// The first contour of the list of the largest size (see above); null for an empty list or one
// whose contours all have size 0. Null entries are passed over.
MbContour* FindBigContour(const PArray<MbContour>& contours);
