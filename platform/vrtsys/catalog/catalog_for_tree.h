// A catalog that a catalog tree window can show: a catalog file or a catalog in memory
// (platform/vw3doc/catalog/catalog.h), from which the type libraries derive.
#pragma once

#include "platform/vw3doc/catalog/catalog.h"

class CatalogForTree : public Catalog {
public:
  // The catalog file `path` opened with `mode` (1 read; 3 read and write, creating a missing file;
  // 35 read and write on a file created anew), `name` naming a catalog created here. `reserved`
  // belongs to the tree window and changes nothing here. A failure shows in the catalog's state,
  // as Catalog's.
  CatalogForTree(const char* path, unsigned short mode, const EntryName& name, bool reserved);
  // A catalog in memory named `name`.
  explicit CatalogForTree(const EntryName& name);
  // Closes the catalog (a changed writable file is written then).
  virtual ~CatalogForTree();
};
