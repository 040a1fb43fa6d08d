// A host of the installed libraries, built by examples/installed/check against the installed
// package alone (with CMake's find_package, and with pkg-config). It reads stored.tape, which the
// libraries wrote through a writer over a file: a sphere surface of centre (1, 2, 3) and radius 5,
// then an attribute value of the type "Материал" (number 100002) whose one row holds
// "Сталь 45 ГОСТ 1050".
//
// It links the surface library but calls nothing in it: the sphere is made by the reader through
// the class the surface library registers when it loads, and answered through the interface every
// geometric object has. So the surface library is in the process only if the way the package links
// it keeps it there.
//
//   installed_host <stored.tape>
//
// Exit status 0 when both objects came back as stored, 1 otherwise.
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/codepage/codepage.h"
#include "platform/vw2math/base/mb_math.h"
#include "platform/vw3doc/tape.h"
#include "vrtattr/model/obj_attribute.h"
#include "vw3curve/base/cart_point3d.h"
#include "vw3curve/base/cube.h"
#include "vw3curve/base/geometric_item.h"

namespace {

// The sphere: a surface whose box is the cube around it and whose distance from a point is that
// point's distance from the centre less the radius.
bool CheckSurface(TapeBase* obj) {
  auto* item = dynamic_cast<GeometricItem*>(obj);
  if (item == nullptr || !item->IsASurface() || item->IsA() != gt_SphereSurface) {
    std::printf("no sphere surface read\n");
    return false;
  }
  const MbCartPoint3D centre(1, 2, 3);
  const double radius = 5;
  MbCube box;
  item->AddYourGabaritTo(box);
  double worst = std::fmax(box.pmin.DistanceToPoint(MbCartPoint3D(-4, -3, -2)),
                           box.pmax.DistanceToPoint(MbCartPoint3D(6, 7, 8)));
  const MbCartPoint3D points[] = {{1, 2, 3.5}, {4, 6, 3}, {1, 2, 13}, {-9, 2, 3}, {7, 8, 9}};
  for (const MbCartPoint3D& p : points)
    worst =
        std::fmax(worst, std::fabs(item->DistanceToPoint(p) - std::fabs(p.DistanceToPoint(centre) - radius)));
  std::printf("sphere surface read: box and distances %s (largest difference %g)\n",
              worst <= Math::LengthEps ? "as stored" : "DIFFERENT", worst);
  return worst <= Math::LengthEps;
}

// The attribute value: its type's name and number, one row, the text in it.
bool CheckAttribute(TapeBase* obj) {
  const auto* value = dynamic_cast<AtObjAttribute*>(obj);
  if (value == nullptr) {
    std::printf("no attribute value read\n");
    return false;
  }
  const auto* cell =
      value->GetTypeCol(1) == colString ? static_cast<const std::string*>(value->GetVal(1, 0)) : nullptr;
  const std::string type = Cp1251ToUtf8(value->GetTypeName()), text = cell ? Cp1251ToUtf8(*cell) : "";
  const bool same = type == "Материал" && value->GetTypeNumber() == 100002.0 && value->RowCount() == 1 &&
                    text == "Сталь 45 ГОСТ 1050";
  std::printf("attribute value read: type \"%s\" (%g), %d row(s), \"%s\": %s\n", type.c_str(),
              value->GetTypeNumber(), value->RowCount(), text.c_str(), same ? "as stored" : "DIFFERENT");
  return same;
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::printf("usage: installed_host <stored.tape>\n");
    return 1;
  }
  TapeFileSource source(argv[1]);
  if (!source.IsOpen()) {
    std::printf("cannot open %s\n", argv[1]);
    return 1;
  }
  reader in(source);
  TapeBase* surface = in.readObjectPointer();
  TapeBase* attribute = in.readObjectPointer();
  bool ok = in.Good();
  if (!ok)
    std::printf("reading %s failed (error word 0x%08x)%s\n", argv[1], unsigned(in.ErrorWord()),
                in.ErrorWord() & tapeUnknownClass ? ": a class is unknown, its library is not loaded" : "");
  ok = CheckSurface(surface) && ok;
  ok = CheckAttribute(attribute) && ok;
  // The host keeps neither.
  in.Discard(surface);
  in.Discard(attribute);
  return ok ? 0 : 1;
}
