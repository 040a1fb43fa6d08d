// The answers of the closed-form section solvers, hashed: 44 edges (32 plane-cylinder, 8
// plane-blend, 4 plane-cone) asked every order in several sequences, with every choice of outputs,
// and their edges' points and derivatives. A change meant to keep every answer keeps the hash.
//
//   blend_fun_answers                 prints the hash and the number of answers
//   blend_fun_answers loop KIND N     N rounds of the benchmarked work of KIND (cyl, cone, blend or
//                                     edge), for an instruction count under callgrind with
//                                     --toggle-collect=Loop*
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "testkit/closed_form_edges.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3surf/blend/blended_edge_fun.h"

namespace {

// Folds the solvers' answers into one 64-bit number that can be compared between builds.
// HashEverything makes the edges, HashAll holds each one for its run, and HashSolver and HashEdge
// feed their results to the one Hash passed down by reference. Each byte of a double is xored in
// and the state multiplied by the FNV prime, so the result depends on exact bits and on the order
// of the calls: even 0.0 and -0.0 differ. The loop mode leaves the hash out and only repeats the
// work to be measured.
struct Hash {
  std::uint64_t h = 1469598103934665603ull;
  std::uint64_t count = 0;
  void Add(double d) {
    unsigned char bytes[sizeof d];
    std::memcpy(bytes, &d, sizeof d);
    for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
    ++count;
  }
  void Add(const MbVector3D& v) {
    Add(v.x);
    Add(v.y);
    Add(v.z);
  }
};

// A marker that no answer takes: outputs left unwritten keep it.
const double kUnset = 12345.678;

// Bits 1, 2 and 4 of outputs select a, b and angle; outputs = 5 asks for a and angle and passes
// null for b. All three are hashed whatever was asked, so each call adds 7 doubles, and an output
// that stops being written changes the hash.
void Ask(const PsBlendedEdgeFun& f, int k, double t, int outputs, Hash& hash) {
  MbVector3D a(kUnset, kUnset, kUnset), b(kUnset, kUnset, kUnset);
  double angle = kUnset;
  MbVector3D* pa = (outputs & 1) != 0 ? &a : nullptr;
  MbVector3D* pb = (outputs & 2) != 0 ? &b : nullptr;
  double* pangle = (outputs & 4) != 0 ? &angle : nullptr;
  switch (k) {
  case 0:
    f.GetFun(t, pa, pb, pangle);
    break;
  case 1:
    f.FirstDer(t, pa, pb, pangle);
    break;
  case 2:
    f.SecondDer(t, pa, pb, pangle);
    break;
  default:
    f.ThirdDer(t, pa, pb, pangle);
    break;
  }
  hash.Add(a);
  hash.Add(b);
  hash.Add(angle);
}

// The orders asked at each parameter, in turn.
const std::vector<std::vector<int>> kSequences = {
    {0},          {1},          {2},       {3},    {0, 1},    {1, 0},
    {0, 1, 2, 3}, {3, 2, 1, 0}, {2, 0, 1}, {0, 2}, {1, 3, 0}, {0, 0, 1, 1},
};

// The first pass asks 28 orders per parameter and choice of outputs, 28 * 8 * 301 = 67,424 calls.
// They all go to one solver object, so an answer that depends on what was asked before it shows up
// too.
void HashSolver(const MbBlendedEdge& e, double t0, double t1, Hash& hash) {
  const PsBlendedEdgeFun* f = e.GetSectionFun();
  if (f == nullptr) {
    std::fprintf(stderr, "an edge without a solver\n");
    // Ends the program, so no hash is printed for an incomplete set of edges.
    std::exit(1);
  }
  const int n = 300;
  for (const auto& seq : kSequences)
    for (int outputs = 0; outputs < 8; ++outputs)
      for (int i = 0; i <= n; ++i) {
        const double t = t0 + (t1 - t0) * i / n;
        for (int k : seq) Ask(*f, k, t, outputs, hash);
      }
  // Near parameters: within and just beyond the caches' keys.
  for (double dt : {0.0, 1e-17, 2e-16, 3e-16, 1e-12, 1e-4})
    for (int i = 0; i <= 40; ++i) {
      const double t = t0 + (t1 - t0) * i / 40;
      // Order 2 at t goes first so that the calls at t + dt meet whatever it left cached. Near t =
      // 1, adding 1e-17 gives t back exactly while 2e-16 reaches the next double; near t = 6 even
      // 3e-16 is rounded away.
      Ask(*f, 2, t, 7, hash);
      Ask(*f, 0, t + dt, 7, hash);
      Ask(*f, 1, t + dt, 7, hash);
    }
  for (int i = 0; i <= 200; ++i) {
    const double t = t0 + (t1 - t0) * i / 200;
    for (int side : {0, 1}) {
      MbVector3D dir(kUnset, kUnset, kUnset), der(kUnset, kUnset, kUnset);
      f->BoundDirection(side, t, &dir, &der);
      hash.Add(dir);
      hash.Add(der);
    }
    // The first span grows from zero length at i = 0; the second is always 0.3 long and runs past
    // t1 at the end.
    hash.Add(f->GetMaxAngle(t0, t));
    hash.Add(f->GetMaxAngle(t, t + 0.3));
  }
}

void HashEdge(const MbBlendedEdge& e, double t0, double t1, Hash& hash) {
  // The methods take u and v by non-const reference, so a call could alter them for the next one.
  // The order of this table is therefore part of the hash.
  void (MbBlendedEdge::*derive[])(double&, double&, MbVector3D&)
      const = {&MbBlendedEdge::DeriveU,   &MbBlendedEdge::DeriveV,   &MbBlendedEdge::DeriveUU,
               &MbBlendedEdge::DeriveVV,  &MbBlendedEdge::DeriveUV,  &MbBlendedEdge::DeriveUUU,
               &MbBlendedEdge::DeriveUUV, &MbBlendedEdge::DeriveUVV, &MbBlendedEdge::DeriveVVV,
               &MbBlendedEdge::Normal,    &MbBlendedEdge::NormalU,   &MbBlendedEdge::NormalV};
  const int n = 150;
  for (int i = 0; i <= n; ++i)
    for (double v : {0.0, 0.3, 0.5, 1.0}) {
      double u = t0 + (t1 - t0) * i / n, w = v;
      MbCartPoint3D p;
      e.PointOn(u, w, p);
      hash.Add(p.x);
      hash.Add(p.y);
      hash.Add(p.z);
      for (auto d : derive) {
        MbVector3D r;
        (e.*d)(u, w, r);
        hash.Add(r);
      }
    }
}

// Takes a reference on the edge for the whole run and gives it back at the end, so callers must
// not use the edge afterwards. After the motion only the solver is hashed again, fetched anew from
// the edge.
void HashAll(MbBlendedEdge* e, double t0, double t1, Hash& hash) {
  ++e->useCount;
  HashSolver(*e, t0, t1, hash);
  HashEdge(*e, t0, t1, hash);
  // The same edge rotated and moved: stored directions follow.
  e->Rotate(MbAxis3D(MbCartPoint3D(0.3, -0.2, 0.1), MbVector3D(0.2, 0.7, 0.4)), 0.9);
  e->Move(MbVector3D(0.5, -1.5, 2.0));
  HashSolver(*e, t0, t1, hash);
  e->Release();
}

// Reordering these loops changes the hash even if every answer stays the same. Five two-way
// choices give the 32 cylinder edges, three give 8 and two give 4.
void HashEverything(Hash& hash) {
  int cyl = 0, blend = 0, cone = 0;
  const double thetas[] = {0.4, 1.1};
  const double radii[] = {0.5, 0.9};
  for (double theta : thetas)
    for (double r : radii)
      for (bool swap : {false, true})
        for (bool sense : {false, true})
          for (bool sine : {false, true}) {
            closed_form::CylShape s;
            s.theta = theta;
            s.r = r;
            s.swap = swap;
            s.sense = sense;
            s.sineAxes = sine;
            s.shift = MbVector3D(0.1, -0.2, 0.3);
            HashAll(closed_form::MakeCylEdge(s), -0.5, 6.9, hash);
            ++cyl;
          }
  for (bool swap : {false, true})
    for (bool sense : {false, true})
      for (bool circle : {false, true}) {
        closed_form::BlendShape s;
        s.swap = swap;
        s.sense = sense;
        s.circle = circle;
        HashAll(closed_form::MakeBlendEdge(s), circle ? 0.1 : -2.0, circle ? 1.9 : 2.0, hash);
        ++blend;
      }
  for (bool swap : {false, true})
    for (bool sense : {false, true}) {
      closed_form::ConeShape s;
      s.swap = swap;
      s.sense = sense;
      HashAll(closed_form::MakeConeEdge(s), 0.0, 6.2, hash);
      ++cone;
    }
  std::printf("edges: %d plane-cylinder, %d plane-blend, %d plane-cone\n", cyl, blend, cone);
}

// The bench's edges (bench/blend_fun_bench.cpp).
MbBlendedEdge* BenchEdge(const std::string& kind) {
  if (kind == "cone") return closed_form::MakeConeEdge(closed_form::ConeShape());
  if (kind == "blend") {
    closed_form::BlendShape s;
    s.R = 1.0;
    s.r = 0.5;
    s.circle = true;
    return closed_form::MakeBlendEdge(s);
  }
  // Any other kind ends up here, including "edge", whose loop runs over this cylinder edge.
  closed_form::CylShape s;
  s.r = 0.5;
  return closed_form::MakeCylEdge(s);
}

// Collects results from the loops and is printed at the end, so the compiler cannot drop the calls
// as unused.
double sink = 0.0;

// Must not be inlined: the callgrind toggle finds the function by its name.
__attribute__((noinline)) void LoopSection(const PsBlendedEdgeFun& fun, long n, double t0, double t1) {
  double t = t0;
  for (long i = 0; i < n; ++i) {
    MbVector3D a, b, ad, bd;
    double f = 0.0, fd = 0.0;
    fun.GetFun(t, &a, &b, &f);
    fun.FirstDer(t, &ad, &bd, &fd);
    sink += a.x + bd.y + fd;
    // Moves to a new parameter every round, so GetFun cannot reuse the previous round's section;
    // past t1 it starts over, after about 4,300 steps for 0.1 to 6.0.
    t = t < t1 ? t + 1.37e-3 : t0;
  }
}

__attribute__((noinline)) void LoopEdge(const MbBlendedEdge& e, long n) {
  double t = 0.1;
  for (long i = 0; i < n; ++i) {
    double u = t, v = 0.4;
    MbCartPoint3D p;
    MbVector3D du, dv;
    e.PointOn(u, v, p);
    e.DeriveU(u, v, du);
    e.DeriveV(u, v, dv);
    sink += p.x + du.y + dv.z;
    t = t < 6.0 ? t + 1.37e-3 : 0.1;
  }
}

} // namespace

int main(int argc, char** argv) {
  // With fewer than three arguments after the program name, "loop" is ignored and the full hash is
  // computed.
  if (argc >= 4 && std::string(argv[1]) == "loop") {
    const std::string kind = argv[2];
    const long n = std::atol(argv[3]);
    MbBlendedEdge* e = BenchEdge(kind);
    ++e->useCount;
    if (kind == "edge")
      LoopEdge(*e, n);
    else
      LoopSection(*e->GetSectionFun(), n, 0.1, kind == "blend" ? 1.4 : 6.0);
    e->Release();
    std::printf("%g\n", sink);
    return 0;
  }
  Hash hash;
  HashEverything(hash);
  std::printf("answers: %llu\nhash: %016llx\n", static_cast<unsigned long long>(hash.count),
              static_cast<unsigned long long>(hash.h));
  return 0;
}
