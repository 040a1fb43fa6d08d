// The stored chart curve: the surfaces, the sense, the chart header and the surface parameters of
// the chart and limit nodes. Points are rebuilt on the surfaces when reading, and the
// parametrisation and the 0.3 deviation extension run again.
#include <cmath>
#include <cstdint>

#include "platform/vw3doc/tape.h"
#include "vw3curve/base/math3d.h"
#include "vw3surf/blend/chart_intersection.h"
#include "vw3surf/blend/intersection_point_on.h"
#include "vw3surf/blend/limit.h"
#include "vw3surf/surface/surface.h"

namespace {

// Four doubles per stored node.
constexpr size_t kNodeBytes = 32;

void WriteNode(writer& out, const MbHeptaVector& n) { out << n.firstU << n.firstV << n.secondU << n.secondV; }

// The surface an object pointer names, held; null (the object given back) for anything else, and
// an object of another class clears good.
MbSurface* TakeSurface(reader& in, bool& good) {
  TapeBase* got = in.readObjectPointer();
  auto* s = in.As<MbSurface>(got);
  if (s == nullptr) {
    good = good && got == nullptr;
    in.Discard(got);
    return nullptr;
  }
  ++s->useCount;
  return s;
}

// Reads one node's parameters; its point is the midpoint of both surfaces' points (when both are
// there). False for a value that is not finite.
bool ReadNode(reader& in, const MbSurface* s1, const MbSurface* s2, MbHeptaVector& n) {
  n = MbHeptaVector{};
  in >> n.firstU >> n.firstV >> n.secondU >> n.secondV;
  if (!std::isfinite(n.firstU) || !std::isfinite(n.firstV) || !std::isfinite(n.secondU) ||
      !std::isfinite(n.secondV))
    return false;
  if (s1 == nullptr || s2 == nullptr) return true;
  MbCartPoint3D p1;
  MbCartPoint3D p2;
  s1->_PointOn(n.firstU, n.firstV, p1);
  s2->_PointOn(n.secondU, n.secondV, p2);
  n.point = MbCartPoint3D(0.5 * (p1.x + p2.x), 0.5 * (p1.y + p2.y), 0.5 * (p1.z + p2.z));
  return std::isfinite(n.point.x) && std::isfinite(n.point.y) && std::isfinite(n.point.z);
}

// A limit: kind, count and nodes. Null for a count the record cannot hold, a 'T' limit without its
// two nodes, a limit without nodes or a value that is not finite; the record is read on as far as
// its counts allow.
MbLimit* ReadLimit(reader& in, const MbSurface* s1, const MbSurface* s2) {
  char kind = 0;
  int32_t count = 0;
  in >> kind >> count;
  if (count < 1 || !in.CheckCount(static_cast<uint64_t>(count), kNodeBytes)) return nullptr;
  auto* lim = new MbLimit(kind);
  bool good = kind != 'T' || count == 2;
  for (int32_t i = 0; i < count; ++i) {
    MbHeptaVector n;
    good = ReadNode(in, s1, s2, n) && good;
    lim->nodes.Add(n);
  }
  if (good && in.Good()) return lim;
  delete lim;
  return nullptr;
}

// Parameters finite and increasing along the chart, the limits' own parameters finite.
bool Parametrised(const MbChart& c, const MbLimit& start, const MbLimit& end) {
  for (int i = 0; i <= c.lastIndex; ++i) {
    const double t = c.chartNodes[static_cast<size_t>(i)].parameter;
    if (!std::isfinite(t) || (i > 0 && !(t > c.chartNodes[static_cast<size_t>(i - 1)].parameter)))
      return false;
  }
  for (const MbLimit* lim : {&start, &end})
    for (unsigned i = 0; i < lim->nodes.Count(); ++i)
      if (!std::isfinite(lim->nodes[i].parameter)) return false;
  if (start.kind == 'T' && !(start.nodes[0].parameter < start.nodes[1].parameter)) return false;
  if (&end != &start && end.kind == 'T' && !(end.nodes[0].parameter > end.nodes[1].parameter)) return false;
  return true;
}

} // namespace

void MbChartIntersection::Write(writer& out, const MbChartIntersection* obj) {
  MbCurve3D::Write(out, obj);
  for (MbSurface* s : {obj->surface1, obj->surface2})
    if (s != nullptr) s->SetFlag(s->GetUseCount() > 1);
  out.writeObjectPointer(obj->surface1);
  out.writeObjectPointer(obj->surface2);
  out << obj->sense;
  if (!obj->IsBuilt()) {
    // No chart: a fixed end that every reader stops at.
    out << 0.0 << 0.0 << int32_t(0);
    return;
  }
  const MbChart& c = *obj->chart;
  out << c.paramStart << c.paramScale << int32_t(c.lastIndex) << c.distanceSlack << c.reserved1 << c.reserved2
      << c.reserved3;
  for (int i = 0; i <= c.lastIndex; ++i) WriteNode(out, c.chartNodes[static_cast<size_t>(i)]);
  auto writeLimit = [&out](const MbLimit& lim) {
    out << lim.kind << int32_t(lim.nodes.Count());
    for (unsigned i = 0; i < lim.nodes.Count(); ++i) WriteNode(out, lim.nodes[i]);
  };
  writeLimit(*obj->startLimit);
  const bool closed = obj->endLimit == obj->startLimit;
  out << closed;
  if (!closed) writeLimit(*obj->endLimit);
}

// The whole record is read whatever it holds; damage (a missing surface, a count beyond the
// record, a 'T' limit without two nodes, a value that is not finite, a failed parametrisation)
// leaves the curve unbuilt and sets tapeBadObject.
void MbChartIntersection::Read(reader& in, MbChartIntersection* obj) {
  MbCurve3D::Read(in, obj);
  obj->Unbuild();
  if (obj->surface1 != nullptr) obj->surface1->Release();
  if (obj->surface2 != nullptr) obj->surface2->Release();
  bool classes = true;
  obj->surface1 = TakeSurface(in, classes);
  obj->surface2 = TakeSurface(in, classes);
  in >> obj->sense;
  obj->exact = false;
  obj->ClearCaches();
  const bool sense = obj->sense == '+' || obj->sense == '-' || obj->sense == '?';
  bool good = classes && sense && obj->surface1 != nullptr && obj->surface2 != nullptr;
  if (obj->sense != '-' && obj->sense != '?') obj->sense = '+';
  double paramStart = 0.0;
  double paramScale = 0.0;
  int32_t n = 0;
  in >> paramStart >> paramScale >> n;
  if (n < 1) {
    // The fixed end an unbuilt curve writes is that curve, with or without its surfaces: what a
    // damaged record left reads back as itself. Any other index below 1 is damage.
    const bool fixedEnd = n == 0 && paramStart == 0.0 && paramScale == 0.0;
    if (!fixedEnd || !classes || !sense) in.SetError(tapeBadObject);
    return;
  }
  double slack = 0.0;
  double r1 = 0.0;
  double r2 = 0.0;
  double r3 = 0.0;
  in >> slack >> r1 >> r2 >> r3;
  good = good && std::isfinite(paramStart) && std::isfinite(paramScale) && paramScale > 0.0 &&
         std::isfinite(slack) && std::isfinite(r1) && std::isfinite(r2) && std::isfinite(r3);
  if (!in.CheckCount(static_cast<uint64_t>(n) + 1, kNodeBytes)) {
    in.SetError(tapeBadObject);
    return;
  }
  auto* chart = new MbChart(paramStart, paramScale, slack, r1);
  chart->reserved2 = r2;
  chart->reserved3 = r3;
  chart->lastIndex = n;
  chart->chartNodes.Reserve(static_cast<unsigned>(n) + 1u);
  for (int32_t i = 0; i <= n; ++i) {
    MbHeptaVector node;
    good = ReadNode(in, obj->surface1, obj->surface2, node) && good;
    chart->chartNodes.Add(node);
  }
  obj->chart = chart;
  obj->startLimit = ReadLimit(in, obj->surface1, obj->surface2);
  bool closed = false;
  in >> closed;
  if (closed)
    obj->endLimit = obj->startLimit;
  else
    obj->endLimit = ReadLimit(in, obj->surface1, obj->surface2);
  good = good && in.Good() && obj->startLimit != nullptr && obj->endLimit != nullptr;
  if (!good) {
    obj->Unbuild();
    in.SetError(tapeBadObject);
    return;
  }
  obj->pointOn = new MbIntersectionPointOn(*obj->surface1, *obj->surface2);
  if (!obj->CreateParametrization() || !Parametrised(*chart, *obj->startLimit, *obj->endLimit)) {
    obj->Unbuild();
    in.SetError(tapeBadObject);
    return;
  }
  // A damaged chart may turn so often that the extension never ends: far more nodes than a sound
  // chart of this size takes is damage.
  const unsigned cap = 64u * (static_cast<unsigned>(n) + 1u) + 1024u;
  obj->ExtChartDeviation(obj->GetTMin(), obj->GetTMax(), 0.3, cap);
  if (chart->insertedNodes.Count() >= cap) {
    obj->Unbuild();
    in.SetError(tapeBadObject);
  }
}
