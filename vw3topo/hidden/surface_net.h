#pragma once
// The sample nets of faces and what one hidden-line calculation makes of them: the view-space node
// records, the hot places (view boxes around the front-facing nodes), the outline seeds (parameters
// where the view z of the face normal changes sign) and the preparation of a detach surface.
//
// The net is the face's cache (MbFace::GetNetCache): built once and reused by every later
// calculation until the face changes. Records, hot places and seeds are rebuilt per calculation.

#include <cstddef>
#include <cstdint>

#include "core/containers/parray.h"
#include "core/containers/sarray.h"
#include "core/numeric/walk.h"
#include "vw3curve/base/cart_point3d.h"
#include "vw3curve/base/vector3d.h"
#include "vw3surf/surface/surface.h"
#include "vw3topo/hidden/detach_surface.h"
#include "vw3topo/topology/net_data.h"

namespace detail {
// The most sample intervals NetParameters gives in either direction; a count beyond it (a spline
// with a million poles, a fillet with a huge v range) is cut to it.
constexpr int32_t kMaxNetCount = 1000;
// The most nodes of one face's net: a tenth of a walk's interval cap, ten full rows of the longest
// direction. Only a damaged surface (a spline of huge counts, a range of countless periods) gives
// more; its net is thinned to this, evenly in the long direction.
constexpr size_t kMaxNetNodes = kMaxWalkIntervals / 10;
} // namespace detail

// What one calculation knows of a net node in view space. Replacing the view normal or the view
// point deletes the previous one; the destructor deletes both and clears their flags.
class IntermediateNode {
public:
  enum : uint8_t { normalDone = 1, pointDone = 2 };
  MbNetData* node;          // not owned
  uint8_t flags;            // normalDone, pointDone
  MbVector3D* viewNormal;   // owned; null when the node gets none
  MbCartPoint3D* viewPoint; // owned; null until made

  explicit IntermediateNode(MbNetData* n) : node(n), flags(0), viewNormal(nullptr), viewPoint(nullptr) {}
  IntermediateNode(const IntermediateNode&) = delete;
  IntermediateNode& operator=(const IntermediateNode&) = delete;
  ~IntermediateNode();

  void SetViewNormal(MbVector3D* n);
  void SetViewPoint(MbCartPoint3D* p);
};

// Fills us and vs (emptied first) with the sample parameters of [ua, ub] x [va, vb] on s by the
// surface's kind: n + 1 values from the lower to exactly the upper bound for n intervals. A count
// that is not finite, or whose range or span is not positive, is 1; counts are cut to
// detail::kMaxNetCount. Splines and blended edges give their own tesselation lines; an offset is
// sampled as its basis.
void NetParameters(double ua, double ub, double va, double vb, const MbSurface& s, SArray<double>& us,
                   SArray<double>& vs);
// Cuts sample lists (of NetParameters) so that their net has at most detail::kMaxNetNodes nodes: a
// direction of fewer values than the cap's square root keeps them and the other is thinned to what
// the cap leaves, otherwise both are thinned to the square root. Thinning keeps the first and the
// last value and those evenly between them by index, in order. Smaller nets are left as they are.
void CapNetNodes(SArray<double>& us, SArray<double>& vs);
// Sets s.net to the face's net, building it first when the face has none (one period of a closed
// direction, row after row, evaluated on s.surface; at most detail::kMaxNetNodes nodes). Needs
// s.surface.
void BuildFaceNet(MbDetachSurface& s);

// One record per net node (records emptied first, record index = node index) with the view z of
// each node normal; front (back) is set when some node faces the viewer (turns away) beyond
// Math3D::angleEpsilon by the face's sense. False, with front and back clear, when a node point or
// a view normal is not finite.
bool MakeNodeRecords(MbDetachSurface& s, PArray<IntermediateNode>& records, bool& front, bool& back);
// Replaces s.hotPlaces by boxes around the front-facing nodes that have a u and a v neighbour, then
// FinishHotPlaces.
void MakeHotPlaces(MbDetachSurface& s, PArray<IntermediateNode>& records);
// Drops the hot places thinner than Math3D::lengthRegion in x or y, turns central z ranges into
// depths, makes s.box their union (widened by Math3D::lengthEpsilon) and sorts them nearest first.
void FinishHotPlaces(MbDetachSurface& s);
// Replaces s.seeds by the parameters of the node records where the view z of the normal is zero or
// changes sign along a cell edge (a Newton solve on the matrix's solver), repeated period by period
// over a face longer than one period; sets hasOutlines by whether there are any. On a face over at
// least one whole period of a closed direction the net's closing column (row), the seam's points
// again, gives no seeds of its own: its cell edges along the seam are searched on the first.
void FindOutlineSeeds(MbDetachSurface& s, PArray<IntermediateNode>& records);
// Once per surface: the evaluation surface, the exact outlines (GetOut), the net, edgeOn, the seeds
// (without exact outlines) and, when asked, the hot places. A surface whose net is empty, or whose
// net has a non-finite point or normal, stays edge-on without seeds or hot places.
void PrepareSurface(MbDetachSurface& s, bool withHotPlaces);
