#pragma once
// MatrixNN: a square matrix of doubles of any size, the coefficient matrix of the small dense
// linear systems (four to six unknowns) that the Newton solvers of the kernel set up; and
// GaussEquation, which solves such a system in place.

#include <cstddef>
#include <vector>

class MatrixNN {
public:
  // The empty matrix (size 0).
  MatrixNN() : n_(0) {}
  explicit MatrixNN(size_t n) : n_(0) { SetSize(n); }

  // Becomes n × n with every element 0 (storage kept when it is large enough).
  void SetSize(size_t n);
  size_t GetSize() const { return n_; }
  // Copy of other: its size and elements.
  void Init(const MatrixNN& other) {
    n_ = other.n_;
    el_ = other.el_;
  }
  // Every element 0, the size kept.
  void SetZero();

  // Element of row i, column j (no range check: i, j below GetSize()).
  double El(size_t i, size_t j) const { return el_[i * n_ + j]; }
  double& El(size_t i, size_t j) { return el_[i * n_ + j]; }
  double operator()(size_t i, size_t j) const { return el_[i * n_ + j]; }
  double& operator()(size_t i, size_t j) { return el_[i * n_ + j]; }
  void SetEl(size_t i, size_t j, double v) { el_[i * n_ + j] = v; }

private:
  size_t n_;
  std::vector<double> el_; // row after row
};

// Solves m·x = rhs by Gaussian elimination with partial pivoting, in place: rhs (GetSize()
// values) receives x and m is left eliminated. Returns 1 when solved; 0 when the system is
// singular within eps (a pivot, the largest remaining element of its column, not above |eps|)
// or not finite, or m is empty or rhs null: then m and rhs hold partly eliminated values, which
// is why callers solve a working copy. Nothing is allocated.
int GaussEquation(MatrixNN& m, double* rhs, double eps);
