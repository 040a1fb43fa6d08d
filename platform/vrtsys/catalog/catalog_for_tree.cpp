/*
 * Passes construction straight to Catalog; the tree window's flag is left unnamed and unread.
 */
#include "platform/vrtsys/catalog/catalog_for_tree.h"

CatalogForTree::CatalogForTree(const char* path, unsigned short mode, const EntryName& name, bool)
    : Catalog(path, mode, name) {}

CatalogForTree::CatalogForTree(const EntryName& name) : Catalog(name) {}

CatalogForTree::~CatalogForTree() = default;
