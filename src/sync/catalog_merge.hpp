#pragma once
// Merging an unpacked catalog package into the local catalog. The file came
// from outside: it is attached (under a bound path) with the connection set
// to distrust its schema, checked against the package's shape, and merged in
// one transaction by in-place upserts, so a re-import never deletes a local
// row, nor anything that hangs on one (stock movements, sale lines). The
// attachment ends with the merge, whatever its outcome.
#include <cstdint>
#include <filesystem>

#include "db/connection.hpp"

namespace pelvaro::sync {

struct CatalogCounts {
  std::uint64_t templates = 0;
  std::uint64_t variants = 0;
  std::uint64_t barcodes = 0;
};

// The counts are the upserts' change counts: each equals the rows of the
// snapshot's table. A snapshot row meets a local row of the same id (barcode)
// and updates it; a variant keeps its local stock_quantity, which its stock
// movements account for. A model code or SKU that a local row of another id
// holds refuses the import (Validation, nothing changed), and so does a
// barcode the shop uses on a variant of another model.
// `checked`: the file passed check_catalog_package_file, so the merge only
// looks at its shape again and leaves the (slow) integrity check out.
[[nodiscard]] db::DbResult<CatalogCounts> merge_catalog_snapshot(db::Connection& conn, const std::filesystem::path& database,
                                                                bool checked = false);

// The whole package check (check_attached_catalog_package) on a connection
// of its own, so that it holds no writer: the file attached under the same
// distrust as for the merge, and detached again.
[[nodiscard]] db::DbResult<void> check_catalog_package_file(const std::filesystem::path& database);

}  // namespace pelvaro::sync
