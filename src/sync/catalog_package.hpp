#pragma once
// The catalog package's database: three plain tables with fixed columns.
// A package comes from outside (a download), so before anything of it is
// read its attached schema is checked against that shape.
#include <span>
#include <string_view>

#include "db/connection.hpp"

namespace pelvaro::sync {

// The schema name a package is attached under while it is merged.
inline constexpr std::string_view kSnapshotSchema = "temp_snapshot";

struct CatalogPackageTable {
  std::string_view name;
  std::span<const std::string_view> columns;  // in this order, no others
};

// product_templates, product_variants, barcodes: the order of the merge.
std::span<const CatalogPackageTable> catalog_package_tables();

// The statements that make the three tables in a new package database.
std::string_view catalog_package_schema();

// On a connection where a package is attached as temp_snapshot: the file
// holds the three tables as plain tables with exactly their columns (no
// hidden or generated ones), besides them only their indexes and SQLite's
// own tables, no view and no trigger, and it passes quick_check. Otherwise
// Validation "Katalog paketi beklenen biçimde değil: {}" or "Katalog paketi
// bozuk: {}"; a file SQLite cannot read at all keeps its Sqlite error.
// With PackageCheck::ShapeOnly the quick_check is left out (the file passed
// it already, on another connection).
enum class PackageCheck { Whole, ShapeOnly };
[[nodiscard]] db::DbResult<void> check_attached_catalog_package(db::Connection& conn,
                                                                PackageCheck check = PackageCheck::Whole);

}  // namespace pelvaro::sync
