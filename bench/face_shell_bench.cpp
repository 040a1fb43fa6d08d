// Collecting the edges and vertices of a shell of n x n square faces on one plane (neighbours share
// their edges and vertices): the label walk into an empty output, which must stay linear in the
// oriented edges (the runs over 2,500, 10,000 and 40,000 faces show it; once the shell outgrows the
// caches each item costs a memory load), and the face-by-face path into an output that already
// holds an item, which searches the output and is quadratic.
#include <benchmark/benchmark.h>

#include <vector>

#include "vw3curve/curve/line_segment3d.h"
#include "vw3surf/elementary/plane.h"
#include "vw3topo/topology/face_shell.h"

namespace {

// A sheet of n x n unit squares; each square's loop runs counter-clockwise. All on one plane, or
// each on a plane of its own (as many supports as faces).
MbFaceShell* Sheet(int n, bool ownPlanes = false) {
  std::vector<MbVertex*> v((n + 1) * (n + 1));
  auto at = [n](int i, int j) { return j * (n + 1) + i; };
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) v[at(i, j)] = new MbVertex(MbCartPoint3D(i, j, 0));
  auto edge = [&](int a, int b) {
    return new MbCurveEdge(*v[a], *v[b], *new MbLineSegment3D(v[a]->GetCartPoint(), v[b]->GetCartPoint()),
                           true);
  };
  std::vector<MbCurveEdge*> along((n + 1) * n), across((n + 1) * n); // along x at row j, across at column i
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i < n; ++i) along[j * n + i] = edge(at(i, j), at(i + 1, j));
  for (int i = 0; i <= n; ++i)
    for (int j = 0; j < n; ++j) across[i * n + j] = edge(at(i, j), at(i, j + 1));
  auto* plane = new MbPlane();
  auto* shell = new MbFaceShell();
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      auto* loop = new MbLoop();
      loop->AddEdge(*new MbOrientedEdge(*along[j * n + i], true));
      loop->AddEdge(*new MbOrientedEdge(*across[(i + 1) * n + j], true));
      loop->AddEdge(*new MbOrientedEdge(*along[(j + 1) * n + i], false));
      loop->AddEdge(*new MbOrientedEdge(*across[i * n + j], false));
      shell->AddFace(*new MbFace(*loop, ownPlanes ? *new MbPlane() : *plane, true));
    }
  if (ownPlanes) delete plane;
  ++shell->useCount;
  return shell;
}

void BM_ShellEdgesArray(benchmark::State& state) {
  MbFaceShell* shell = Sheet(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    PArray<MbCurveEdge> edges(0, 1, false);
    shell->GetEdgesArray(edges);
    benchmark::DoNotOptimize(edges.Count());
  }
  state.counters["faces"] = shell->GetFacesCount();
  shell->Release();
}
BENCHMARK(BM_ShellEdgesArray)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);

void BM_ShellVerticesArray(benchmark::State& state) {
  MbFaceShell* shell = Sheet(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    PArray<MbVertex> vertices(0, 1, false);
    shell->GetVerticesArray(vertices);
    benchmark::DoNotOptimize(vertices.Count());
  }
  state.counters["faces"] = shell->GetFacesCount();
  shell->Release();
}
BENCHMARK(BM_ShellVerticesArray)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);

// The output already holds one edge: the face-by-face path with its searches.
void BM_ShellEdgesArrayIntoFilled(benchmark::State& state) {
  MbFaceShell* shell = Sheet(static_cast<int>(state.range(0)));
  MbCurveEdge* first = shell->GetEdge(0);
  for (auto _ : state) {
    PArray<MbCurveEdge> edges(0, 1, false);
    edges.Add(first);
    shell->GetEdgesArray(edges);
    benchmark::DoNotOptimize(edges.Count());
  }
  state.counters["faces"] = shell->GetFacesCount();
  shell->Release();
}
BENCHMARK(BM_ShellEdgesArrayIntoFilled)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_ShellVerticesArrayIntoFilled(benchmark::State& state) {
  MbFaceShell* shell = Sheet(static_cast<int>(state.range(0)));
  MbVertex* first = shell->GetVertex(0);
  for (auto _ : state) {
    PArray<MbVertex> vertices(0, 1, false);
    vertices.Add(first);
    shell->GetVerticesArray(vertices);
    benchmark::DoNotOptimize(vertices.Count());
  }
  state.counters["faces"] = shell->GetFacesCount();
  shell->Release();
}
BENCHMARK(BM_ShellVerticesArrayIntoFilled)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond);

// The deep copy of the sheet, its supports shared or each face's own: with the maps from objects
// to positions it grows linearly in the faces (625, 2,500 and 10,000).
void BM_ShellDeepCopy(benchmark::State& state) {
  MbFaceShell* shell = Sheet(static_cast<int>(state.range(0)), state.range(1) != 0);
  for (auto _ : state) {
    MbFaceShell* copy = shell->Duplicate(true, false);
    ++copy->useCount;
    benchmark::DoNotOptimize(copy->GetFacesCount());
    copy->Release();
  }
  state.counters["faces"] = shell->GetFacesCount();
  state.counters["per face ns"] =
      benchmark::Counter(static_cast<double>(shell->GetFacesCount()),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  shell->Release();
}
BENCHMARK(BM_ShellDeepCopy)
    ->Args({25, 0})
    ->Args({50, 0})
    ->Args({100, 0})
    ->Args({25, 1})
    ->Args({50, 1})
    ->Args({100, 1})
    ->Unit(benchmark::kMillisecond);

} // namespace
