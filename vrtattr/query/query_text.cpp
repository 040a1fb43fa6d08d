/*
 * Turns conditions and queries into display text. RelationTextId maps a relation code to a string
 * id, ConditionText loads that string and appends the value, and QueryText joins the parts with
 * the AND or OR string.
 */
#include "vrtattr/query/query_text.h"

#include "platform/codepage/text_format.h"
#include "platform/winui/base/module.h"
#include "vrtattr/model/module.h"

namespace {

const ModuleResources strings(ThisInstance(), {
                                                  {idsRelEqual, "Равно"},
                                                  {idsRelNotEqual, "Не равно"},
                                                  {idsRelGreater, "Больше"},
                                                  {idsRelLess, "Меньше"},
                                                  {idsRelGreaterOrEqual, "Больше или равно"},
                                                  {idsRelLessOrEqual, "Меньше или равно"},
                                                  {idsQueryAnd, "  И  "},
                                                  {idsQueryOr, " ИЛИ "},
                                              });

} // namespace

uint32_t RelationTextId(int32_t relation) {
  if (relation < relEqual || relation > relLessOrEqual) return 0;
  // The ids lie two apart in the order of the relation codes: relation 3 gives 16174 + 6 = 16180.
  // Reordering either side breaks the mapping.
  return idsRelEqual + 2 * static_cast<uint32_t>(relation);
}

std::string ConditionText(const AtStCondition& condition) {
  const uint32_t id = RelationTextId(condition.relation);
  std::string text = id != 0 ? GetAtrModule()->LoadString(id) : std::string();
  return text + "  " + FormatText("%g", {condition.value});
}

std::string QueryText(const AtAttrQuery& query) {
  const std::string joiner = GetAtrModule()->LoadString(query.isAnd != 0 ? idsQueryAnd : idsQueryOr);
  std::string text;
  // A flag rather than a test for empty text: an empty first substring is still a part, and the
  // second one needs its joiner.
  bool first = true;
  auto append = [&](const std::string& part) {
    if (!first) text += joiner;
    text += part;
    first = false;
  };
  if (query.kind == queryInteger || query.kind == queryReal) {
    for (const AtStCondition* c : query.conditions)
      if (c != nullptr) append(ConditionText(*c));
  } else if (query.kind == querySubstring) {
    for (const std::string* s : query.substrings)
      if (s != nullptr) append(*s);
  }
  return text;
}
