// Reads any bytes as a document of 3D curves and uses every curve read as a host would:
// evaluation, box, lengths, a step, a projection, the polygon, a copy. Nothing may crash, hang,
// leak or blow up the memory; what was read must write again, that stream must read back cleanly,
// and every copy read back must be the same curve as what was written.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <typeinfo>
#include <vector>

#include "platform/vw3doc/tape.h"
#include "vw3curve/base/cube.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/polygon3d.h"
#include "vw3curve/curve/curve3d.h"

namespace {

constexpr int kMaxTopLevel = 64;

void Use(MbCurve3D& c) {
  double a = c.GetTMin(), b = c.GetTMax();
  for (double t : {a, b, 0.5 * (a + b), a - 1.0, b + 1.0, std::nan(""), HUGE_VAL}) {
    MbCartPoint3D p;
    MbVector3D d;
    double u = t;
    c.PointOn(u, p);
    u = t;
    c.FirstDer(u, d);
    u = t;
    c.SecondDer(u, d);
    (void)c.Step(t, Math3D::visualSag);
  }
  MbCube box;
  c.AddYourGabaritTo(box);
  (void)c.GetLengthEvaluation();
  (void)c.GetMetricLength();
  double t = 0.0;
  c.NearPointProjection(MbCartPoint3D(1, 2, 3), t, false);
  MbPolygon3D poly;
  c.CalculatePolygon(Math3D::visualSag, poly);
  std::unique_ptr<GeometricItem> copy(c.Duplicate());
  // A copy of the same class must be the same curve (a weighted spline's Duplicate is unweighted,
  // of another class, and is not compared).
  if (!copy) return;
  const GeometricItem& same = *copy;
  if (typeid(same) == typeid(c) && !copy->IsSame(c)) std::abort();
}

void ReleaseAll(std::vector<MbCurve3D*>& curves) {
  for (MbCurve3D* c : curves) c->Release();
  curves.clear();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<MbCurve3D*> curves;
  {
    reader r(data, size);
    for (int i = 0; i < kMaxTopLevel && r.Good() && r.BytesLeft() > 0; ++i) {
      TapeBase* got = r.readObjectPointer();
      auto* c = dynamic_cast<MbCurve3D*>(got);
      if (!c) {
        r.Discard(got);
        continue;
      }
      // A curve met again (a back reference) is held once.
      if (std::find(curves.begin(), curves.end(), c) != curves.end()) continue;
      ++c->useCount;
      curves.push_back(c);
    }
  }
  for (MbCurve3D* c : curves) Use(*c);

  writer w;
  for (MbCurve3D* c : curves) {
    c->SetFlag(c->GetUseCount() > 1 ? 1 : 0);
    w.writeObjectPointer(c);
  }
  if (!w.Good()) std::abort(); // the writer refused what the reader handed out
  {
    reader back(w.Bytes().data(), w.Bytes().size());
    for (MbCurve3D* c : curves) {
      TapeBase* got = back.readObjectPointer();
      auto* copy = dynamic_cast<MbCurve3D*>(got);
      if (!copy || !copy->IsSame(*c)) std::abort(); // our own output reads back as another curve
      back.Discard(got);
    }
    if ((back.ErrorWord() & ~(tapeNoFailureMask | tapeEndOfData)) != 0) std::abort();
  }
  ReleaseAll(curves);
  return 0;
}
