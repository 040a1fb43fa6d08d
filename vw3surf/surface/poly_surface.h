// The control-net surface: the abstract base of the surfaces given by a rectangular net of control
// points, with the closed flags and the one-point evaluation cache that the derived class fills.
#pragma once

#include "core/containers/array2.h"
#include "vw3curve/base/cart_point3d.h"
#include "vw3surf/surface/surface.h"

// The net holds vPointCount rows of uPointCount points: points[i][j] is the j-th point along u of
// the i-th row along v. The sizes always equal the dimensions of the net. The cache holds the terms
// of the evaluation at (cacheU, cacheV), in the order point, u, v, uu, uv, vv, uuu, uuv, uvv, vvv;
// what the terms are is the derived class's choice, and a parameter far outside every range
// (-Math3D::determinantMax, or -1e300 after the stream constructor) marks it empty.
class MbPolySurface : public MbSurface {
protected:
  // Sizes from the net (columns = uPointCount, rows = vPointCount), the net copied, cache empty.
  MbPolySurface(const Array2<MbCartPoint3D>& net, bool uc, bool vc);
  // A net of the given size filled row by row from the list: the point at row i, column j is
  // list[(i * columns + j) mod n], so that a short list is used again from its start. An empty list
  // or a size that is not positive gives an empty net (sizes 0). Cache empty.
  MbPolySurface(int columns, int rows, const SArray<MbCartPoint3D>& list, bool uc, bool vc);
  // Flags, sizes, net, cache parameters and the ten cached terms copied.
  MbPolySurface(const MbPolySurface& other);
  // Zero sizes, flags false, empty net, cache empty (-1e300).
  explicit MbPolySurface(TapeInit tag);
  MbPolySurface& operator=(const MbPolySurface& other) = default;

public:
  // Number of cached terms: the point and the nine partial derivatives up to the third order.
  static constexpr int kCacheTerms = 10;

  // ---- GeometricItem ------------------------------------------------------------------------
  ~MbPolySurface() override;
  // Every control point transformed as a point; the cached point term as a point and the nine
  // derivative terms as vectors; the cached box emptied.
  void Transform(const MbMatrix3D& matrix) override;
  // Every control point and the cached point term moved; the derivative terms unchanged; a filled
  // cached box moved with them, an empty one left empty.
  void Move(const MbVector3D& shift) override;
  // Every control point rotated; the cached point term as a point, the nine derivative terms as
  // vectors; the cached box emptied.
  void Rotate(const MbAxis3D& axis, double angle) override;

  // ---- the operations every surface adds ----------------------------------------------------
  // x, y and z of every control point and of the ten cached terms multiplied by sx, sy and sz; a
  // filled box scaled (MbCube::Scale). False: the parameters do not change, ru and rv unwritten.
  bool Scale(double sx, double sy, double sz, double& ru, double& rv) override;
  bool IsUClosed() const override;
  bool IsVClosed() const override;

  // ---- the operations of the net ------------------------------------------------------------
  // Nothing when the flag already has the value; otherwise the flag is set and Rebuild called.
  virtual void SetUClosed(bool cls);
  virtual void SetVClosed(bool cls);
  // Brings the derived data in line with the net and the flags.
  virtual void Rebuild() = 0;

  // The net and its sizes.
  int GetUPointCount() const { return uPointCount; }
  int GetVPointCount() const { return vPointCount; }
  const Array2<MbCartPoint3D>& GetPoints() const { return points; }

  // The stream layout of the net: the closed flags (one byte each, nonzero reads true), the row
  // count, the column count (int32 each), then the points row by row, each row along u. The reader
  // sizes the net to the counts read; it leaves the cache alone. A count that is negative or larger
  // than the bytes left reads as an empty net with tapeBadCount; a point that is not finite empties
  // the net and sets tapeBadObject.
  static void Read(reader& in, MbPolySurface* obj);
  static void Write(writer& out, const MbPolySurface* obj);

protected:
  // Marks the cache empty.
  void ClearCache() const;

  bool uClosed;
  bool vClosed;
  int uPointCount;
  int vPointCount;
  Array2<MbCartPoint3D> points;
  mutable double cacheU;
  mutable double cacheV;
  mutable MbCartPoint3D cache[kCacheTerms];
};
