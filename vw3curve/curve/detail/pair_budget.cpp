/*
 * Samples curves for pair searches and lets nested searches share one walk budget and one curve's
 * cached samples. A PairScope adopts the budget of the scope around it, or its own when outermost,
 * and may name a shared curve. SamplesOf then walks that curve once and reuses the result, while
 * other curves fill the caller's local samples. Scopes must end in reverse order of creation,
 * since each restores the state it found.
 */
#include "vw3curve/curve/detail/pair_budget.h"

#include <cmath>

#include "vw3curve/curve/curve3d.h"
#include "vw3curve/curve/curve_walk.h"

namespace detail {

namespace {

// The scope innermost now (null when no pair search runs).
PairScope*& Innermost() {
  static PairScope* scope = nullptr;
  return scope;
}

} // namespace

void CurveSamples::Fill(const MbCurve3D& c, bool withDer, WalkBudget& walks) {
  const double tmin = c.GetTMin();
  t.push_back(tmin);
  curve_walk::WalkCurve(c, tmin, c.GetTMax(), walks, [this](double, double b) { t.push_back(b); });
  Evaluate(c, withDer);
}

void CurveSamples::Evaluate(const MbCurve3D& c, bool withDer) {
  p.resize(t.size());
  if (withDer) d.resize(t.size());
  for (size_t j = 0; j < t.size(); ++j) {
    // PointOn and FirstDer may correct their parameter, so each gets a fresh copy and t[j] stays
    // as walked.
    double u = t[j];
    c.PointOn(u, p[j]);
    if (withDer) {
      u = t[j];
      c.FirstDer(u, d[j]);
    }
  }
}

// Keeps the even indices and the last sample, compacting in place: six samples 0 to 5 become 0, 2,
// 4, 5. Returns false once only the ends remain.
bool CurveSamples::Thin() {
  const size_t n = t.size();
  if (n <= 2) return false;
  size_t w = 1;
  for (size_t r = 2; r + 1 < n; r += 2, ++w) {
    t[w] = t[r];
    if (w < p.size()) p[w] = p[r];
    if (w < d.size()) d[w] = d[r];
  }
  t[w] = t[n - 1];
  if (!p.empty()) p[w] = p[n - 1];
  if (!d.empty()) d[w] = d[n - 1];
  ++w;
  t.resize(w);
  if (!p.empty()) p.resize(w);
  if (!d.empty()) d.resize(w);
  return true;
}

bool CurveSamples::AtOnePoint(double eps) const {
  if (p.empty()) return false;
  const MbCartPoint3D& first = p.front();
  for (const MbCartPoint3D& q : p)
    if (!(std::fabs(q.x - first.x) <= eps && std::fabs(q.y - first.y) <= eps &&
          std::fabs(q.z - first.z) <= eps))
      return false;
  // Derivative length times range bounds the travel between samples; the negated test also rejects
  // NaN.
  const double range = std::fabs(t.back() - t.front());
  for (const MbVector3D& v : d)
    if (!(v.Length() * range <= eps)) return false;
  return true;
}

const CurveSamples& PairBudget::SamplesOf(const MbCurve3D& c, bool withDer, CurveSamples& local) {
  if (&c != shared_) {
    local.Fill(c, withDer, walks_);
    return local;
  }
  if (!sharedFilled_ || (withDer && !sharedDer_)) {
    // Fill appends to t, so old samples must go first.
    sharedSamples_ = CurveSamples();
    sharedSamples_.Fill(c, withDer, walks_);
    sharedFilled_ = true;
    sharedDer_ = withDer;
  }
  return sharedSamples_;
}

double PairBudget::RegionOf(const MbCurve3D& c) {
  if (&c != shared_) return c.GetTRegion();
  // A negative region means not yet asked.
  if (!(sharedRegion_ >= 0.0)) sharedRegion_ = c.GetTRegion();
  return sharedRegion_;
}

PairScope::PairScope(const MbCurve3D* shared) : budget_(&own_), outer_(Innermost()), outerShared_(nullptr) {
  if (outer_ != nullptr) budget_ = outer_->budget_;
  outerShared_ = budget_->shared_;
  if (shared != nullptr && shared != budget_->shared_) {
    budget_->shared_ = shared;
    budget_->sharedFilled_ = false;
    budget_->sharedRegion_ = -1.0;
  }
  Innermost() = this;
}

PairScope::~PairScope() {
  if (budget_->shared_ != outerShared_) {
    budget_->shared_ = outerShared_;
    budget_->sharedFilled_ = false;
    budget_->sharedRegion_ = -1.0;
  }
  Innermost() = outer_;
}

} // namespace detail
