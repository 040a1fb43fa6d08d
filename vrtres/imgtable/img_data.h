// The class table of the image table: each model class, by hash and variant, and its picture group.
#pragma once

#include <cstdint>

#include "core/containers/ssarray.h"

// One row: the pair (hash, variant), the first bitmap of its picture group and the index of the
// group's blue picture once loaded (0 not loaded yet, -1 no picture). Ordered by the pair, hash
// first, both as unsigned numbers; the group and index take no part in the order.
struct ImgData {
  uint16_t hash;
  uint16_t variant;
  int32_t group;
  int32_t index;

  bool operator<(const ImgData& other) const {
    return hash != other.hash ? hash < other.hash : variant < other.variant;
  }
  bool operator==(const ImgData& other) const { return hash == other.hash && variant == other.variant; }
};

using ImgDataTable = SSArray<ImgData>;

// A row of the class table as it is written: the class name, variant and picture group.
struct ImgClassRow {
  const char* name;
  uint16_t variant;
  int32_t group;
};

// The rows of the class table, in order of insertion. Internal to each file that uses it: a shared
// (unique) symbol would pin the library in memory by accident, not by its link flag.
constexpr ImgClassRow imgClassRows[] = {
    {"Detail3D", 0, 100},
    {"PartInstance", 0, 100},
    {"PartInstance", 1, 254},
    {"PartInstance", 2, 250},
    {"Assembly3D", 0, 236},
    {"AssemblyInstance", 0, 236},
    {"AssemblyInstance", 1, 254},
    {"AssemblyInstance", 2, 250},
    {"BaseCPlane", 0, 104},
    {"OffsetCPlane", 0, 104},
    {"CPlane3Vertices", 0, 104},
    {"CPlaneAngle", 0, 104},
    {"CPlaneParallel", 0, 104},
    {"CPlaneEdgePoint", 0, 104},
    {"CPlanePerpendicular", 0, 104},
    {"CPlaneNormalToSurface", 0, 104},
    {"CPlaneTangentToSurface", 0, 104},
    {"CPlaneLineToEdge", 0, 104},
    {"CPlaneLineToFlat", 0, 104},
    {"SpiralConic", 0, 258},
    {"SpiralCylindric", 0, 258},
    {"CPolygonalLine3D", 0, 228},
    {"CSpline3D", 0, 232},
    {"BaseCPlacement", 0, 216},
    {"CAxis2Vertices", 0, 108},
    {"CAxis2Planes", 0, 108},
    {"CAxisOperation", 0, 108},
    {"CAxisConeFace", 0, 108},
    {"CAxisEdge", 0, 108},
    {"Sketch", 0, 112},
    {"LocationSketch", 0, 112},
    {"BaseExtrusion", 0, 116},
    {"BaseRevolve", 0, 120},
    {"BaseEvolution", 0, 124},
    {"BaseLoft", 0, 128},
    {"BossExtrusion", 0, 136},
    {"BossRevolve", 0, 140},
    {"BossEvolution", 0, 144},
    {"BossLoft", 0, 128},
    {"CutExtrusion", 0, 152},
    {"CutRevolve", 0, 156},
    {"CutEvolution", 0, 160},
    {"CutLoft", 0, 164},
    {"FilletOperation", 0, 172},
    {"ChamferOperation", 0, 176},
    {"HoleOperFrg", 0, 168},
    {"RibOperation", 0, 180},
    {"DraftOperation", 0, 244},
    {"CutByPlaneOperation", 0, 184},
    {"CutBySketchOperation", 0, 188},
    {"ShellOperation", 0, 192},
    {"UnHistoriedOperation", 0, 196},
    {"MeshPattern", 0, 200},
    {"CircularPattern", 0, 220},
    {"CurvePattern3D", 0, 224},
    {"MirrorCopyOperation", 0, 204},
    {"MirrorCopyAllOperation", 0, 208},
    {"BilletOperation", 0, 132},
    {"MirrorDetailOperation", 0, 212},
    {"MtMateGroup", 0, 240},
    {"MtMateConstraint", 0, 240},
    {"SymbolicThread", 0, 250},
    {"DerivativeArrayComponent", 0, 266},
    {"CircularArrayComponent", 0, 274},
    {"MeshArrayComponent", 0, 278},
    {"CurveArrayComponent", 0, 282},
    {"SubElementArrayComp", 0, 270},
    {"MoldCavityOperation", 0, 262},
    {"SplitLineOperation", 0, 294},
    {"MdSystemSheetView", 0, 286},
    {"MdUserSheetView", 0, 286},
    {"ImportedSurface", 0, 290},
    {"UnionComponentsOperation", 0, 298},
};

constexpr unsigned imgClassRowCount = sizeof(imgClassRows) / sizeof(imgClassRows[0]);
static_assert(imgClassRowCount == 73, "the class table has 73 rows");
