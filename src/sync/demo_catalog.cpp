#include "sync/demo_catalog.hpp"

#include <fmt/format.h>

#include "db/connection.hpp"
#include "db/transaction.hpp"
#include "db/try.hpp"
#include "platform/temp_dir.hpp"
#include "sync/bootstrap.hpp"
#include "sync/catalog_package.hpp"

namespace pelvaro::sync {
namespace {

constexpr std::string_view kInsertTemplate =
    "INSERT INTO product_templates (id, model_code, name, brand, season, base_price, tax_rate, attributes, "
    "created_at) VALUES (?1, ?2, ?3, 'Pelvaro Global', '2026', 55000, 1000, '[\"Renk\",\"Beden\"]', unixepoch());";
constexpr std::string_view kInsertVariant =
    "INSERT INTO product_variants (id, template_id, sku, attribute_values, cost_price, price_override, "
    "stock_quantity, created_at) VALUES (?1, ?2, ?3, '{\"Renk\":\"Siyah\",\"Beden\":\"M\"}', 22000, NULL, 60, "
    "unixepoch());";
constexpr std::string_view kInsertBarcode =
    "INSERT INTO barcodes (barcode, variant_id, created_at) VALUES (?1, ?2, unixepoch());";

// The step's SQLite text alone.
template <class... Args>
[[nodiscard]] std::expected<void, std::string> insert(db::Connection& conn, std::string_view sql, const Args&... args) {
  auto stmt = conn.prepare_cached(sql);
  if (!stmt) return std::unexpected(stmt.error().message);
  if (auto b = stmt->bind_all(args...); !b) return std::unexpected(b.error().message);
  if (auto r = stmt->run(); !r) return std::unexpected(r.error().message);
  return {};
}

[[nodiscard]] std::expected<void, std::string> insert_demo_rows(db::Connection& conn) {
  auto tx = db::Transaction::begin(conn);
  if (!tx) return std::unexpected(tx.error().message);
  for (int i = 1; i <= kDemoModels; ++i) {
    const std::string template_id = fmt::format("tmpl-snap-demo-{:04}", i);
    TRY_VOID(insert(conn, kInsertTemplate, template_id, fmt::format("MDL-DEMO-{:04}", i),
                    fmt::format("Pelvaro Premium Tekstil #{:04}", i)));
    for (int j = 1; j <= kDemoVariantsPerModel; ++j) {
      const std::string variant_id = fmt::format("var-demo-{:04}-{:02}", i, j);
      TRY_VOID(insert(conn, kInsertVariant, variant_id, template_id, fmt::format("DEMO-SKU-{:04}-{:02}", i, j)));
      TRY_VOID(insert(conn, kInsertBarcode, fmt::format("869{:04}{:06}", i, j), variant_id));
    }
  }
  if (auto c = db::commit_transaction(*tx); !c) return std::unexpected(c.error().message);
  return {};
}

}  // namespace

std::expected<void, std::string> build_demo_catalog_database(const std::filesystem::path& database) {
  auto conn = db::Connection::open(database.string());
  if (!conn) return std::unexpected(conn.error().message);
  // The package holds the catalog's three tables and nothing else: that is
  // the shape every package must have.
  if (auto made = conn->exec(catalog_package_schema()); !made) return std::unexpected(made.error().message);
  return insert_demo_rows(*conn);
  // The connection closes here, before the file is packed.
}

std::expected<CatalogImportResult, std::string> bootstrap_demo_snapshot(platform::AppHandle& app, const db::DbState& db) {
  auto dir = TRY(platform::PrivateTempDir::create("pelvaro-demo-"));
  const auto database = dir.file("demo_catalog.sqlite");
  const auto package = dir.file("demo_catalog.sqlite.zst");

  TRY_VOID(build_demo_catalog_database(database));
  if (auto packed = compress_catalog_package(database, package); !packed) {
    return std::unexpected(packed.error().display());
  }

  platform::AppHandle* handle = &app;
  // Unpacked here; only the merge (demo_catalog_import_job) runs on the writer.
  auto prepared = prepare_catalog_package(std::nullopt, package, handle);
  if (!prepared) return std::unexpected(prepared.error().display());
  auto imported = db.write([handle, &prepared](db::Connection& conn) -> db::DbResult<CatalogImportResult> {
    return merge_prepared_catalog(*prepared, handle, conn);
  });
  if (!imported) return std::unexpected(imported.error().display());
  return std::move(*imported);
}

}  // namespace pelvaro::sync
