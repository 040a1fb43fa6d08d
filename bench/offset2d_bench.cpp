// Offset of a closed 200-segment contour: a star of line segments, joined at every corner.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/base/mb_math.h"
#include "platform/vw2math/composite/contour.h"
#include "vw3curve/curve2d/curve2d_offset.h"

namespace {

// Corners alternate between radius 10 and 9 about the origin, counter-clockwise.
std::unique_ptr<MbContour> Star(int segments) {
  auto contour = std::make_unique<MbContour>();
  auto corner = [segments](int i) {
    double a = Math::PI2 * (i % segments) / segments, r = i % 2 == 0 ? 10.0 : 9.0;
    return MbCartPoint(r * std::cos(a), r * std::sin(a));
  };
  for (int i = 0; i < segments; ++i) contour->AddSegment(new MbLineSegment(corner(i), corner(i + 1)));
  contour->SetClosed(true);
  return contour;
}

void BM_OffsetContour200(benchmark::State& state) {
  std::unique_ptr<MbContour> star = Star(200);
  for (auto _ : state) {
    std::unique_ptr<MbContour> offset(CreateOffsetContour(*star, -0.1, Math::LengthEps, Math::LengthEps));
    benchmark::DoNotOptimize(offset.get());
  }
}
BENCHMARK(BM_OffsetContour200);

} // namespace
