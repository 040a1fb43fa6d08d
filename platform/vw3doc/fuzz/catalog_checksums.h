// The catalog fuzz targets' repair of changed catalog bytes.
#pragma once

#include <cstddef>
#include <cstdint>

// Puts right checksums (header, table, entries) and the data length into catalog bytes, so that
// changed bytes reach the table and entry readers rather than stop at the checks. Returns size.
size_t RepairCatalogChecksums(uint8_t* data, size_t size);
