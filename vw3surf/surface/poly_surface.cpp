// The control-net surface: the net, its transforms and its record.
#include "vw3surf/surface/poly_surface.h"

#include <cmath>
#include <cstdint>

#include "core/containers/sarray.h"
#include "platform/vw3doc/tape.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/base/vector3d.h"

namespace {

// The cache parameter of the stream constructor: outside every range.
constexpr double kStreamEmptyCache = -1e300;
// Smallest stored point record, below and from the version that dropped its three leading bytes.
constexpr size_t kPointRecordBytes = 3 * sizeof(double);

// The cache stores derivative terms as points. Viewing them as vectors lets a transform turn and
// stretch them without adding its translation.
MbVector3D AsVector(const MbCartPoint3D& p) { return MbVector3D(p.x, p.y, p.z); }
MbCartPoint3D AsPoint(const MbVector3D& v) { return MbCartPoint3D(v.x, v.y, v.z); }

} // namespace

MbPolySurface::MbPolySurface(const Array2<MbCartPoint3D>& net, bool uc, bool vc)
    : MbSurface(), uClosed(uc), vClosed(vc), uPointCount(int(net.ColumnCount())),
      vPointCount(int(net.RowCount())), points(net), cacheU(-Math3D::determinantMax),
      cacheV(-Math3D::determinantMax) {}

MbPolySurface::MbPolySurface(int columns, int rows, const SArray<MbCartPoint3D>& list, bool uc, bool vc)
    : MbSurface(), uClosed(uc), vClosed(vc), uPointCount(0), vPointCount(0), points(),
      cacheU(-Math3D::determinantMax), cacheV(-Math3D::determinantMax) {
  // An empty list has no item to repeat: the net stays empty rather than dividing by zero.
  const unsigned n = list.Count();
  // Returning here leaves both sizes at the zeros set above, matching the empty net. It also keeps
  // a negative size from becoming a huge unsigned one.
  if (n == 0 || columns <= 0 || rows <= 0) return;
  points.SetSize(unsigned(rows), unsigned(columns));
  uPointCount = columns;
  vPointCount = rows;
  // With 2 rows, 3 columns and a list of 4, row 0 takes items 0, 1, 2 and row 1 takes 3, 0, 1. The
  // index is formed in 64 bits so that a large net cannot overflow int.
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < columns; ++j)
      points[unsigned(i)][j] = list[size_t((uint64_t(i) * uint64_t(columns) + uint64_t(j)) % n)];
}

MbPolySurface::MbPolySurface(const MbPolySurface& other)
    : MbSurface(other), uClosed(other.uClosed), vClosed(other.vClosed), uPointCount(other.uPointCount),
      vPointCount(other.vPointCount), points(other.points), cacheU(other.cacheU), cacheV(other.cacheV) {
  // The terms must travel with cacheU and cacheV, which would otherwise mark foreign values as the
  // evaluation at that parameter.
  for (int k = 0; k < kCacheTerms; ++k) cache[k] = other.cache[k];
}

MbPolySurface::MbPolySurface(TapeInit tag)
    : MbSurface(tag), uClosed(false), vClosed(false), uPointCount(0), vPointCount(0), points(),
      cacheU(kStreamEmptyCache), cacheV(kStreamEmptyCache) {}

MbPolySurface::~MbPolySurface() {}

void MbPolySurface::Transform(const MbMatrix3D& matrix) {
  for (int i = 0; i < vPointCount; ++i)
    for (int j = 0; j < uPointCount; ++j) points[unsigned(i)][j].Transform(matrix);
  // cacheU and cacheV keep their values, so the cached terms have to follow the net or they would
  // describe the surface before the transform.
  cache[0].Transform(matrix);
  // Under a pure shift by (5, 0, 0) a derivative (1, 0, 0) must stay (1, 0, 0), not become (6, 0,
  // 0).
  for (int k = 1; k < kCacheTerms; ++k) {
    MbVector3D d = AsVector(cache[k]);
    d.Transform(matrix);
    cache[k] = AsPoint(d);
  }
  gabarit.SetEmpty();
}

void MbPolySurface::Move(const MbVector3D& shift) {
  for (int i = 0; i < vPointCount; ++i)
    for (int j = 0; j < uPointCount; ++j) points[unsigned(i)][j].Move(shift);
  cache[0].Move(shift);
  // A shift keeps an axis-aligned box exact, so it need not be discarded as in Transform and
  // Rotate.
  detail::MoveGabarit(gabarit, shift);
}

void MbPolySurface::Rotate(const MbAxis3D& axis, double angle) {
  for (int i = 0; i < vPointCount; ++i)
    for (int j = 0; j < uPointCount; ++j) points[unsigned(i)][j].Rotate(axis, angle);
  cache[0].Rotate(axis, angle);
  for (int k = 1; k < kCacheTerms; ++k) {
    MbVector3D d = AsVector(cache[k]);
    d.Rotate(axis, angle);
    cache[k] = AsPoint(d);
  }
  gabarit.SetEmpty();
}

bool MbPolySurface::Scale(double sx, double sy, double sz, double&, double&) {
  for (int i = 0; i < vPointCount; ++i)
    for (int j = 0; j < uPointCount; ++j) {
      MbCartPoint3D& p = points[unsigned(i)][j];
      p.x *= sx;
      p.y *= sy;
      p.z *= sz;
    }
  // Scaling about the origin has no translation part, so the point term and the derivatives take
  // the same factors.
  for (MbCartPoint3D& c : cache) {
    c.x *= sx;
    c.y *= sy;
    c.z *= sz;
  }
  if (!gabarit.IsEmpty()) gabarit.Scale(sx, sy, sz);
  return false;
}

bool MbPolySurface::IsUClosed() const { return uClosed; }

bool MbPolySurface::IsVClosed() const { return vClosed; }

void MbPolySurface::SetUClosed(bool cls) {
  if (uClosed == cls) return;
  // The flag is set before the call because Rebuild works from the current flags.
  uClosed = cls;
  Rebuild();
}

void MbPolySurface::SetVClosed(bool cls) {
  if (vClosed == cls) return;
  vClosed = cls;
  Rebuild();
}

void MbPolySurface::Read(reader& in, MbPolySurface* obj) {
  MbSurface::Read(in, obj);
  unsigned char uc = 0, vc = 0;
  int32_t rows = 0, columns = 0;
  in >> uc >> vc >> rows >> columns;
  obj->uClosed = uc != 0;
  obj->vClosed = vc != 0;
  // Net and sizes are emptied before the counts are judged, so each early return below leaves them
  // in agreement.
  obj->points.SetSize(0, 0);
  obj->uPointCount = obj->vPointCount = 0;
  if (rows < 0 || columns < 0) {
    in.SetError(tapeBadCount);
    return;
  }
  // The signs are checked first because a negative count would convert to a huge one. In 32 bits,
  // 65536 rows of 65536 columns would wrap to 0.
  const uint64_t count = uint64_t(rows) * uint64_t(columns);
  if (count == 0) return;
  // The count is held against the remaining data before memory is reserved for it, at 24 bytes a
  // point.
  if (!in.CheckCount(count, kPointRecordBytes)) return;
  obj->points.SetSize(unsigned(rows), unsigned(columns));
  // The rows lie one after another: the net is read as one run.
  MbCartPoint3D* const net = obj->points.GetRow(0);
  // A bad value does not stop the loop; the remaining points are still read, and the net is
  // rejected afterwards as a whole.
  bool finite = true;
  for (uint64_t k = 0; k < count; ++k) {
    MbCartPoint3D& p = net[k];
    in >> p;
    finite = finite && std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
  }
  if (!finite) {
    obj->points.SetSize(0, 0);
    in.SetError(tapeBadObject);
    return;
  }
  // The sizes are set only once every point is accepted; until then they stay 0.
  obj->uPointCount = columns;
  obj->vPointCount = rows;
}

// The order must match Read: base data, flags, rows before columns, then points row by row.
void MbPolySurface::Write(writer& out, const MbPolySurface* obj) {
  MbSurface::Write(out, obj);
  out << static_cast<unsigned char>(obj->uClosed ? 1 : 0) << static_cast<unsigned char>(obj->vClosed ? 1 : 0)
      << int32_t(obj->vPointCount) << int32_t(obj->uPointCount);
  for (int i = 0; i < obj->vPointCount; ++i)
    for (int j = 0; j < obj->uPointCount; ++j) out << obj->points[unsigned(i)][j];
}

// Only the parameters are reset; the ten terms keep their old values and must not be used until
// refilled.
void MbPolySurface::ClearCache() const { cacheU = cacheV = -Math3D::determinantMax; }
