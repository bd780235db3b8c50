#include "sync/catalog_merge.hpp"

#include <fmt/format.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "db/transaction.hpp"
#include "db/try.hpp"
#include "db/untrusted_schema.hpp"
#include "platform/text.hpp"
#include "sync/catalog_package.hpp"

namespace pelvaro::sync {
namespace {

constexpr std::string_view kAttach = "ATTACH DATABASE ?1 AS temp_snapshot;";
constexpr std::string_view kDetach = "DETACH DATABASE temp_snapshot;";

// Upserts on the primary key. No row is replaced (a REPLACE would delete the
// old row first, and with it, through the foreign keys, the rows that refer
// to it); every other unique key that clashes fails the statement.
constexpr std::string_view kUpsertTemplates =
    "INSERT INTO main.product_templates (id, model_code, name, brand, season, base_price, tax_rate, attributes, "
    "created_at) "
    "SELECT id, model_code, name, brand, season, base_price, tax_rate, attributes, created_at "
    "FROM temp_snapshot.product_templates WHERE true "
    "ON CONFLICT (id) DO UPDATE SET model_code = excluded.model_code, name = excluded.name, brand = excluded.brand, "
    "season = excluded.season, base_price = excluded.base_price, tax_rate = excluded.tax_rate, "
    "attributes = excluded.attributes, created_at = excluded.created_at;";
// stock_quantity is written for a new variant only.
constexpr std::string_view kUpsertVariants =
    "INSERT INTO main.product_variants (id, template_id, sku, attribute_values, cost_price, price_override, "
    "stock_quantity, created_at) "
    "SELECT id, template_id, sku, attribute_values, cost_price, price_override, stock_quantity, created_at "
    "FROM temp_snapshot.product_variants WHERE true "
    "ON CONFLICT (id) DO UPDATE SET template_id = excluded.template_id, sku = excluded.sku, "
    "attribute_values = excluded.attribute_values, cost_price = excluded.cost_price, "
    "price_override = excluded.price_override, created_at = excluded.created_at;";
constexpr std::string_view kUpsertBarcodes =
    "INSERT INTO main.barcodes (barcode, variant_id, created_at) "
    "SELECT barcode, variant_id, created_at FROM temp_snapshot.barcodes WHERE true "
    "ON CONFLICT (barcode) DO UPDATE SET variant_id = excluded.variant_id, created_at = excluded.created_at;";

// After a failed upsert (rolled back): the code that clashed, with a local
// row of another id, or with another row of the snapshot itself.
constexpr std::string_view kLocalModelCodeClash =
    "SELECT s.model_code FROM temp_snapshot.product_templates s "
    "JOIN main.product_templates m ON m.model_code = s.model_code WHERE m.id <> s.id LIMIT 1;";
constexpr std::string_view kSnapshotModelCodeClash =
    "SELECT model_code FROM temp_snapshot.product_templates GROUP BY model_code HAVING COUNT(DISTINCT id) > 1 "
    "LIMIT 1;";
constexpr std::string_view kLocalSkuClash =
    "SELECT s.sku FROM temp_snapshot.product_variants s "
    "JOIN main.product_variants m ON m.sku = s.sku WHERE m.id <> s.id LIMIT 1;";
constexpr std::string_view kSnapshotSkuClash =
    "SELECT sku FROM temp_snapshot.product_variants GROUP BY sku HAVING COUNT(DISTINCT id) > 1 LIMIT 1;";

// A barcode the shop already sells under another product (model): the
// snapshot's row would re-point it, and the next scan would sell the
// catalog's product at its price. Moving a code between variants of one
// model is a correction and goes through.
constexpr std::string_view kLocalBarcodeClash =
    "SELECT s.barcode FROM temp_snapshot.barcodes s "
    "JOIN main.barcodes m ON m.barcode = s.barcode "
    "JOIN main.product_variants mv ON mv.id = m.variant_id "
    "LEFT JOIN temp_snapshot.product_variants sv ON sv.id = s.variant_id "
    "WHERE m.variant_id IS NOT s.variant_id AND mv.template_id IS NOT COALESCE(sv.template_id, "
    "(SELECT v.template_id FROM main.product_variants v WHERE v.id = s.variant_id)) LIMIT 1;";
constexpr std::string_view kBarcodeClashText =
    "Katalog paketindeki '{}' barkodu bu mağazada başka bir üründe kullanılıyor; katalog değiştirilmedi.";

struct ClashTexts {
  std::string_view local_query;
  std::string_view snapshot_query;
  std::string_view local_text;     // {} the code
  std::string_view snapshot_text;  // {} the code
};

constexpr ClashTexts kModelCodeClash{
    kLocalModelCodeClash, kSnapshotModelCodeClash,
    "Katalog paketindeki '{}' model kodu bu mağazada başka bir modelde kullanılıyor; katalog değiştirilmedi.",
    "Katalog paketinde '{}' model kodu birden çok modelde geçiyor; katalog değiştirilmedi."};
constexpr ClashTexts kSkuClash{
    kLocalSkuClash, kSnapshotSkuClash,
    "Katalog paketindeki '{}' SKU kodu bu mağazada başka bir varyantta kullanılıyor; katalog değiştirilmedi.",
    "Katalog paketinde '{}' SKU kodu birden çok varyantta geçiyor; katalog değiştirilmedi."};

// DETACH when the merge ends; a failing DETACH changes nothing.
class Attachment {
 public:
  explicit Attachment(db::Connection& conn) : conn_(&conn) {}
  Attachment(const Attachment&) = delete;
  Attachment& operator=(const Attachment&) = delete;
  ~Attachment() { (void)conn_->exec(kDetach); }

 private:
  db::Connection* conn_;
};

[[nodiscard]] db::DbResult<std::uint64_t> upsert(db::Connection& conn, std::string_view sql) {
  auto stmt = TRY(conn.prepare(sql));
  TRY_VOID(stmt.run());
  return static_cast<std::uint64_t>(conn.changes());
}

[[nodiscard]] db::DbResult<std::optional<std::string>> first_code(db::Connection& conn, std::string_view sql) {
  auto stmt = TRY(conn.prepare(sql));
  if (!TRY(stmt.step())) return std::nullopt;
  return stmt.get_text(0);
}

// A unique-key failure of an upsert told as the code that caused it; any
// other failure (or a clash that cannot be found again) as it was.
db::DbError explain(db::Connection& conn, db::DbError error, const ClashTexts& texts) {
  if (!error.is_unique()) return error;
  if (auto code = first_code(conn, texts.local_query); code && *code) {
    return db::DbError::validation(fmt::format(fmt::runtime(texts.local_text), **code));
  }
  if (auto code = first_code(conn, texts.snapshot_query); code && *code) {
    return db::DbError::validation(fmt::format(fmt::runtime(texts.snapshot_text), **code));
  }
  return error;
}

[[nodiscard]] db::DbResult<CatalogCounts> upsert_all(db::Connection& conn) {
  auto tx = TRY(db::Transaction::begin(conn));
  // A failure rolls back first: the clash is then looked up against the
  // local catalog as it was.
  auto failed = [&](db::DbError error, const ClashTexts* texts) {
    tx.rollback();
    return std::unexpected(texts ? explain(conn, std::move(error), *texts) : std::move(error));
  };
  // Looked at before anything is merged, against the local catalog as it is.
  auto barcode_clash = first_code(conn, kLocalBarcodeClash);
  if (!barcode_clash) return failed(std::move(barcode_clash).error(), nullptr);
  if (*barcode_clash) {
    return failed(db::DbError::validation(fmt::format(fmt::runtime(kBarcodeClashText), **barcode_clash)), nullptr);
  }
  auto templates = upsert(conn, kUpsertTemplates);
  if (!templates) return failed(std::move(templates).error(), &kModelCodeClash);
  auto variants = upsert(conn, kUpsertVariants);
  if (!variants) return failed(std::move(variants).error(), &kSkuClash);
  auto barcodes = upsert(conn, kUpsertBarcodes);
  if (!barcodes) return failed(std::move(barcodes).error(), nullptr);
  TRY_VOID(db::commit_transaction(tx));
  return CatalogCounts{*templates, *variants, *barcodes};
}

}  // namespace

namespace {

// Attaches the file as temp_snapshot under distrust and checks it; the
// attachment and the distrust last as long as the answer.
struct AttachedPackage {
  db::UntrustedSchemaScope untrusted;
  Attachment attached;
};

[[nodiscard]] db::DbResult<std::unique_ptr<AttachedPackage>> attach_package(db::Connection& conn,
                                                                            const std::filesystem::path& database,
                                                                            PackageCheck check) {
  std::string path = database.string();
  if (!platform::is_valid_utf8(path)) return std::unexpected(db::DbError::internal("Geçersiz snapshot dosya yolu"));
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  auto untrusted = TRY(db::UntrustedSchemaScope::enter(conn));
  {
    auto attach = TRY(conn.prepare(kAttach));
    TRY_VOID(attach.bind_all(path));
    TRY_VOID(attach.run());
  }
  std::unique_ptr<AttachedPackage> package(new AttachedPackage{std::move(untrusted), Attachment(conn)});
  TRY_VOID(check_attached_catalog_package(conn, check));
  return package;
}

}  // namespace

db::DbResult<CatalogCounts> merge_catalog_snapshot(db::Connection& conn, const std::filesystem::path& database,
                                                   bool checked) {
  const auto package = TRY(attach_package(conn, database, checked ? PackageCheck::ShapeOnly : PackageCheck::Whole));
  return upsert_all(conn);
}

db::DbResult<void> check_catalog_package_file(const std::filesystem::path& database) {
  auto conn = TRY(db::Connection::open(":memory:"));
  const auto package = TRY(attach_package(conn, database, PackageCheck::Whole));
  return {};
}

}  // namespace pelvaro::sync
