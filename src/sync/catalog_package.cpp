#include "sync/catalog_package.hpp"

#include <fmt/format.h>

#include <array>
#include <string>
#include <vector>

#include "db/try.hpp"
#include "platform/text.hpp"

namespace pelvaro::sync {
namespace {

constexpr std::array<std::string_view, 9> kTemplateColumns{
    "id", "model_code", "name", "brand", "season", "base_price", "tax_rate", "attributes", "created_at"};
constexpr std::array<std::string_view, 8> kVariantColumns{
    "id", "template_id", "sku", "attribute_values", "cost_price", "price_override", "stock_quantity", "created_at"};
constexpr std::array<std::string_view, 3> kBarcodeColumns{"barcode", "variant_id", "created_at"};

constexpr std::array<CatalogPackageTable, 3> kTables{{
    {"product_templates", kTemplateColumns},
    {"product_variants", kVariantColumns},
    {"barcodes", kBarcodeColumns},
}};

// The three tables as the program's own schema has them.
constexpr std::string_view kSchema = R"sql(
CREATE TABLE IF NOT EXISTS product_templates (
    id TEXT PRIMARY KEY,
    model_code TEXT NOT NULL UNIQUE,
    name TEXT NOT NULL,
    brand TEXT,
    season TEXT,
    base_price INTEGER NOT NULL,
    tax_rate INTEGER NOT NULL,
    attributes TEXT NOT NULL,
    created_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS product_variants (
    id TEXT PRIMARY KEY,
    template_id TEXT NOT NULL REFERENCES product_templates (id) ON DELETE CASCADE,
    sku TEXT NOT NULL UNIQUE,
    attribute_values TEXT NOT NULL,
    cost_price INTEGER NOT NULL DEFAULT 0,
    price_override INTEGER,
    stock_quantity INTEGER NOT NULL DEFAULT 0,
    created_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS barcodes (
    barcode TEXT PRIMARY KEY NOT NULL,
    variant_id TEXT NOT NULL,
    created_at INTEGER NOT NULL
);
)sql";

// Fixed statements on the attached schema.
constexpr std::string_view kSchemaObjects = "SELECT type, name, tbl_name, sql FROM temp_snapshot.sqlite_schema;";
constexpr std::string_view kTableColumns = "SELECT name, hidden FROM pragma_table_xinfo(?1, 'temp_snapshot');";
constexpr std::string_view kQuickCheck = "PRAGMA temp_snapshot.quick_check(1);";

// SQLite's own tables that any file may carry (AUTOINCREMENT, ANALYZE).
constexpr std::array<std::string_view, 5> kSqliteTables{"sqlite_sequence", "sqlite_stat1", "sqlite_stat2",
                                                        "sqlite_stat3", "sqlite_stat4"};

bool starts_with_words(std::string_view sql, std::string_view words) {
  return platform::ascii_lower(sql.substr(0, words.size())) == words;
}

const CatalogPackageTable* expected_table(std::string_view name) {
  const std::string lower = platform::ascii_lower(name);
  for (const auto& t : kTables) {
    if (t.name == lower) return &t;
  }
  return nullptr;
}

bool is_sqlite_table(std::string_view name) {
  const std::string lower = platform::ascii_lower(name);
  for (auto n : kSqliteTables) {
    if (n == lower) return true;
  }
  return false;
}

db::DbError not_expected(std::string detail) {
  return db::DbError::validation("Katalog paketi beklenen biçimde değil: " + std::move(detail));
}

[[nodiscard]] db::DbResult<void> check_columns(db::Connection& conn, const CatalogPackageTable& table) {
  auto stmt = TRY(conn.prepare(kTableColumns));
  TRY_VOID(stmt.bind_all(table.name));
  std::size_t i = 0;
  bool same = true;
  while (TRY(stmt.step())) {
    const bool fits = i < table.columns.size() && platform::ascii_lower(stmt.get_text(0)) == table.columns[i] &&
                      stmt.get_int64(1) == 0;
    same = same && fits;
    ++i;
  }
  if (!same || i != table.columns.size()) {
    return std::unexpected(not_expected(fmt::format("'{}' tablosunun sütunları beklenenden farklı", table.name)));
  }
  return {};
}

}  // namespace

std::span<const CatalogPackageTable> catalog_package_tables() { return kTables; }

std::string_view catalog_package_schema() { return kSchema; }

db::DbResult<void> check_attached_catalog_package(db::Connection& conn, PackageCheck package_check) {
  std::array<bool, kTables.size()> found{};
  {
    auto objects = TRY(conn.prepare(kSchemaObjects));
    while (TRY(objects.step())) {
      const std::string type = objects.get_text(0);
      const std::string name = objects.get_text(1);
      const std::string owner = objects.get_text(2);
      const std::string sql = objects.get_text(3);
      if (type == "view") return std::unexpected(not_expected(fmt::format("'{}' görünümü (view) var", name)));
      if (type == "trigger") return std::unexpected(not_expected(fmt::format("'{}' tetikleyicisi (trigger) var", name)));
      if (type == "index") {
        // An index of one of the tables: its own key (no text) or CREATE [UNIQUE] INDEX.
        const bool plain = objects.is_null(3) || starts_with_words(sql, "create index") ||
                           starts_with_words(sql, "create unique index");
        if (!plain || !expected_table(owner)) {
          return std::unexpected(not_expected(fmt::format("beklenmeyen dizin '{}'", name)));
        }
        continue;
      }
      if (type != "table") return std::unexpected(not_expected(fmt::format("beklenmeyen şema nesnesi '{}'", name)));
      // The text is what SQLite builds the table from: a virtual table, or
      // any other statement filed as a table, is not a plain table.
      if (!starts_with_words(sql, "create table")) {
        return std::unexpected(not_expected(fmt::format("'{}' düz bir tablo değil", name)));
      }
      if (is_sqlite_table(name)) continue;
      const CatalogPackageTable* table = expected_table(name);
      if (!table) return std::unexpected(not_expected(fmt::format("beklenmeyen tablo '{}'", name)));
      found[static_cast<std::size_t>(table - kTables.data())] = true;
    }
  }
  for (std::size_t i = 0; i < kTables.size(); ++i) {
    if (!found[i]) return std::unexpected(not_expected(fmt::format("'{}' tablosu yok", kTables[i].name)));
    TRY_VOID(check_columns(conn, kTables[i]));
  }
  if (package_check == PackageCheck::ShapeOnly) return {};
  auto check = TRY(conn.prepare(kQuickCheck));
  if (!TRY(check.step())) return std::unexpected(db::DbError::validation("Katalog paketi bozuk: denetim sonuç vermedi"));
  const std::string verdict = check.get_text(0);
  if (verdict != "ok") return std::unexpected(db::DbError::validation("Katalog paketi bozuk: " + verdict));
  return {};
}

}  // namespace pelvaro::sync
