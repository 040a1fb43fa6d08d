// A persistent class that lives in a library of its own, registered by a static object at load.
#include "platform/vw3doc/tape.h"

namespace {

class PluginItem : public TapeBase {
public:
  PluginItem() : value(0) {}
  explicit PluginItem(TapeInit) : value(0) {}
  static void Read(reader& r, PluginItem* p) { r >> p->value; }
  static void Write(writer& w, const PluginItem* p) { w << p->value; }
  int32_t value;
};

} // namespace

TAPE_REGISTER(PluginItem);

// Lets the test make an object of the class without seeing its declaration.
extern "C" TapeBase* vw3doc_plugin_make(int32_t value) {
  PluginItem* p = new PluginItem;
  p->value = value;
  return p;
}

extern "C" int32_t vw3doc_plugin_value(const TapeBase* obj) {
  const PluginItem* p = dynamic_cast<const PluginItem*>(obj);
  return p ? p->value : -1;
}
