// The rules the structure grids and the column dialogs share: kind texts, range texts and the
// correction of defaults, the ranges each kind holds, the narrowing of a kind to a range and the
// ranges of a default-value cell.
#pragma once

#include <cstdint>
#include <string>

class StHeader;

namespace detail {

// Which grid shows the header: the type-structure grid or a record's field grid. They differ in a
// record row's range text and in the natural whole ranges of int and unsigned int.
enum class StructureGrid : uint8_t { typeGrid, recordGrid };

// The C type that matches a column kind ("char" .. "string"; "record" for any other kind).
const char* CTypeName(unsigned char kind);

// True when `kind` (1 to 7) holds [min, max]; kind 7 holds every range, others none.
bool KindHoldsRange(unsigned char kind, double min, double max);
// The narrowest kind for [min, max]: 3 for [0, 0], then 1, 2, 3, 4, 6 in that order, else 7.
unsigned char NarrowestKind(double min, double max);
// `kind` when it holds [min, max], else NarrowestKind.
unsigned char FitKindToRange(unsigned char kind, double min, double max);

// `value` truncated towards zero and saturated to the signed 32-bit range (0 for a value that is
// not a number).
int32_t TruncateToLong(double value);
// The text's leading number as strtod reads it; 0 for no number or a value that is not finite.
double ReadReal(const std::string& text);
// The text's leading whole number as strtol reads it, saturated to [min, max].
int64_t ReadWhole(const std::string& text, int64_t min, int64_t max);

// The string id of a header's kind text (a list's own text for kinds 1 to 8).
uint32_t KindTextId(const StHeader& header);
// The text of a header's kind, code-page text of the library module.
std::string KindText(const StHeader& header);

// The range text of `header` (code-page text), correcting its default as it goes: a list shows
// "Показать список"; numbers get "0" for an empty default, a default outside a set range becomes
// the minimum and is rewritten ("%.14e" for reals, "%ld" truncated for whole numbers) and the
// range is "%g .. %g" or "%ld .. %ld"; a text shows its length ("%d") and a default more than one
// character longer is cut to it; a record shows "Показать запись" in the type grid and nothing in
// a record grid; any other kind nothing.
std::string RangeText(StHeader& header, StructureGrid grid);

// The default a header of `kind` takes when it is empty or its kind changed: " " for text and record
// kinds (bit 3 set), "0" otherwise.
const char* EmptyDefaultFor(unsigned char kind);
// Replaces an empty default by EmptyDefaultFor its kind.
void FillEmptyDefault(StHeader& header);

// The whole range of a default-value cell of kinds 1 to 5: the header's truncated range when it has
// one, else the kind's natural range in `grid`.
void WholeCellRange(const StHeader& header, StructureGrid grid, int32_t& min, int32_t& max);
// The real range of a default-value cell of kinds 6 and 7: the header's range when it has one, else
// -3.4e37..3.4e37 (6) or -1.7e307..1.7e307 (7).
void RealCellRange(const StHeader& header, double& min, double& max);

} // namespace detail
