/*
 * Turns the kind, bounds and default of a column header into the texts and limits that the grids
 * and column dialogs work with. A minimum and maximum that are both 0 mean that no range is set;
 * HasRange and NarrowestKind both rest on that. Text becomes a number through ReadReal or
 * ReadWhole, which turn missing, infinite or oversized input into a usable value. RangeText both
 * reads and writes the header: it corrects the default on the way, so a caller that shows the
 * default must call RangeText first.
 */
#include "vrtattr/dialogs/detail/column_rules.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/winui/base/module.h"
#include "vrtattr/model/header.h"
#include "vrtattr/model/module.h"

namespace detail {
namespace {

// Ids 16154 and 16162 also serve as button captions in structure_grid_dialog.cpp, whose own table
// lacks them, so they must stay here.
const ModuleResources strings(ThisInstance(), {
                                                  {16096, "Целый"},
                                                  {16097, "Список целых"},
                                                  {16098, "Действительный"},
                                                  {16099, "Список действительных"},
                                                  {16100, "Строка"},
                                                  {16101, "Список строк"},
                                                  {16102, "Запись"},
                                                  {16154, "Показать запись"},
                                                  {16162, "Показать список"},
                                              });

// Both real bounds lie about a factor of ten below the largest finite float and double.
constexpr double kFloatBound = 3.4e37;
constexpr double kDoubleBound = 1.7e307;
constexpr double kLongBound = 2147483647.0;

bool HasRange(const StHeader& header) { return header.GetMin() != 0.0 || header.GetMax() != 0.0; }

std::string Printed(const char* format, double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

// A format with a single %ld works too: printf ignores surplus arguments, so such callers pass 0
// for `b`.
std::string PrintedLong(const char* format, int32_t a, int32_t b) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, static_cast<long>(a), static_cast<long>(b));
  return buffer;
}

} // namespace

const char* CTypeName(unsigned char kind) {
  switch (kind) {
  case colChar:
    return "char";
  case colUnsignedChar:
    return "unsigned char";
  case colInt:
    return "int";
  case colUnsignedInt:
    return "unsigned int";
  case colLong:
    return "long";
  case colFloat:
    return "float";
  case colDouble:
    return "double";
  case colString:
    return "string";
  default:
    return "record";
  }
}

// Just the two ends are compared, so a fraction such as 0.5 does not rule out a whole kind.
// Unsigned int stops at 2147483647, which keeps its bounds within what TruncateToLong can return.
bool KindHoldsRange(unsigned char kind, double min, double max) {
  switch (kind) {
  case colChar:
    return min >= -128.0 && max <= 127.0;
  case colUnsignedChar:
    return min >= 0.0 && max <= 255.0;
  case colInt:
  case colLong:
    return min >= -kLongBound && max <= kLongBound;
  case colUnsignedInt:
    return min >= 0.0 && max <= kLongBound;
  case colFloat:
    return min >= -kFloatBound && max <= kFloatBound;
  case colDouble:
    return true;
  default:
    return false;
  }
}

// [0, 0] stands for no range and is caught first, or the loop would answer colChar. [0, 200] fails
// colChar at 127 and gives colUnsignedChar; [-5, 40000] gives colInt; [0, 3e9] passes over both
// int kinds and gives colFloat. colLong is not tried, as it has the limits of colInt.
unsigned char NarrowestKind(double min, double max) {
  if (min == 0.0 && max == 0.0) return colInt;
  for (const unsigned char kind : {colChar, colUnsignedChar, colInt, colUnsignedInt, colFloat})
    if (KindHoldsRange(kind, min, max)) return kind;
  return colDouble;
}

// A wider kind is kept: colLong with [0, 10] stays colLong, while colChar with [0, 300] becomes
// colInt.
unsigned char FitKindToRange(unsigned char kind, double min, double max) {
  return KindHoldsRange(kind, min, max) ? kind : NarrowestKind(min, max);
}

// The limits are tested before the cast because converting a double outside the int32_t range is
// undefined behaviour.
int32_t TruncateToLong(double value) {
  if (std::isnan(value)) return 0;
  if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  if (value >= kLongBound) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(value);
}

// strtod also accepts "inf" and "nan" and returns infinity on overflow, so "1e999" ends as 0 here.
double ReadReal(const std::string& text) {
  const double value = std::strtod(text.c_str(), nullptr);
  return std::isfinite(value) ? value : 0.0;
}

// Text without digits reads as 0 and is then clamped like other numbers: with limits 1 and 4000 an
// empty text gives 1.
int64_t ReadWhole(const std::string& text, int64_t min, int64_t max) {
  const long long value = std::strtoll(text.c_str(), nullptr, 10);
  if (value < min) return min;
  if (value > max) return max;
  return value;
}

uint32_t KindTextId(const StHeader& header) {
  const bool list = header.HasValueList();
  switch (header.GetKind()) {
  case colChar:
  case colUnsignedChar:
  case colInt:
  case colUnsignedInt:
  case colLong:
    return list ? 16097 : 16096;
  case colFloat:
  case colDouble:
    return list ? 16099 : 16098;
  case colString:
    return list ? 16101 : 16100;
  case colRecord:
    return 16102;
  default:
    return 16096;
  }
}

std::string KindText(const StHeader& header) { return GetAtrModule()->LoadString(KindTextId(header)); }

std::string RangeText(StHeader& header, StructureGrid grid) {
  if (header.HasValueList()) return GetAtrModule()->LoadString(16162);
  const unsigned char kind = header.GetKind();
  if (kind >= colChar && kind <= colDouble) {
    if (header.GetDefault().empty()) header.SetDefault("0");
    double value = ReadReal(header.GetDefault());
    // With a range of 5 to 10 a default of 0 becomes 5, and so does 12.
    if (HasRange(header) && (value < header.GetMin() || value > header.GetMax())) value = header.GetMin();
    if (kind >= colFloat) {
      header.SetDefault(Printed("%.14e", value));
      char buffer[96];
      std::snprintf(buffer, sizeof buffer, "%g .. %g", header.GetMin(), header.GetMax());
      return buffer;
    }
    // A whole kind loses the fraction of its default here: "3.7" is stored as "3".
    header.SetDefault(PrintedLong("%ld", TruncateToLong(value), 0));
    return PrintedLong("%ld .. %ld", TruncateToLong(header.GetMin()), TruncateToLong(header.GetMax()));
  }
  if (kind == colString) {
    const size_t length = header.GetMaxLength();
    // Length 0 means no limit. With length 10 a default of 11 characters stays and one of 12 is
    // cut to 10.
    if (length != 0 && header.GetDefault().size() > length + 1)
      header.SetDefault(header.GetDefault().substr(0, length));
    return PrintedLong("%ld", static_cast<int32_t>(length), 0);
  }
  if (kind == colRecord && grid == StructureGrid::typeGrid) return GetAtrModule()->LoadString(16154);
  return std::string();
}

const char* EmptyDefaultFor(unsigned char kind) { return (kind & 0x08) != 0 ? " " : "0"; }

void FillEmptyDefault(StHeader& header) {
  if (header.GetDefault().empty()) header.SetDefault(EmptyDefaultFor(header.GetKind()));
}

// A range set in the header wins over the natural one: 1.5 to 9.9 gives 1 to 9. Without one, int
// and unsigned int get 16-bit ranges in the type grid and 32-bit ones in a record grid, where
// unsigned int ends at the largest int32_t.
void WholeCellRange(const StHeader& header, StructureGrid grid, int32_t& min, int32_t& max) {
  if (HasRange(header)) {
    min = TruncateToLong(header.GetMin());
    max = TruncateToLong(header.GetMax());
    return;
  }
  const bool record = grid == StructureGrid::recordGrid;
  switch (header.GetKind()) {
  case colChar:
    min = -128, max = 127;
    return;
  case colUnsignedChar:
    min = 0, max = 255;
    return;
  case colInt:
    min = record ? std::numeric_limits<int32_t>::min() : -32768;
    max = record ? std::numeric_limits<int32_t>::max() : 32767;
    return;
  case colUnsignedInt:
    min = 0, max = record ? std::numeric_limits<int32_t>::max() : 65535;
    return;
  default:
    min = std::numeric_limits<int32_t>::min(), max = std::numeric_limits<int32_t>::max();
    return;
  }
}

void RealCellRange(const StHeader& header, double& min, double& max) {
  if (HasRange(header)) {
    min = header.GetMin();
    max = header.GetMax();
    return;
  }
  // Kinds other than colFloat all take the double bound, so the caller must sort out whole and
  // text kinds first, as MakeEdit does.
  const double bound = header.GetKind() == colFloat ? kFloatBound : kDoubleBound;
  min = -bound;
  max = bound;
}

} // namespace detail
