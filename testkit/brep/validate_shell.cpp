/*
 * Checks a shell in two passes and gathers the failures as text, going on after each so that one
 * call reports as much as it can. The first pass walks faces, loops and oriented edges, checks
 * loop closure and back pointers, and collects the distinct edges in order of first use together
 * with the distinct vertices. The second pass takes each collected edge once, checks its use
 * counts and geometry, and joins the faces on its two sides into groups. The counts from both
 * passes then feed the Euler check, which must therefore come last.
 */
#include "testkit/brep/validate_shell.h"

#include <cstdarg>
#include <cstdio>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

#include "vw3curve/base/math3d.h"
#include "vw3surf/surface/surface.h"
#include "vw3surf/surface/surface_curve.h"
#include "vw3topo/topology/face_shell.h"

namespace testkit {

namespace {

// Declared apart from the definition to carry the attribute, which lets the compiler check the
// arguments against the format string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  // Longer text is cut at 511 characters, still terminated.
  char buffer[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return buffer;
}

struct EdgeUses {
  const MbCurveEdge* edge = nullptr;
  int plus = 0, minus = 0;
  int face = 0, loop = 0, index = 0; // the first use
};

// The distance from p to the surface, by the surface's own projection from its corner.
double DistanceToSurface(const MbSurface& s, const MbCartPoint3D& p) {
  double u = s.GetUMin(), v = s.GetVMin();
  s.NearPointProjection(p, u, v, true);
  MbCartPoint3D q;
  s.PointOn(u, v, q);
  return p.DistanceToPoint(q);
}

// Root of i's group, halving the path on the way: with 0->1->2->3, Find(0) sets parent[0] to 2,
// then steps to 3 and returns it.
int Find(std::vector<int>& parent, int i) {
  while (parent[i] != i) i = parent[i] = parent[parent[i]];
  return i;
}

} // namespace

// Cast before subtracting, since the counts are unsigned and partial results go negative: a box
// gives 8 - 12 + 6 - 0 = 2 by way of -4.
int ShellReport::Euler() const {
  return static_cast<int>(vertices) - static_cast<int>(edges) + static_cast<int>(faces) -
         static_cast<int>(rings);
}

std::string ShellReport::Text() const {
  if (failures.empty()) return "valid";
  std::string text;
  for (const std::string& f : failures) text += f + "\n";
  return text;
}

// Faces, loops and oriented edges must be non-null; null surfaces, curve edges, curves and
// vertices are reported instead.
ShellReport ValidateShell(const MbFaceShell& shell, const ShellExpectation& expect) {
  ShellReport report;
  const double tolerance = Math3D::metricAccuracy;
  std::unordered_map<const MbFace*, int> faceIndex;
  for (unsigned i = 0; i < shell.GetFacesCount(); ++i)
    faceIndex.emplace(shell.GetFace(static_cast<int>(i)), i);
  auto faceName = [&](const MbFace* f) {
    if (f == nullptr) return std::string("none");
    auto found = faceIndex.find(f);
    return found == faceIndex.end() ? std::string("a face not in the shell")
                                    : "face " + std::to_string(found->second);
  };

  // The map only finds an edge's position here; the vector keeps first-use order, so edge numbers
  // in messages don't depend on hashing.
  std::vector<EdgeUses> edges;
  std::unordered_map<const MbCurveEdge*, size_t> edgeIndex;
  std::unordered_set<const MbVertex*> vertices;
  report.faces = shell.GetFacesCount();
  for (unsigned fi = 0; fi < report.faces; ++fi) {
    const MbFace* face = shell.GetFace(static_cast<int>(fi));
    // Zero loops is kept out of the ring count, where the unsigned loopCount - 1 would wrap.
    const unsigned loopCount = face->GetLoopsCount();
    report.loops += loopCount;
    if (loopCount == 0)
      report.failures.push_back(Format("face %u: no loops", fi));
    else
      report.rings += loopCount - 1;
    if (face->GetSurface() == nullptr) report.failures.push_back(Format("face %u: no surface", fi));
    for (unsigned li = 0; li < loopCount; ++li) {
      const MbLoop* loop = face->GetLoop(static_cast<int>(li));
      const unsigned n = loop->GetEdgesCount();
      if (n == 0) report.failures.push_back(Format("face %u loop %u: no edges", fi, li));
      for (unsigned k = 0; k < n; ++k) {
        const MbOrientedEdge* use = loop->GetOrientedEdge(static_cast<int>(k));
        const MbCurveEdge* edge = use->GetCurveEdge();
        // Such a use adds no edge or vertices to the counts, and the use before it in the loop
        // reports a missing vertex as well.
        if (edge == nullptr) {
          report.failures.push_back(Format("face %u loop %u edge %u: no curve edge", fi, li, k));
          continue;
        }
        // The value offered is the position the push_back below will fill; for a known edge
        // emplace leaves the stored position alone.
        auto [at, fresh] = edgeIndex.emplace(edge, edges.size());
        if (fresh) {
          EdgeUses uses;
          uses.edge = edge;
          uses.face = static_cast<int>(fi), uses.loop = static_cast<int>(li),
          uses.index = static_cast<int>(k);
          edges.push_back(uses);
        }
        // Taken after the push_back, which may move the elements.
        EdgeUses& uses = edges[at->second];
        (use->GetOrientation() ? uses.plus : uses.minus)++;
        // Vertices are told apart by address, so two at the same point count as two in V.
        for (const MbVertex* v : {edge->GetBegVertex(), edge->GetEndVertex()})
          if (v != nullptr) vertices.insert(v);

        const MbFace* side = use->GetOrientation() ? edge->GetFacePlus() : edge->GetFaceMinus();
        if (side != face)
          report.failures.push_back(Format("face %u loop %u edge %u: the edge's %s face is %s, not face %u",
                                           fi, li, k, use->GetOrientation() ? "plus" : "minus",
                                           faceName(side).c_str(), fi));

        // The index wraps, so a loop of one edge is compared with itself and passes only if that
        // edge ends at its own begin vertex.
        const MbOrientedEdge* next = loop->GetOrientedEdge(static_cast<int>((k + 1) % n));
        const MbVertex* end = use->GetEndVertex();
        const MbVertex* begin = next->GetCurveEdge() != nullptr ? next->GetBegVertex() : nullptr;
        if (end == nullptr || begin == nullptr)
          report.failures.push_back(Format("face %u loop %u edge %u: a vertex is missing", fi, li, k));
        else if (end != begin)
          report.failures.push_back(
              Format("face %u loop %u edge %u: ends at a vertex that is not the begin vertex of "
                     "edge %u (the loop does not close%s)",
                     fi, li, k, (k + 1) % n,
                     end->GetCartPoint() == begin->GetCartPoint() ? ", though they coincide" : ""));
      }
    }
  }

  report.vertices = static_cast<unsigned>(vertices.size());
  report.edges = static_cast<unsigned>(edges.size());
  // One group per face at first; edges merge them below.
  std::vector<int> parent(report.faces);
  std::iota(parent.begin(), parent.end(), 0);
  for (size_t e = 0; e < edges.size(); ++e) {
    const EdgeUses& uses = edges[e];
    const MbCurveEdge& edge = *uses.edge;
    const std::string where =
        Format("edge %zu (first used by face %d loop %d edge %d)", e, uses.face, uses.loop, uses.index);
    // A seam used twice by one face, once each way, fits (1 and 1). A border edge (1 and 0) fits
    // only an open shell.
    const bool usesFit = expect.open ? uses.plus <= 1 && uses.minus <= 1 : uses.plus == 1 && uses.minus == 1;
    if (!usesFit)
      report.failures.push_back(
          where +
          Format(": used %d times with orientation true and %d times with false", uses.plus, uses.minus));
    const MbFace* plus = edge.GetFacePlus();
    const MbFace* minus = edge.GetFaceMinus();
    // Grouping goes by the edge's face pointers. The count tests also keep faceIndex[...] from
    // inserting an outside face as index 0.
    if (plus != nullptr && minus != nullptr && faceIndex.count(plus) != 0 && faceIndex.count(minus) != 0) {
      const int a = Find(parent, faceIndex[plus]), b = Find(parent, faceIndex[minus]);
      parent[a] = b;
    }
    const MbCurve3D* curve = edge.GetCurve();
    if (curve == nullptr) {
      report.failures.push_back(where + ": no curve");
      // Only the geometry checks are skipped; the faces are already joined.
      continue;
    }
    MbCartPoint3D p, q;
    for (int end = 0; end < 2; ++end) {
      const MbVertex* v = end == 0 ? edge.GetBegVertex() : edge.GetEndVertex();
      if (v == nullptr) continue;
      edge.Point(end, p);
      const double d = p.DistanceToPoint(v->GetCartPoint());
      // Written as a negated <= so that a NaN distance fails too.
      if (!(d <= tolerance))
        report.failures.push_back(where + Format(": its %s vertex lies %g off the curve's %s",
                                                 end == 0 ? "begin" : "end", d, end == 0 ? "begin" : "end"));
    }
    const auto* onSurface = dynamic_cast<const MbSurfaceCurve*>(curve);
    // Edges on other kinds of curve get no surface checks.
    if (onSurface == nullptr) continue;
    const MbSurface* carrier = &onSurface->GetSurface();
    auto basis = [](const MbFace* f) {
      return f != nullptr && f->GetSurface() != nullptr ? &f->GetSurface()->GetSurface() : nullptr;
    };
    if (carrier != basis(plus) && carrier != basis(minus))
      report.failures.push_back(where + ": its curve lies on neither face's surface object");
    const MbCurve2D& image = onSurface->GetCurve();
    // Nine samples, both ends included. Curve and image are matched by equal fractions of their
    // own ranges: with ranges 0..4 and 0..1, i = 2 compares t = 1 with s = 0.25.
    for (int i = 0; i <= 8; ++i) {
      double t = curve->GetTMin() + (curve->GetTMax() - curve->GetTMin()) * i / 8.0;
      curve->PointOn(t, p);
      double s = image.GetTMin() + (image.GetTMax() - image.GetTMin()) * i / 8.0;
      MbCartPoint uv;
      image.PointOn(s, uv);
      double u = uv.x, v = uv.y;
      carrier->PointOn(u, v, q);
      if (!(p.DistanceToPoint(q) <= tolerance)) {
        report.failures.push_back(
            where + Format(": the 2D image at %g maps %g off the curve", s, p.DistanceToPoint(q)));
        // One sampled failure per edge is enough.
        break;
      }
      // Carries the inner loop's break out to the sampling loop.
      bool off = false;
      for (const MbFace* f : {plus, minus}) {
        const MbSurface* sf = basis(f);
        if (sf == nullptr) continue;
        const double d = DistanceToSurface(*sf, p);
        if (!(d <= tolerance)) {
          report.failures.push_back(
              where + Format(": its point at %g lies %g off the surface of %s", t, d, faceName(f).c_str()));
          off = true;
          break;
        }
      }
      if (off) break;
    }
  }
  // Each root stands for one group, so a face joined to no other counts as a shell.
  for (unsigned i = 0; i < report.faces; ++i)
    if (Find(parent, static_cast<int>(i)) == static_cast<int>(i)) ++report.shells;

  const int euler = report.Euler();
  const int shells = static_cast<int>(report.shells);
  // A box with a square through hole has 16 - 24 + 10 - 2 = 0, which fits one shell of genus 1: 2
  // (1 - 1). Open shells skip both forms of the check.
  if (expect.genus >= 0 && !expect.open) {
    if (euler != 2 * (shells - expect.genus))
      report.failures.push_back(
          Format("Euler: V - E + F - rings = %u - %u + %u - %u = %d, not 2 (%d - %d) = %d", report.vertices,
                 report.edges, report.faces, report.rings, euler, shells, expect.genus,
                 2 * (shells - expect.genus)));
  } else if (!expect.open && (euler % 2 != 0 || euler > 2 * shells)) {
    report.failures.push_back(
        Format("Euler: V - E + F - rings = %d is odd or above 2 shells (%d)", euler, shells));
  }
  return report;
}

} // namespace testkit
