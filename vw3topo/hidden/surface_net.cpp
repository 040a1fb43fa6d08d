/*
 * Samples a face's surface into a grid of nodes and works out from it, for one view, where the
 * face looks toward the viewer and where its outline may start. PrepareSurface drives this: it
 * picks the surface to evaluate, asks it for exact outlines, gets the net from the face's cache or
 * BuildFaceNet, then makes the records that feed the seed search and the hot places. Record index
 * equals node index, so the neighbour numbers stored in a node address the records too. Net nodes
 * stay in the surface's own frame and can serve any view; the records hold view-space values and
 * are dropped when PrepareSurface returns.
 */
#include "vw3topo/hidden/surface_net.h"

#include <algorithm>
#include <cmath>

#include "platform/vw2math/base/mb_math.h"
#include "vw3curve/base/math3d.h"
#include "vw3surf/outline/out_data.h"
#include "vw3surf/outline/view_normal.h"
#include "vw3surf/surface/spline_surface.h"
#include "vw3surf/surface/surface_curve.h"
#include "vw3surf/swept/ruled_surface.h"
#include "vw3surf/swept/smooth_surface.h"
#include "vw3topo/hidden/outline_trace.h"
#include "vw3topo/hidden/view_projection.h"

// The setters delete what they replace, so passing null frees both owned objects.
IntermediateNode::~IntermediateNode() {
  SetViewNormal(nullptr);
  SetViewPoint(nullptr);
  flags = 0;
}

// Setting the pointer already held does nothing; without that test the object would be deleted and
// its dangling address kept.
void IntermediateNode::SetViewNormal(MbVector3D* n) {
  if (n == viewNormal) return;
  delete viewNormal;
  viewNormal = n;
}

void IntermediateNode::SetViewPoint(MbCartPoint3D* p) {
  if (p == viewPoint) return;
  delete viewPoint;
  viewPoint = p;
}

namespace {

// Intervals from a real count: truncated toward zero, 1 when not finite or below 1, capped.
int32_t Intervals(double count) {
  // The finite test comes first because a NaN fails both comparisons below and would reach the
  // cast, where its conversion is undefined.
  if (!std::isfinite(count) || count < 1.0) return 1;
  // Compared as a double, before the cast, so a count beyond the int32_t range is never converted.
  if (count >= detail::kMaxNetCount) return detail::kMaxNetCount;
  return static_cast<int32_t>(count);
}

// k × delta / span + 1, with a span that is not positive giving 1.
int32_t ByShare(double k, double delta, double span) {
  // Written as a negation so that a NaN span also gives 1. With k 18, and delta half of the span,
  // the next line gives 18 × 0.5 + 1 = 10 intervals.
  if (!(span > 0.0)) return 1;
  return Intervals(k * delta / span + 1.0);
}

// The larger of the two boundary curves' counts, so the more detailed one sets the density. The
// cast is valid only for chamfer and fillet surfaces, the two cases of NetParameters that call
// this.
int ContactCount(const MbSurface& s) {
  const MbSmoothSurface& b = static_cast<const MbSmoothSurface&>(s);
  const int c1 = b.GetCurve1().GetCurve().GetCount();
  const int c2 = b.GetCurve2().GetCurve().GetCount();
  return c1 > c2 ? c1 : c2;
}

// Appends n + 1 values to the list without emptying it: 0 to 1 with n = 4 gives 0, 0.25, 0.5,
// 0.75, 1.
void Fill(double a, double b, int32_t n, SArray<double>& list) {
  if (n <= 0) return;
  const double step = (b - a) / n;
  list.Add(a);
  double t = a;
  for (int32_t k = 1; k < n; ++k) {
    t += step;
    list.Add(t);
  }
  // The bound itself is added, not the running sum, whose rounding could leave the last sample
  // short of the end or past it.
  list.Add(b);
}

// Keeps m of the n values of list (m at least 2, below n): the first, the last and those evenly
// between by index, in order.
void Thin(SArray<double>& list, unsigned m) {
  const unsigned n = list.Count();
  if (m < 2 || m >= n) return;
  SArray<double> kept;
  kept.SetMaxCount(m, false);
  // Rounds to the nearest index. With n = 10 and m = 4 the step is 9 / 3 = 3, so indices 0, 3, 6
  // and 9 are kept. As m is below n the step exceeds 1 and no index comes twice.
  for (unsigned k = 0; k < m; ++k) kept.Add(list[static_cast<size_t>(double(k) * (n - 1) / (m - 1) + 0.5)]);
  list.Flush();
  for (unsigned k = 0; k < m; ++k) list.Add(kept[k]);
}

} // namespace

void NetParameters(double ua, double ub, double va, double vb, const MbSurface& s, SArray<double>& us,
                   SArray<double>& vs) {
  us.Flush();
  vs.Flush();
  const MbSurface* surface = &s;
  // Offsets of offsets are followed down to the first other surface. The depth limit and the test
  // for a surface that is its own basis make the loop end.
  for (int depth = 0; surface->IsA() == gt_OffsetSurface && depth < 16; ++depth) {
    const MbSurface* basis = &surface->GetBasisSurface();
    if (basis == surface) break;
    surface = basis;
  }
  const MbSurface& S = *surface;
  const double du = ub - ua, dv = vb - va;
  // The spans are the whole range of the sampled surface, while du and dv are the part asked for;
  // ByShare scales a count for the whole range down to that part.
  const double spanU = S.GetUMax() - S.GetUMin(), spanV = S.GetVMax() - S.GetVMin();
  // Angular directions get 24 intervals per full turn plus one. A range of 1 radian gives 3.82 + 1
  // = 4.82, cut to 4.
  const double perTurn = 24.0 / Math::PI2;
  int32_t nu = 1, nv = 1;
  switch (S.IsA()) {
  case gt_Plane:
    break;
  case gt_ConeSurface:
  case gt_CylinderSurface:
    nu = Intervals(du * perTurn + 1.0);
    break;
  case gt_SphereSurface:
    nu = Intervals(du * perTurn + 1.0);
    // 12 per half turn is the same density as perTurn.
    nv = Intervals(dv * 12.0 * (1.0 / Math::PI) + 1.0);
    break;
  case gt_TorusSurface:
    nu = Intervals(du * perTurn + 1.0);
    nv = Intervals(dv * perTurn + 1.0);
    break;
  case gt_ExtrusionSurface:
  case gt_SectorSurface:
    // The surface's u count times 1.8 is spread over the whole range: a count of 10 on half of it
    // gives 10 × 1.8 × 0.5 + 1 = 10 intervals. The v direction keeps its single interval.
    nu = ByShare(S.GetUCount() * 1.8, du, spanU);
    break;
  case gt_RevolutionSurface:
    nu = ByShare(S.GetUCount() * 1.8, du, spanU);
    nv = Intervals(dv * perTurn + 1.0);
    break;
  case gt_EvolutionSurface:
  case gt_ExactionSurface:
  case gt_ExpansionSurface:
  case gt_LoftedSurface:
    nu = ByShare(S.GetUCount() * 1.8, du, spanU);
    nv = ByShare(S.GetVCount() * 1.8, dv, spanV);
    break;
  case gt_RuledSurface: {
    const MbRuledSurface& r = static_cast<const MbRuledSurface&>(S);
    const int c1 = r.GetCurve().GetCount(), c2 = r.GetCurve2().GetCount();
    nu = ByShare((c1 > c2 ? c1 : c2) * 1.8, du, spanU);
    break;
  }
  case gt_ChamferSurface:
    nu = ByShare(ContactCount(S) * 0.5, du, spanU);
    break;
  case gt_FilletSurface:
    nu = ByShare(ContactCount(S) * 0.5, du, spanU);
    // Six intervals per unit of v plus one, whatever the span: dv = 1 gives 7.
    nv = Intervals(dv * 6.0 + 1.0);
    break;
  case gt_SplineSurface:
  case gt_BlendedEdge:
    // This fills us and vs itself, so the case returns; going on to Fill would append a second set
    // of values to each list.
    S.GetTesselation(Math3D::deviateSag, 1, ua, ub, va, vb, us, vs);
    return;
  default: {
    // Kinds without a rule of their own are sampled by their counts, cut to 100, so one whole span
    // gives at most 101 intervals.
    const int cu = S.GetUCount() < 100 ? S.GetUCount() : 100;
    const int cv = S.GetVCount() < 100 ? S.GetVCount() : 100;
    nu = ByShare(cu, du, spanU);
    nv = ByShare(cv, dv, spanV);
    break;
  }
  }
  Fill(ua, ub, nu, us);
  Fill(va, vb, nv, vs);
}

void CapNetNodes(SArray<double>& us, SArray<double>& vs) {
  const size_t nu = us.Count(), nv = vs.Count(), cap = detail::kMaxNetNodes;
  if (nu == 0 || nv == 0 || nu * nv <= cap) return;
  SArray<double>& shorter = nu <= nv ? us : vs;
  SArray<double>& longer = nu <= nv ? vs : us;
  const size_t small = shorter.Count();
  // When the shorter list squared fits the cap, it stays whole and only the longer one is thinned.
  // Were the cap 10000, a 50 × 1000 net would become 50 × 200, and a 400 × 500 net would take the
  // other way and become 100 × 100.
  if (small * small <= cap) {
    Thin(longer, static_cast<unsigned>(std::max<size_t>(2, cap / small)));
    return;
  }
  // Truncating the root keeps side × side within the cap. Both lists are longer than side here, so
  // Thin shortens both.
  const unsigned side = static_cast<unsigned>(std::sqrt(double(cap)));
  Thin(us, side);
  Thin(vs, side);
}

void BuildFaceNet(MbDetachSurface& s) {
  MbFace& face = *s.face;
  // A cached net is taken whatever the view, since its points and normals have not been through
  // the view matrix.
  if (face.GetNetCache() != nullptr) {
    s.net = face.GetNetCache();
    return;
  }
  const MbSurface& fs = *face.GetSurface();
  const MbSurface& S = fs.GetSurface();
  double ua = fs.GetUMin(), ub = fs.GetUMax(), va = fs.GetVMin(), vb = fs.GetVMax();
  // Further turns would only repeat the same points, so a longer range is cut to one period: 0 to
  // 10 with a period of 6 becomes 0 to 6. FindOutlineSeeds later carries the seeds over to the
  // remaining periods.
  if (S.IsUClosed() && ub > ua + (S.GetUMax() - S.GetUMin())) ub = ua + (S.GetUMax() - S.GetUMin());
  if (S.IsVClosed() && vb > va + (S.GetVMax() - S.GetVMin())) vb = va + (S.GetVMax() - S.GetVMin());
  SArray<double> us, vs;
  NetParameters(ua, ub, va, vb, S, us, vs);
  CapNetNodes(us, vs);
  PArray<MbNetData>* net = new PArray<MbNetData>(0, 1, true);
  const int32_t lastU = static_cast<int32_t>(us.Count()) - 1, lastV = static_cast<int32_t>(vs.Count()) - 1;
  if (lastU >= 0 && lastV >= 0) net->SetMaxCount(us.Count() * vs.Count());
  for (int32_t j = 0; j <= lastV && lastU >= 0; ++j) {
    for (int32_t i = 0; i <= lastU; ++i) {
      MbCartPoint3D p;
      MbVector3D n;
      // The parameters come from the face's own surface but are evaluated on s.surface, which may
      // be the spline form of a fillet, so the two need the same parametrisation.
      s.surface->_PointOn(us[i], vs[j], p);
      s.surface->_Normal(us[i], vs[j], n);
      MbNetData* node = new MbNetData(p, n, MbCartPoint(us[i], vs[j]));
      // Nodes are added row after row, which makes a node's index j × (lastU + 1) + i: in rows of
      // 5, the node with j = 2 and i = 3 is number 13. Of the neighbour slots, 0 and 1 lie along
      // u, 2 and 3 along v, and a negative number means there is none.
      for (int d = 0; d < 4; ++d) node->Add(j, i, lastU, lastV, d);
      net->Add(node);
    }
  }
  for (MbNetData* node : *net) {
    // Each node gets exactly one of the two marks. NodeViewNormalZ gives no normal to a node with
    // neither, so this loop has to run before records are made.
    const bool border = node->neighbours[0] < 0 || node->neighbours[1] < 0 || node->neighbours[2] < 0 ||
                        node->neighbours[3] < 0;
    node->boundary = border ? 1 : 0;
    node->interior = border ? 0 : 1;
  }
  net->SetMaxCount(net->Count());
  // The face keeps the net for later calculations, and s.net points to the same array.
  face.SetNetCache(net);
  s.net = net;
}

namespace {

bool Finite(const MbCartPoint3D& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }
bool Finite(const MbVector3D& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Values within angleEpsilon of zero face neither way, so a node seen edge-on fails the test for
// sense and for !sense alike. A NaN fails both as well.
bool Faces(double z, bool sense) { return sense ? z > Math3D::angleEpsilon : z < -Math3D::angleEpsilon; }

// Finds just enough to tell which way a node faces. In a parallel view only z is turned into view
// space, while x and y keep their model values until CompleteNodeViewNormal. In a central view the
// direction of sight differs from node to node, so the point is transformed too and the whole
// normal is finished at once.
void NodeViewNormalZ(const MbDetachMatrix& m, IntermediateNode& r) {
  r.flags = 0;
  const MbNetData& node = *r.node;
  if (node.boundary == 0 && node.interior == 0) return;
  MbVector3D* n = new MbVector3D(node.normal);
  if (!m.central) {
    const MbMatrix3D& a = m.matrix;
    n->z = node.normal.x * a.El(0, 2) + node.normal.y * a.El(1, 2) + node.normal.z * a.El(2, 2);
  } else {
    MbCartPoint3D* p = new MbCartPoint3D(node.point);
    p->Transform(m.matrix);
    // The point is stored before perspective is applied and pointDone stays clear; NodeViewPoint
    // does that last step.
    r.SetViewPoint(p);
    n->Transform(m.matrix);
    n->PspNormal(m.distance, *p);
    r.flags |= IntermediateNode::normalDone;
  }
  r.SetViewNormal(n);
}

// Supplies x and y for a parallel view, only for nodes that need them. It reads the node's model
// normal, not the record's, because the record's z is already in view space and would spoil the
// products.
void CompleteNodeViewNormal(const MbDetachMatrix& m, IntermediateNode& r) {
  if (m.central || (r.flags & IntermediateNode::normalDone) != 0 || r.viewNormal == nullptr) return;
  const MbMatrix3D& a = m.matrix;
  const MbVector3D& n = r.node->normal;
  r.viewNormal->x = n.x * a.El(0, 0) + n.y * a.El(1, 0) + n.z * a.El(2, 0);
  r.viewNormal->y = n.x * a.El(0, 1) + n.y * a.El(1, 1) + n.z * a.El(2, 1);
  r.flags |= IntermediateNode::normalDone;
}

// A node is reached on its own account and again as a neighbour of others. The pointDone flag
// keeps Perspective from being applied twice to the same point.
void NodeViewPoint(const MbDetachMatrix& m, IntermediateNode& r) {
  if ((r.flags & IntermediateNode::pointDone) != 0) return;
  if (r.viewPoint == nullptr) {
    MbCartPoint3D* p = new MbCartPoint3D(r.node->point);
    p->Transform(m.matrix);
    r.SetViewPoint(p);
  }
  if (m.central) r.viewPoint->Perspective(m.distance);
  r.flags |= IntermediateNode::pointDone;
}

void UpdateNetSteps(MbDetachSurface& s, const PArray<IntermediateNode>& records, const IntermediateNode& r) {
  const MbNetData& node = *r.node;
  for (int axis = 0; axis < 2; ++axis) {
    double& step = axis == 0 ? s.uStep : s.vStep;
    // The first node that yields a step fixes it for the whole surface; later nodes only fill in a
    // direction still at zero.
    if (step != 0.0) continue;
    const double c = axis == 0 ? node.uv.x : node.uv.y;
    double best = -1.0;
    for (int d = 2 * axis; d < 2 * axis + 2; ++d) {
      const int32_t k = node.neighbours[d];
      if (k < 0) continue;
      const MbNetData& other = *records[k]->node;
      const double dist = std::fabs(c - (axis == 0 ? other.uv.x : other.uv.y));
      if (best < 0.0 || dist < best) best = dist;
    }
    // The step is the distance to the nearer neighbour: at 0.5 between 0.2 and 0.6 it is 0.1.
    // Coinciding values give 0 and leave the step open for a later node.
    if (best > 0.0) step = best;
  }
}

// e from the two neighbours on one axis: half the difference of both, or the one-sided difference.
bool AxisVector(const PArray<IntermediateNode>& records, const IntermediateNode& r, int previous,
                MbVector3D& e) {
  // The view points of the record and of its neighbours are read without a test, so NodeViewPoint
  // must have run on all of them. False means the node has no neighbour on this axis.
  const int32_t a = r.node->neighbours[previous], b = r.node->neighbours[previous + 1];
  const MbCartPoint3D& p = *r.viewPoint;
  if (a >= 0 && b >= 0)
    e = (*records[b]->viewPoint - *records[a]->viewPoint) * 0.5;
  else if (b >= 0)
    e = *records[b]->viewPoint - p;
  else if (a >= 0)
    e = p - *records[a]->viewPoint;
  else
    return false;
  return true;
}

// Puts the place with the larger upper z first. In a central view FinishHotPlaces must have
// negated the z ranges before this order means nearest first.
int CompareHotPlaceDepth(const void* a, const void* b) {
  const MbHotPlace* x = *static_cast<MbHotPlace* const*>(a);
  const MbHotPlace* y = *static_cast<MbHotPlace* const*>(b);
  return x->box[5] > y->box[5] ? -1 : 1;
}

} // namespace

bool MakeNodeRecords(MbDetachSurface& s, PArray<IntermediateNode>& records, bool& front, bool& back) {
  records.Flush(doDelete);
  front = back = false;
  const PArray<MbNetData>& net = *s.net;
  records.SetMaxCount(net.Count());
  const bool sense = s.face->IsSameSense();
  bool finite = true;
  for (MbNetData* node : net) {
    IntermediateNode* r = new IntermediateNode(node);
    // A record is added even when the node gets no normal or is not finite, because skipping one
    // would shift the indices that the neighbour numbers rely on.
    records.Add(r);
    if (!Finite(node->point) || !Finite(node->normal)) finite = false;
    NodeViewNormalZ(*s.matrix, *r);
    if (r->viewNormal == nullptr) continue;
    if (!Finite(*r->viewNormal)) finite = false;
    const double z = r->viewNormal->z;
    if (Faces(z, sense)) front = true;
    if (Faces(z, !sense)) back = true;
  }
  if (!finite) front = back = false;
  return finite;
}

void MakeHotPlaces(MbDetachSurface& s, PArray<IntermediateNode>& records) {
  s.hotPlaces.Flush(doDelete);
  const MbDetachMatrix& m = *s.matrix;
  const bool sense = s.face->IsSameSense();
  for (IntermediateNode* r : records) {
    if (r->viewNormal == nullptr || !Faces(r->viewNormal->z, sense)) continue;
    UpdateNetSteps(s, records, *r);
    // The normal, the node's view point and those of its neighbours must be ready before
    // AxisVector and the projections below use them. Neighbours are projected even when they face
    // away, since their points still bound the box.
    CompleteNodeViewNormal(m, *r);
    NodeViewPoint(m, *r);
    const int32_t* nb = r->node->neighbours;
    for (int d = 0; d < 4; ++d)
      if (nb[d] >= 0) NodeViewPoint(m, *records[nb[d]]);
    MbVector3D e1, e2;
    if (!AxisVector(records, *r, 0, e1) || !AxisVector(records, *r, 2, e2)) continue;
    MbHotPlace* place = new MbHotPlace(r->node);
    const MbVector3D& n = *r->viewNormal;
    // Takes the part along the normal out of each axis vector, which leaves it in the tangent
    // plane. For a unit normal (0, 0, 1) the vector (1, 0, 1) has the product 1 and becomes (1, 0,
    // 0).
    e1 = e1 - n * (e1 * n);
    e2 = e2 - n * (e2 * n);
    const MbCartPoint3D& p = *r->viewPoint;
    const double eps = Math3D::lengthEpsilon;
    place->AddPoint(p + e1, eps);
    place->AddPoint(p - e1, eps);
    place->AddPoint(p + e2, eps);
    place->AddPoint(p - e2, eps);
    for (int d = 0; d < 4; ++d)
      if (nb[d] >= 0) place->AddPoint(*records[nb[d]]->viewPoint, eps);
    s.hotPlaces.Add(place);
  }
  FinishHotPlaces(s);
}

void FinishHotPlaces(MbDetachSurface& s) {
  // An inverted box lets the first place set every bound. Without hot places it stays inverted,
  // with each lower bound above the upper one.
  for (int k = 0; k < 6; ++k) s.box[k] = (k % 2 == 0) ? 1e300 : -1e300;
  const double eps = Math3D::lengthEpsilon;
  // The thin places go to the end in one pass (the others keep their order) and are deleted from
  // there: removing each where it stands moves the rest down every time.
  auto thick = [](const MbHotPlace* h) {
    // The negated comparisons count a width that is not a number as thick, so such a place is
    // kept.
    return !(h->box[1] - h->box[0] < Math3D::lengthRegion) && !(h->box[3] - h->box[2] < Math3D::lengthRegion);
  };
  const unsigned kept = static_cast<unsigned>(
      std::stable_partition(s.hotPlaces.begin(), s.hotPlaces.end(), thick) - s.hotPlaces.begin());
  while (s.hotPlaces.Count() > kept) s.hotPlaces.RemoveInd(s.hotPlaces.Count() - 1, doDelete);
  for (unsigned i = 0; i < s.hotPlaces.Count();) {
    MbHotPlace* h = s.hotPlaces[i];
    if (s.matrix->central) {
      // Negating swaps the ends: a z range of 2 to 5 becomes -5 to -2, still lower bound first.
      // The change is made in place, so a second pass over the same places would undo it.
      const double zmin = h->box[4];
      h->box[4] = -h->box[5];
      h->box[5] = -zmin;
    }
    for (int k = 0; k < 3; ++k) {
      // A bound moves only when a place goes beyond the bound already widened, so the margin does
      // not add up and every place remains inside.
      if (h->box[2 * k + 1] > s.box[2 * k + 1]) s.box[2 * k + 1] = h->box[2 * k + 1] + eps;
      if (h->box[2 * k] < s.box[2 * k]) s.box[2 * k] = h->box[2 * k] - eps;
    }
    ++i;
  }
  if (s.hotPlaces.Count() > 1) s.hotPlaces.Sort(CompareHotPlaceDepth);
}

void FindOutlineSeeds(MbDetachSurface& s, PArray<IntermediateNode>& records) {
  s.seeds.Flush(doDelete);
  const MbSurface& fs = *s.face->GetSurface();
  const MbSurface& basis = fs.GetSurface();
  // The tracer's solve record and problem function: the seeds are roots of the same function
  // that the traces follow from them.
  MbIntersectNormalZ problem(s);
  const bool closedU = (problem.flags & MbIntersectNormalZ::closedU) != 0;
  const bool closedV = (problem.flags & MbIntersectNormalZ::closedV) != 0;
  // On a face over a whole period the net's last column (row) stands on the seam again, on the
  // points of its first: seeds found there would trace the seam's outline a second time.
  const double periodU = basis.GetUMax() - basis.GetUMin(), periodV = basis.GetVMax() - basis.GetVMin();
  // The limit 1e300 switches the test off: on a face of less than a period the last column is a
  // real border and gives seeds like the others.
  const double seamU =
      closedU && periodU > 0.0 && problem.umax - problem.umin >= periodU - Math3D::constParamRegion
          ? problem.umin + periodU - Math3D::constParamRegion
          : 1e300;
  const double seamV =
      closedV && periodV > 0.0 && problem.vmax - problem.vmin >= periodV - Math3D::constParamRegion
          ? problem.vmin + periodV - Math3D::constParamRegion
          : 1e300;
  MbIntersector& solver = s.matrix->solver;
  const double eps = Math3D::angleEpsilon;
  for (IntermediateNode* r : records) {
    if (r->viewNormal == nullptr) continue;
    const double z = r->viewNormal->z;
    const MbCartPoint& uv = r->node->uv;
    if (uv.x >= seamU || uv.y >= seamV) continue;
    // Such a node is a seed itself, and the cell edges leading on from it are not searched.
    if (std::fabs(z) <= eps) {
      s.seeds.Add(new MbCartPoint(uv));
      continue;
    }
    // Only the next neighbour along u (1) and along v (3) is taken, so each cell edge is searched
    // from one end and gives at most one seed.
    for (int d : {1, 3}) {
      const int32_t k = r->node->neighbours[d];
      if (k < 0) continue;
      const IntermediateNode& o = *records[k];
      if (o.viewNormal == nullptr) continue;
      const double z2 = o.viewNormal->z;
      // A neighbour close to zero is passed over, because it becomes a seed when its own turn
      // comes. The negation also drops a z that is not a number.
      if (!(std::fabs(z2) > eps) || (z > 0.0) == (z2 > 0.0)) continue;
      const bool alongU = d == 1;
      problem.flags = static_cast<uint8_t>(alongU ? (problem.flags | MbIntersectNormalZ::alongU)
                                                  : (problem.flags & ~MbIntersectNormalZ::alongU));
      double u2 = o.node->uv.x, v2 = o.node->uv.y;
      // A next neighbour standing at umin lies across the seam, so the search has to run up to
      // umax. On 0 to 6, a node at 5.5 with its neighbour at 0 is searched from 5.5 to 6, not back
      // over the whole face.
      if (alongU && closedU && std::fabs(problem.umin - u2) < Math3D::constParamRegion) u2 = problem.umax;
      if (!alongU && closedV && std::fabs(problem.vmin - v2) < Math3D::constParamRegion) v2 = problem.vmax;
      const double a = alongU ? uv.x : uv.y, b = alongU ? u2 : v2;
      problem.lo = a < b ? a : b;
      problem.hi = a < b ? b : a;
      // The iteration starts in the middle of the cell edge. The first unknown is the parameter
      // that moves, the second the one held fixed, as the alongU flag tells the problem function.
      solver.x[0] = 0.5 * (a + b);
      solver.x[1] = alongU ? uv.y : uv.x;
      solver.SetNumber(16, 10);
      solver.InitOne(&problem, NormalZFunc);
      // When the solve does not succeed, this cell edge gives no seed.
      if (!solver.OneDimIterator()) continue;
      const double t = solver.x[0];
      s.seeds.Add(new MbCartPoint(alongU ? t : uv.x, alongU ? uv.y : t));
    }
  }
  s.hasOutlines = s.seeds.Count() != 0;
  const MbSurface& e = *s.surface;
  if (!s.hasOutlines || !(e.IsUClosed() || e.IsVClosed())) return;
  const double pu = e.GetUMax() - e.GetUMin(), pv = e.GetVMax() - e.GetVMin();
  // The net covers one period at most, so copies are needed only when the face runs on beyond
  // that.
  const bool repeatU = e.IsUClosed() && pu > 0.0 && fs.GetUMin() + pu < fs.GetUMax();
  const bool repeatV = e.IsVClosed() && pv > 0.0 && fs.GetVMin() + pv < fs.GetVMax();
  if (!repeatU && !repeatV) return;
  // The count is taken before the loop, which appends to the same list; otherwise copies would be
  // copied again.
  const unsigned found = s.seeds.Count();
  for (unsigned k = 0; k < found; ++k) {
    const MbCartPoint seed = *s.seeds[k];
    // Counts the whole periods that fit between the seed and the upper bound: a seed at 1 with
    // period 6 and bound 15 gives floor(14 / 6) = 2, so copies at 7 and 13.
    const double cu = repeatU ? std::floor((fs.GetUMax() - seed.x) / pu) : 0.0;
    const double cv = repeatV ? std::floor((fs.GetVMax() - seed.y) / pv) : 0.0;
    // Bounded like the net: a face range of more periods than that is not a face.
    const int32_t nu =
        std::isfinite(cu) && cu > 0.0 ? static_cast<int32_t>(std::fmin(cu, detail::kMaxNetCount)) : 0;
    const int32_t nv =
        std::isfinite(cv) && cv > 0.0 ? static_cast<int32_t>(std::fmin(cv, detail::kMaxNetCount)) : 0;
    if (nu == 0 && nv == 0) continue;
    // With both directions repeated every combination is made; i = j = 0 is the seed itself and is
    // left out.
    for (int32_t j = 0; j <= nv; ++j)
      for (int32_t i = 0; i <= nu; ++i)
        if (i != 0 || j != 0) s.seeds.Add(new MbCartPoint(seed.x + i * pu, seed.y + j * pv));
  }
}

void PrepareSurface(MbDetachSurface& s, bool withHotPlaces) {
  // A surface already set marks the work as done. A later call changes nothing, even if it is the
  // first to ask for hot places.
  if (s.surface != nullptr) return;
  const MbSurface& fs = *s.face->GetSurface();
  MbSurface* eval = const_cast<MbSurface*>(&fs.GetSurface());
  // A fillet is evaluated through its spline form over the face's range, or directly when no
  // spline form is given.
  if (eval->IsA() == gt_FilletSurface) {
    MbSurface* nurbs = eval->Nurbs(fs.GetUMin(), fs.GetUMax(), fs.GetVMin(), fs.GetVMax(), true);
    if (nurbs != nullptr) eval = nurbs;
  }
  // This has to come before BuildFaceNet, which evaluates the nodes on s.surface.
  s.SetSurface(eval);
  MbOutData data;
  data.umin = fs.GetUMin();
  data.umax = fs.GetUMax();
  data.vmin = fs.GetVMin();
  data.vmax = fs.GetVMax();
  data.matrix = &s.matrix->matrix;
  data.perspective = s.matrix->central;
  data.distance = s.matrix->distance;
  data.sense = s.face->IsSameSense();
  data.curves = &s.outlines;
  // True means s.outlines holds the exact outlines and no seeds are searched. The net is still
  // needed then, for edgeOn and the hot places.
  const bool exact = eval->GetOut(data);
  if (exact) s.hasOutlines = s.outlines.Count() != 0;
  BuildFaceNet(s);
  s.ResetSeedsAndHotPlaces();
  if (s.net == nullptr || s.net->Count() == 0) return;
  PArray<IntermediateNode> records(0, 1, true);
  bool front = false, back = false;
  if (!MakeNodeRecords(s, records, front, back)) {
    // A node that is not a number hides nothing and has no outline.
    s.edgeOn = true;
    s.hasOutlines = false;
    s.outlines.Flush(doDelete);
    return;
  }
  s.edgeOn = !front && !back;
  // Hot places come only from front-facing nodes, and a sign change needs one at one end of a cell
  // edge. Outlines already given by GetOut stay as they are.
  if (!front) return;
  if (!exact) FindOutlineSeeds(s, records);
  if (withHotPlaces) MakeHotPlaces(s, records);
}
