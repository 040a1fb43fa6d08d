/*
 * Gives a construction step its common base: it holds one shell by use count, keeps a name maker
 * beside it, and answers moves, measures and topology queries by forwarding them to that shell.
 * The shell may be absent at any time, so each forwarder tests for null and then does nothing or
 * returns a neutral value. BuildShell copies the held shell, or falls back on CreateShell when
 * there is none. Read and Write keep the shell and then the name maker, in that order, and Read
 * also accepts the older list of faces.
 */
#include "vw3topo/topology/creator.h"

#include <algorithm>

#include "vw3curve/base/cube.h"
#include "vw3surf/surface/surface.h"
#include "vw3topo/topology/detail/classify_point.h"
#include "vw3topo/topology/shell_area_volume.h"

namespace {

// The document version from which a step stores its shell instead of a list of faces.
constexpr int32_t kShellVersion = 0x05900017;
// Faces reserved before the first is read: a stored count may promise more than is there.
constexpr unsigned kReserveBound = 1024;
// The smallest stored face: a null pointer tag.
constexpr size_t kFaceBytes = 1;
// The name version a copy takes for 255.
constexpr unsigned char kAnyVersion = 255;

} // namespace

// Answers -1 both for no shell and for a shell with no faces, so the shell's own classification
// runs only when there is a face to measure against. The nearest point and normal it yields are
// dropped.
int detail::ClassifyPoint(const MbFaceShell* shell, const MbCartPoint3D& p) {
  if (shell == nullptr || shell->GetFacesCount() == 0) return -1;
  MbCartPoint3D nearest;
  MbVector3D normal;
  int result = 0;
  shell->PointClassification(p, 0.0, nearest, normal, result);
  return result;
}

// Adds its own use to the shell, so a solid and its step holding the same shell bring the count to
// 2.
MbCreator::MbCreator(const MbSNameMaker* maker, MbFaceShell* s)
    : GeometricItem(), shell(s), nameMaker(), storeShell(true) {
  if (shell != nullptr) ++shell->useCount;
  if (maker != nullptr) {
    // The cast picks the array base, so this assignment copies only that part; the main name, flag
    // and end face offset have to follow one by one.
    static_cast<SArray<unsigned int>&>(nameMaker) = *maker;
    nameMaker.SetMainName(maker->GetMainName());
    nameMaker.SetFlag(maker->GetFlag());
    nameMaker.SetEndFaceOffset(maker->GetEndFaceOffset());
  }
}

// The copy never shares the other step's shell: it gets a duplicate with a use of its own, or null
// when copyShell is false. storeShell restarts as true whatever the other step had.
MbCreator::MbCreator(const MbCreator& other, bool copyShell)
    : GeometricItem(other), shell(nullptr), nameMaker(other.nameMaker), storeShell(true) {
  if (nameMaker.GetVersion() == kAnyVersion) nameMaker.SetVersion(MbNameVersion::GetDefVersion());
  if (copyShell && other.shell != nullptr) {
    shell = other.shell->Duplicate(true, false);
    ++shell->useCount;
  }
}

MbCreator::MbCreator(TapeInit init) : GeometricItem(init), shell(nullptr), nameMaker(), storeShell(true) {}

MbCreator::~MbCreator() {
  if (shell != nullptr) shell->Release();
  shell = nullptr;
}

// False even for a step compared with itself.
bool MbCreator::IsSame(const GeometricItem&) const { return false; }

// The shell is changed in place, so every holder of it sees the move. A caller holding the same
// shell must not transform it again.
void MbCreator::Transform(const MbMatrix3D& matrix) {
  if (shell != nullptr) shell->Transform(matrix);
}

void MbCreator::Move(const MbVector3D& shift) {
  if (shell != nullptr) shell->Move(shift);
}

void MbCreator::Rotate(const MbAxis3D& axis, double angle) {
  if (shell != nullptr) shell->Rotate(axis, angle);
}

// Measures to the surfaces, not to the trimmed faces. For a unit box at the origin on unbounded
// planes, the point (0.5, 0.5, 3) gives 0.5 from a side plane, not 2 from the top. Without a shell
// the answer is 1e300.
double MbCreator::DistanceToPoint(const MbCartPoint3D& p) const {
  double best = 1e300;
  if (shell == nullptr) return best;
  for (unsigned k = 0; k < shell->GetFacesCount(); ++k)
    if (const MbSurface* s = shell->GetSurface(static_cast<int>(k)))
      best = std::min(best, s->DistanceToPoint(p));
  return best;
}

void MbCreator::CalculateMesh(double sag, MbMesh& mesh) {
  if (shell != nullptr) CalculateShellMesh(this, *shell, sag, mesh);
}

void MbCreator::AddYourGabaritTo(MbCube& box) {
  if (shell != nullptr) shell->AddYourGabaritTo(box);
}

void MbCreator::Refresh() {
  if (shell == nullptr) return;
  for (unsigned k = 0; k < shell->GetFacesCount(); ++k)
    if (MbSurface* s = shell->GetSurface(static_cast<int>(k))) s->Refresh();
}

void MbCreator::Scale(double sx, double sy, double sz) {
  if (shell != nullptr) shell->Scale(sx, sy, sz);
}

// Emptying first makes the result independent of what the box held; without a shell it stays
// empty.
void MbCreator::CalculateGabarit(MbCube& box) {
  box.SetEmpty();
  AddYourGabaritTo(box);
}

double MbCreator::CalculateVolume(double sag) const {
  if (shell == nullptr) return 0.0;
  double area = 0.0, volume = 0.0;
  CalculateShellAreaVolume(*shell, sag, area, volume);
  return volume;
}

// The result is not the held shell and carries no use from this step; a shell made by CreateShell
// is not kept here either.
MbFaceShell* MbCreator::BuildShell(bool sameSense, bool shareGeometry) {
  if (shell == nullptr) return CreateShell(sameSense);
  return shell->Duplicate(sameSense, shareGeometry);
}

// The new shell is counted and stored before the old one is released, since that Release may
// delete the old shell and the field must not point at it by then. Null is accepted and just lets
// the old shell go.
void MbCreator::SetShell(MbFaceShell* s) {
  if (s == shell) return;
  if (s != nullptr) ++s->useCount;
  MbFaceShell* old = shell;
  shell = s;
  if (old != nullptr) old->Release();
}

void MbCreator::DeleteShellThrough(bool really) {
  if (!really || shell == nullptr) return;
  MbFaceShell* old = shell;
  shell = nullptr;
  old->Release();
}

int MbCreator::GetShellCount() const { return shell != nullptr ? shell->GetShellCount() : 1; }

int MbCreator::PointClassification(const MbCartPoint3D& p) const { return detail::ClassifyPoint(shell, p); }

void MbCreator::MakeRight() {
  if (shell != nullptr) shell->MakeRight();
}

unsigned MbCreator::GetFacesCount() const { return shell != nullptr ? shell->GetFacesCount() : 0; }

void MbCreator::GetVerticesArray(PArray<MbVertex>& out) const {
  if (shell != nullptr) shell->GetVerticesArray(out);
}

void MbCreator::GetEdgesArray(PArray<MbCurveEdge>& out) const {
  if (shell != nullptr) shell->GetEdgesArray(out);
}

void MbCreator::GetFacesArray(PArray<MbFace>& out) const {
  if (shell != nullptr) shell->GetFacesArray(out);
}

void MbCreator::GetVerticesAndEdges(PArray<MbVertex>& vertices, PArray<MbCurveEdge>& edges) const {
  if (shell != nullptr) shell->GetItemsArray(vertices, edges);
}

MbVertex* MbCreator::GetVertex(int index) const {
  return shell != nullptr ? shell->GetVertex(index) : nullptr;
}

MbCurveEdge* MbCreator::GetEdge(int index) const {
  return shell != nullptr ? shell->GetEdge(index) : nullptr;
}

MbFace* MbCreator::GetFace(int index) const { return shell != nullptr ? shell->GetFace(index) : nullptr; }

int MbCreator::GetVertexIndex(const MbVertex& vertex) const {
  return shell != nullptr ? shell->GetVertexIndex(vertex) : -1;
}

int MbCreator::GetEdgeIndex(const MbCurveEdge& edge) const {
  return shell != nullptr ? shell->GetEdgeIndex(edge) : -1;
}

// Compares addresses, so an equal face of a duplicated shell is not found and gives -1.
int MbCreator::GetFaceIndex(const MbFace& face) const {
  if (shell == nullptr) return -1;
  for (unsigned k = 0; k < shell->GetFacesCount(); ++k)
    if (shell->GetFace(static_cast<int>(k)) == &face) return static_cast<int>(k);
  return -1;
}

bool MbCreator::FindFacesIndexByFaces(PArray<MbFace>& faces, SArray<int>& indexes) const {
  return shell != nullptr && shell->FindFacesIndexByFaces(faces, indexes);
}

bool MbCreator::FindFacesIndexByEdges(PArray<MbCurveEdge>& edges, SArray<MbEdgeFacesIndexes>& indexes) const {
  return shell != nullptr && shell->FindFacesIndexByEdges(edges, indexes);
}

void MbCreator::FindEdgesForVertex(const MbVertex& vertex, PArray<MbCurveEdge>& edges) const {
  if (shell != nullptr) shell->FindEdgesForVertex(vertex, edges);
}

void MbCreator::FindFacesForVertex(const MbVertex& vertex, PArray<MbFace>& faces) const {
  if (shell != nullptr) shell->FindFacesForVertex(vertex, faces);
}

bool MbCreator::FindEdgeNumbers(const MbCurveEdge& edge, int& face, int& loop, int& index) const {
  return shell != nullptr && shell->FindEdgeNumbers(edge, face, loop, index);
}

// Drops whatever shell the object held before reading, so a record that yields none leaves it
// null. The name maker follows the shell in both layouts and is read last.
void MbCreator::Read(reader& in, MbCreator* obj) {
  GeometricItem::Read(in, obj);
  obj->SetShell(nullptr);
  obj->storeShell = true;
  MbFaceShell* read = nullptr;
  if (in.Version() >= kShellVersion) {
    TapeBase* got = in.readObjectPointer();
    read = in.As<MbFaceShell>(got);
    if (read == nullptr) in.Discard(got);
  } else {
    int32_t count = 0;
    in >> count;
    // A negative count is taken as 0, and 0 makes no shell at all rather than an empty one.
    if (count < 0) count = 0;
    if (count > 0 && in.Good() && in.CheckCount(static_cast<uint64_t>(count), kFaceBytes)) {
      // The cap limits only the first reservation: a count of 5000 reserves 1024 and the list
      // grows as faces really arrive.
      PArray<MbFace> faces(std::min(static_cast<unsigned>(count), kReserveBound), 2, false);
      // Stops at the first stream failure, and an object that is not a face is discarded, so the
      // shell may hold fewer faces than the count promised.
      for (int32_t i = 0; i < count && in.Good(); ++i) {
        TapeBase* got = in.readObjectPointer();
        auto* face = in.As<MbFace>(got);
        if (face == nullptr)
          in.Discard(got);
        else
          faces.Add(face);
      }
      read = new MbFaceShell(faces);
      // The old list holds only a count and faces, with nothing about closedness, so it is set
      // here.
      read->SetClosed(true);
    }
  }
  if (read != nullptr) obj->SetShell(read);
  in >> obj->nameMaker;
}

// With storeShell false a null pointer takes the shell's place, which keeps the record's layout
// the same for Read.
void MbCreator::Write(writer& out, const MbCreator* obj) {
  GeometricItem::Write(out, obj);
  const MbFaceShell* stored = obj->storeShell ? obj->shell : nullptr;
  // Marks the shell itself, despite the const step, and does so before the shell is written.
  if (stored != nullptr) const_cast<MbFaceShell*>(stored)->SetFlag(1);
  out.writeObjectPointer(stored);
  out << obj->nameMaker;
}
