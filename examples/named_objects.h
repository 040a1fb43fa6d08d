#pragma once
// A file of named objects as the example host keeps its models: a count, then each object's name
// and the object through the object stream (shared ones written once).

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/vw3doc/tape.h"

namespace example {

// Writes the objects of items (item.*object) with their names to path; true when every byte is out.
template <class Item, class T>
bool WriteNamedObjects(const std::string& path, const std::vector<Item>& items, T* Item::*object) {
  TapeFileSink sink(path.c_str());
  bool ok = sink.IsOpen();
  {
    writer out(sink);
    out << uint32_t(items.size());
    for (const Item& item : items) {
      out << item.name;
      T* obj = item.*object;
      obj->SetFlag(obj->GetUseCount() > 1 ? 1 : 0);
      out.writeObjectPointer(obj);
    }
    ok = out.Flush() && out.Good() && ok;
  }
  return sink.Close() && ok;
}

// Reads what WriteNamedObjects wrote, handing each object of class T to add(items, name, object);
// an object of another class is discarded and said as "no <kind> read". True when all were read.
template <class T, class Item>
bool ReadNamedObjects(const std::string& path, std::vector<Item>& items, const char* kind,
                      void (*add)(std::vector<Item>&, const std::string&, T*)) {
  TapeFileSource source(path.c_str());
  reader in(source);
  uint32_t count = 0;
  in >> count;
  bool ok = in.CheckCount(count, 5);
  for (uint32_t i = 0; i < count && in.Good(); ++i) {
    std::string name;
    in >> name;
    TapeBase* obj = in.readObjectPointer();
    if (T* typed = dynamic_cast<T*>(obj)) {
      add(items, name, typed);
    } else {
      in.Discard(obj);
      std::printf("%s: no %s read\n", name.c_str(), kind);
      ok = false;
    }
  }
  if (!in.Good())
    std::printf("reading %s failed (error word 0x%08x)\n", path.c_str(), unsigned(in.ErrorWord()));
  return ok && in.Good() && items.size() == count;
}

} // namespace example
