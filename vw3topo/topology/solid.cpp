/*
 * Ties a boundary shell to the construction step behind it and offers the two as one geometric
 * item. The solid holds a use of each part, so either can be shared with other holders. The step
 * may refer to a shell too, and the copy constructor, SetShell, GetCreator and Read hand it the
 * solid's own to keep the two in agreement. Changes of place go to the step first and then to the
 * shell if OwnShellMoves says so. Many queries simply forward to the shell, with a fixed answer or
 * no action when there is none.
 */
#include "vw3topo/topology/solid.h"

#include <algorithm>

#include "vw3curve/base/cube.h"
#include "vw3curve/base/mesh.h"
#include "vw3surf/surface/surface.h"
#include "vw3topo/topology/detail/classify_point.h"
#include "vw3topo/topology/shell_area_volume.h"

namespace {

// The document version from which a solid stores its shell and attribute word.
constexpr int32_t kShellVersion = 0x05900017;
// Faces reserved before the first is read: a stored count may promise more than is there.
constexpr unsigned kReserveBound = 1024;
// The smallest stored face: a null pointer tag.
constexpr size_t kFaceBytes = 1;
// Growth delta of the collectors' scratch lists.
constexpr uint16_t kListDelta = 20;
// Polygons reserved per face by the hidden mesh, and the most reserved at once.
constexpr unsigned kPolygonsPerFace = 50;
constexpr unsigned kPolygonReserveBound = 1u << 16;
// Growth delta of the items a step's CreateItems gives.
constexpr uint16_t kItemsDelta = 25;

} // namespace

// Counts both parts but does not link them; GetCreator hands the shell to a step that has none
// when the step is asked for.
MbSolid::MbSolid(MbFaceShell* s, MbCreator* c) : GeometricItem(), shell(s), creator(c), attributes(0) {
  if (shell != nullptr) ++shell->useCount;
  if (creator != nullptr) ++creator->useCount;
}

MbSolid::MbSolid(const MbSolid& other)
    : GeometricItem(other), shell(nullptr), creator(nullptr), attributes(other.attributes) {
  if (other.shell != nullptr) {
    // The copy gets a shell of its own, so later changes to one solid's shell do not show in the
    // other.
    shell = other.shell->Duplicate(true, false);
    ++shell->useCount;
  }
  if (other.creator == nullptr) return;
  creator = other.creator->DuplicateCreator();
  // The solid may hold no shell while its step does; the copy's shell is then built from the step.
  if (other.creator->GetShell() != nullptr && shell == nullptr) {
    shell = other.creator->BuildShell(true, false);
    if (shell != nullptr) ++shell->useCount;
  }
  if (creator != nullptr) {
    // The copied step is pointed at the copy's shell, so that step and solid work on the same one.
    creator->SetShell(shell);
    ++creator->useCount;
  }
}

// Both pointers must start null, because Read releases whatever the object holds before it fills
// it.
MbSolid::MbSolid(TapeInit init) : GeometricItem(init), shell(nullptr), creator(nullptr), attributes(0) {}

MbSolid::~MbSolid() {
  // The step goes first, while the solid's own use still keeps the shell alive.
  if (creator != nullptr) creator->Release();
  creator = nullptr;
  if (shell != nullptr) shell->Release();
  shell = nullptr;
}

MbSolid* MbSolid::Duplicate() const { return new MbSolid(*this); }

// Compares the shells, whereas IsEqual compares the steps. A missing part on either side gives
// false, so a solid without a shell is not even the same as itself.
bool MbSolid::IsSame(const GeometricItem& other) const {
  if (other.IsA() != IsA()) return false;
  const auto* o = dynamic_cast<const MbSolid*>(&other);
  return o != nullptr && shell != nullptr && o->shell != nullptr && shell->IsSame(*o->shell);
}

bool MbSolid::IsEqual(const GeometricItem& other) const {
  if (other.IsA() != IsA()) return false;
  const auto* o = dynamic_cast<const MbSolid*>(&other);
  return o != nullptr && creator != nullptr && o->creator != nullptr && creator->IsEqual(*o->creator);
}

// Works through the steps alone: the shells are neither compared nor copied, and a failure in the
// step returns before RebuildOuter is called.
bool MbSolid::SetEqual(const GeometricItem& other) {
  if (other.IsA() != IsA()) return false;
  const auto* o = dynamic_cast<const MbSolid*>(&other);
  if (o == nullptr || creator == nullptr || o->creator == nullptr || !creator->SetEqual(*o->creator))
    return false;
  RebuildOuter();
  return true;
}

// OwnShellMoves is asked after the step has moved, and the shell is then used without a null test,
// so it must answer false when there is no shell. Move, Rotate and Scale keep the same order and
// rely on the same rule.
void MbSolid::Transform(const MbMatrix3D& matrix) {
  if (creator != nullptr) creator->Transform(matrix);
  if (OwnShellMoves()) shell->Transform(matrix);
}

void MbSolid::Move(const MbVector3D& shift) {
  if (creator != nullptr) creator->Move(shift);
  if (OwnShellMoves()) shell->Move(shift);
}

void MbSolid::Rotate(const MbAxis3D& axis, double angle) {
  if (creator != nullptr) creator->Rotate(axis, angle);
  if (OwnShellMoves()) shell->Rotate(axis, angle);
}

// The smallest distance to the surface of a face. The start value 1e300 comes back when there is
// no shell or no face has a surface, so callers must read it as nothing found.
double MbSolid::DistanceToPoint(const MbCartPoint3D& p) const {
  double best = 1e300;
  if (shell == nullptr) return best;
  for (unsigned k = 0; k < shell->GetFacesCount(); ++k)
    if (const MbSurface* s = shell->GetSurface(static_cast<int>(k)))
      best = std::min(best, s->DistanceToPoint(p));
  return best;
}

void MbSolid::CalculateMesh(double sag, MbMesh& mesh) {
  if (shell != nullptr) CalculateShellMesh(this, *shell, sag, mesh);
}

void MbSolid::CalculateHideMesh(double sag, MbMesh& mesh) {
  if (shell == nullptr) return;
  mesh.polygons.ReserveLarge(std::min(kPolygonsPerFace * shell->GetFacesCount(), kPolygonReserveBound));
  PArray<MbCurveEdge> edges(0, kListDelta, false);
  shell->GetEdgesArray(edges);
  for (MbCurveEdge* edge : edges) {
    // Tested before AddPolygon, so that a seam or an edge without a curve leaves no empty polygon
    // in the mesh.
    if (edge->IsSeam() || edge->GetCurve() == nullptr) continue;
    edge->GetCurve()->CalculatePolygon(sag, *mesh.AddPolygon());
  }
  mesh.item = this;
  mesh.itemType = mit_Solid;
}

void MbSolid::AddYourGabaritTo(MbCube& box) {
  if (shell != nullptr) shell->AddYourGabaritTo(box);
}

void MbSolid::Refresh() {
  if (shell == nullptr) return;
  for (unsigned k = 0; k < shell->GetFacesCount(); ++k)
    if (MbSurface* s = shell->GetSurface(static_cast<int>(k))) s->Refresh();
}

void MbSolid::Scale(double sx, double sy, double sz) {
  if (creator != nullptr) creator->Scale(sx, sy, sz);
  if (OwnShellMoves()) shell->Scale(sx, sy, sz);
}

// Unlike AddYourGabaritTo, which extends the box it is given, this starts from an empty one;
// without a shell the box stays empty.
void MbSolid::CalculateGabarit(MbCube& box) {
  box.SetEmpty();
  AddYourGabaritTo(box);
}

// The volume is signed, so a shell turned inside out gives a negative one. The area comes from the
// same pass and is dropped.
double MbSolid::CalculateVolume(double sag) const {
  if (shell == nullptr) return 0.0;
  double area = 0.0, volume = 0.0;
  CalculateShellAreaVolume(*shell, sag, area, volume);
  return volume;
}

bool MbSolid::RebuildOuter() { return false; }

// Although const, this can change the step: one without a shell is given the solid's before it is
// returned.
MbCreator* MbSolid::GetCreator() const {
  if (creator != nullptr && creator->GetShell() == nullptr && shell != nullptr) creator->SetShell(shell);
  return creator;
}

// The new shell is counted before the old one is released. The step is told about null as well, so
// it is not left with a shell the solid has given up. Setting the shell already held returns early
// and does not touch the step.
void MbSolid::SetShell(MbFaceShell* s) {
  if (s == shell) return;
  if (s != nullptr) ++s->useCount;
  MbFaceShell* old = shell;
  shell = s;
  if (old != nullptr) old->Release();
  if (creator != nullptr) creator->SetShell(s);
}

// Lowers the count directly, because Release would delete a shell that has no other holder. The
// caller may therefore receive a shell with a count of 0 and has to take it over. The step is not
// told.
MbFaceShell* MbSolid::DetachShell() {
  MbFaceShell* s = shell;
  if (s != nullptr) --s->useCount;
  shell = nullptr;
  return s;
}

void MbSolid::DeleteCreator() {
  if (creator == nullptr) return;
  creator->DeleteShellThrough(true);
  MbCreator* old = creator;
  // Cleared before the release, so that the solid does not point at a step that may be going away.
  // The shell stays, held by the solid's own use.
  creator = nullptr;
  old->Release();
}

void MbSolid::DeleteHistoryShell() {
  if (creator != nullptr) creator->DeleteShellThrough(false);
}

// Runs the step again and wraps what it makes in solids. The return value is the verdict of
// CreateItems alone: result is written only when a step with a shell came back, and items can be
// added even when the answer is false. A caller should therefore set result to null beforehand.
bool MbSolid::BuildItems(MbSolid*& result, PArray<GeometricItem>& items) {
  if (creator == nullptr) return false;
  // Not owning, so the objects outlive this list and pass to items.
  PArray<GeometricItem> made(0, kItemsDelta, false);
  MbCreator* step = nullptr;
  const bool ok = creator->CreateItems(step, made);
  if (step != nullptr && step->GetShell() != nullptr) {
    // The new solid counts the shell before the step is told to drop its shells; in the other
    // order the shell could be deleted before the solid held it.
    result = new MbSolid(step->GetShell(), step);
    step->DeleteShellThrough(false);
  } else if (step != nullptr) {
    // A step without a shell makes no solid; one that nobody else holds would be lost.
    ++step->useCount;
    step->Release();
  }
  for (GeometricItem* item : made) {
    // An item that is itself a step becomes a solid around its shell; others, null included, are
    // passed on as they are.
    if (item != nullptr && item->IsACreator()) {
      auto* c = static_cast<MbCreator*>(item);
      items.Add(new MbSolid(c->GetShell(), c));
    } else {
      items.Add(item);
    }
  }
  return ok;
}

unsigned MbSolid::GetFacesCount() const { return shell != nullptr ? shell->GetFacesCount() : 0; }

void MbSolid::GetVerticesArray(PArray<MbVertex>& out) const {
  if (shell != nullptr) shell->GetVerticesArray(out);
}

void MbSolid::GetEdgesArray(PArray<MbCurveEdge>& out) const {
  if (shell != nullptr) shell->GetEdgesArray(out);
}

void MbSolid::GetVerticesAndEdges(PArray<MbVertex>& vertices, PArray<MbCurveEdge>& edges) const {
  if (shell != nullptr) shell->GetItemsArray(vertices, edges);
}

void MbSolid::GetFacesArray(PArray<MbFace>& out) const {
  if (shell != nullptr) shell->GetFacesArray(out);
}

void MbSolid::GetTopologicItem(PArray<TopologicItem>& items) const {
  if (shell != nullptr) shell->GetTopologicItem(items);
}

MbVertex* MbSolid::GetVertex(int index) const { return shell != nullptr ? shell->GetVertex(index) : nullptr; }

MbCurveEdge* MbSolid::GetEdge(int index) const { return shell != nullptr ? shell->GetEdge(index) : nullptr; }

MbFace* MbSolid::GetFace(int index) const { return shell != nullptr ? shell->GetFace(index) : nullptr; }

int MbSolid::GetVertexIndex(const MbVertex& vertex) const {
  return shell != nullptr ? shell->GetVertexIndex(vertex) : -1;
}

int MbSolid::GetEdgeIndex(const MbCurveEdge& edge) const {
  return shell != nullptr ? shell->GetEdgeIndex(edge) : -1;
}

// Looks for the face by address, so an equal face of a duplicated shell is not found.
int MbSolid::GetFaceIndex(const MbFace& face) const {
  if (shell == nullptr) return -1;
  for (unsigned k = 0; k < shell->GetFacesCount(); ++k)
    if (shell->GetFace(static_cast<int>(k)) == &face) return static_cast<int>(k);
  return -1;
}

int MbSolid::GetShellCount() const { return shell != nullptr ? shell->GetShellCount() : 1; }

bool MbSolid::FindFacesIndexByFaces(PArray<MbFace>& faces, SArray<int>& indexes) const {
  return shell != nullptr && shell->FindFacesIndexByFaces(faces, indexes);
}

bool MbSolid::FindFacesIndexByEdges(PArray<MbCurveEdge>& edges, SArray<MbEdgeFacesIndexes>& indexes) const {
  return shell != nullptr && shell->FindFacesIndexByEdges(edges, indexes);
}

void MbSolid::FindEdgesForVertex(const MbVertex& vertex, PArray<MbCurveEdge>& edges) const {
  if (shell != nullptr) shell->FindEdgesForVertex(vertex, edges);
}

void MbSolid::FindFacesForVertex(const MbVertex& vertex, PArray<MbFace>& faces) const {
  if (shell != nullptr) shell->FindFacesForVertex(vertex, faces);
}

bool MbSolid::FindEdgeNumbers(const MbCurveEdge& edge, int& face, int& loop, int& index) const {
  return shell != nullptr && shell->FindEdgeNumbers(edge, face, loop, index);
}

int MbSolid::PointClassification(const MbCartPoint3D& p) const { return detail::ClassifyPoint(shell, p); }

// The face index and the parameters go to the shell by reference, so a caller should not count on
// them coming back unchanged. Without a shell p is not written. DeriveU, DeriveV and Normal work
// the same way.
void MbSolid::PointOn(int& face, double& u, double& v, MbCartPoint3D& p) const {
  if (shell != nullptr) shell->PointOn(face, u, v, p);
}

void MbSolid::DeriveU(int& face, double& u, double& v, MbVector3D& d) const {
  if (shell != nullptr) shell->DeriveU(face, u, v, d);
}

void MbSolid::DeriveV(int& face, double& u, double& v, MbVector3D& d) const {
  if (shell != nullptr) shell->DeriveV(face, u, v, d);
}

void MbSolid::Normal(int& face, double& u, double& v, MbVector3D& n) const {
  if (shell != nullptr) shell->Normal(face, u, v, n);
}

void MbSolid::SetChanged(bool changed) {
  if (shell != nullptr) shell->SetChanged(changed);
}

void MbSolid::MakeRight() {
  if (shell != nullptr) shell->MakeRight();
}

MbVertex* MbSolid::FindNearestVertex(const MbCartPoint3D& p) const {
  if (shell == nullptr) return nullptr;
  // Four vertices per face is only a first reservation; the list grows if there are more.
  PArray<MbVertex> vertices(4 * shell->GetFacesCount(), kListDelta, false);
  shell->GetVerticesArray(vertices);
  MbVertex* nearest = nullptr;
  double best = 1e300;
  for (MbVertex* v : vertices) {
    const MbCartPoint3D& q = v->GetCartPoint();
    // The squared distance is enough for comparing: a vertex at (3, 4, 0) seen from the origin
    // gives 25, not 5. The strict test below keeps the first of equally near vertices, and a NaN
    // distance is not chosen.
    const double d = (p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) + (p.z - q.z) * (p.z - q.z);
    if (d < best) {
      best = d;
      nearest = v;
    }
  }
  return nearest;
}

// The returned curves are ignored; the calls are made for what they leave in the edges, which
// FlushSpaceCrv deletes again.
void MbSolid::ApprxSpaceCrv() const {
  if (shell == nullptr) return;
  PArray<MbCurveEdge> edges(0, kListDelta, false);
  shell->GetEdgesArray(edges);
  for (const MbCurveEdge* edge : edges) edge->GetSpaceCurve();
}

void MbSolid::FlushSpaceCrv() const {
  if (shell == nullptr) return;
  PArray<MbCurveEdge> edges(0, kListDelta, false);
  shell->GetEdgesArray(edges);
  for (const MbCurveEdge* edge : edges) edge->DelSpaceCurve();
}

// Reads the step first, then finds the shell in one of three ways: stored in the record, held by
// the step, or put together from a plain list of faces. The parts of the object are replaced only
// after the reading is done.
void MbSolid::Read(reader& in, MbSolid* obj) {
  GeometricItem::Read(in, obj);
  TapeBase* got = in.readObjectPointer();
  auto* c = in.As<MbCreator>(got);
  if (c == nullptr) in.Discard(got);
  if (c != nullptr) ++c->useCount;
  MbFaceShell* s = nullptr;
  if (in.Version() >= kShellVersion) {
    got = in.readObjectPointer();
    s = in.As<MbFaceShell>(got);
    if (s == nullptr) in.Discard(got);
    in >> obj->attributes;
  } else if (c != nullptr && c->GetShell() != nullptr) {
    s = c->GetShell();
  } else {
    int32_t count = 0;
    in >> count;
    // A negative count is treated as 0, which leaves the solid without a shell.
    if (count < 0) count = 0;
    if (count > 0 && in.Good() && in.CheckCount(static_cast<uint64_t>(count), kFaceBytes)) {
      // A count of 5000 reserves 1024 places, and the list grows only as faces really arrive. The
      // loop also ends when the stream fails, so the shell can have fewer faces than the count
      // says.
      PArray<MbFace> faces(std::min(static_cast<unsigned>(count), kReserveBound), 2, false);
      for (int32_t i = 0; i < count && in.Good(); ++i) {
        got = in.readObjectPointer();
        auto* face = in.As<MbFace>(got);
        // An entry that is not a face is left out, which moves the indices of later faces down by
        // one.
        if (face == nullptr)
          in.Discard(got);
        else
          faces.Add(face);
      }
      s = new MbFaceShell(faces);
      // The face list carries no closed flag, so it is set here instead of being read.
      s->SetClosed(true);
    }
  }
  // Whatever a reused object held goes; the new parts are counted before the old ones go.
  if (s != nullptr) ++s->useCount;
  MbFaceShell* oldShell = obj->shell;
  MbCreator* oldCreator = obj->creator;
  obj->shell = s;
  obj->creator = c;
  if (oldCreator != nullptr) oldCreator->Release();
  if (oldShell != nullptr) oldShell->Release();
  // Linked last, when both parts are in place, so the step refers to the shell the solid now
  // holds.
  if (s != nullptr && c != nullptr) c->SetShell(s);
}

// Writes step, shell and attributes in the order Read expects from kShellVersion on; the older
// face list is read but not written.
void MbSolid::Write(writer& out, const MbSolid* obj) {
  GeometricItem::Write(out, obj);
  if (obj->creator != nullptr) obj->creator->SetFlag(1);
  out.writeObjectPointer(obj->creator);
  if (obj->shell != nullptr) obj->shell->SetFlag(1);
  out.writeObjectPointer(obj->shell);
  out << obj->attributes;
}

TAPE_REGISTER(MbSolid);
