#include "catalog/bulk_import.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <span>
#include <thread>
#include <unordered_map>
#include <utility>

#include "catalog/catalog_ids.hpp"
#include "catalog/product_create.hpp"
#include "db/execute.hpp"
#include "db/fresh_id.hpp"
#include "db/stock_totals.hpp"
#include "db/transaction.hpp"
#include "db/try.hpp"
#include "inventory/finite_stock.hpp"
#include "inventory/stock_row_insert.hpp"
#include "platform/hand_over_queue.hpp"
#include "platform/text.hpp"
#include "platform/thread_name.hpp"
#include "queries/catalog_lookups.hpp"
#include "queries/inventory_lookups.hpp"
#include "platform/clock.hpp"
#include "queries/runner.hpp"

namespace pelvaro::catalog {
namespace {

constexpr std::string_view kUpdateProduct =
    "UPDATE products\n"
    "SET product_type = ?1, code = ?2, name = ?3, category_id = ?4, brand_id = ?5,\n"
    "unit_id = ?6, vat_rate = ?7, purchase_price = ?8, sale_price = ?9,\n"
    "min_stock_level = ?10, is_active = 1, updated_at = ?11\n"
    "WHERE id = ?12";

constexpr std::string_view kInsertProduct =
    "INSERT INTO products (id, product_type, code, name, category_id, brand_id, unit_id,\n"
    "vat_rate, purchase_price, sale_price, min_stock_level, has_variants, is_active, created_at, updated_at)\n"
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, 0, 1, ?12, ?12)";

// The same, written only when neither the id nor the code is held.
constexpr std::string_view kInsertFreshProduct =
    "INSERT INTO products (id, product_type, code, name, category_id, brand_id, unit_id,\n"
    "vat_rate, purchase_price, sale_price, min_stock_level, has_variants, is_active, created_at, updated_at)\n"
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, 0, 1, ?12, ?12)\n"
    "ON CONFLICT DO NOTHING";

constexpr std::string_view kUpdateStockRow =
    "UPDATE warehouse_stocks SET quantity = ?1, updated_at = ?2\n"
    "WHERE warehouse_id = ?3 AND product_id = ?4 AND variant_id IS NULL";

constexpr std::string_view kInsertBarcode =
    "INSERT OR IGNORE INTO barcodes (barcode, variant_id, created_at)\n"
    "VALUES (?1, ?2, ?3)";

// The row's own refusal, before any database work; none when it passes.
// The card's checks are those of a single product's creation.
std::optional<std::string> check_row(const CreateProductPayload& p, std::size_t n, const std::string& name) {
  auto refused = check_product_fields(create_fields(p));
  if (!refused) return std::nullopt;
  if (name.empty()) return fmt::format("{}. satır: {}", n, *refused);
  return fmt::format("{}. satır ({}): {}", n, name, *refused);
}

// Units and categories an import names, looked up once each: the import
// writes neither table, so the answers hold for the whole job.
class KnownRows {
 public:
  [[nodiscard]] db::DbResult<bool> unit(db::Connection& c, const std::string& id) { return known(c, units_, id, queries::unit_exists); }
  [[nodiscard]] db::DbResult<bool> category(db::Connection& c, const std::string& id) {
    return known(c, categories_, id, queries::category_exists);
  }

 private:
  using Lookup = db::DbResult<bool> (*)(db::Connection&, std::string_view);
  [[nodiscard]] static db::DbResult<bool> known(db::Connection& c, std::unordered_map<std::string, bool>& seen,
                                  const std::string& id, Lookup lookup) {
    if (auto it = seen.find(id); it != seen.end()) return it->second;
    const bool exists = TRY(lookup(c, id));
    seen.emplace(id, exists);
    return exists;
  }
  std::unordered_map<std::string, bool> units_;
  std::unordered_map<std::string, bool> categories_;
};

// What one import draws: its products' and stock rows' ids and its codes.
struct BulkDraws {
  explicit BulkDraws(std::int64_t now) : products("prod-", now), stock_rows("ws-", now), codes(now) {}
  CountedIds products;
  CountedIds stock_rows;
  BulkStockCodes codes;
};

// What a row needs beside itself: the import's lookups, draws and the
// dashboard's stock figures, kept once for the whole import.
struct RowContext {
  std::int64_t now;
  const std::string& default_warehouse;
  KnownRows& known;
  BulkDraws& draws;
  db::StockTotalsBatch& stock_totals;
};

// What a row refused by the database is told: a brand or a warehouse that
// no row holds is said in words with its id, as the product form says it;
// any other refusal keeps the database's own text. Asked only after a
// failure, so the rows that go in pay nothing for it.
[[nodiscard]] db::DbResult<std::string> refusal_text(db::Connection& c, const CreateProductPayload& p,
                                                    const std::string& default_warehouse, const db::DbError& error) {
  if (!error.is_foreign_key()) return error.message;
  const std::string warehouse =
      p.warehouse_id && !platform::is_blank(*p.warehouse_id) ? platform::trim(*p.warehouse_id) : default_warehouse;
  // The lookups the product form refuses with give the text.
  db::DbResult<void> known = queries::require_known_brand(c, p.brand_id);
  if (known) {
    if (auto stocked = queries::given_or_default_warehouse(c, warehouse); !stocked) {
      known = std::unexpected(std::move(stocked).error());
    }
  }
  if (known) return error.message;
  if (known.error().kind == db::DbErrorKind::NotFound) return known.error().message;
  return std::unexpected(std::move(known).error());
}

// The writes of one checked row; answers the product id. The caller holds the
// savepoint that undoes them on failure.
[[nodiscard]] db::DbResult<std::string> write_row(db::Connection& c, const CreateProductPayload& p,
                                                  const std::string& name, const RowContext& context) {
  const auto& [now, default_warehouse, known, draws, stock_totals] = context;
  BulkStockCodes& codes = draws.codes;
  std::string code = platform::trim(p.code);
  const bool code_drawn = code.empty();
  if (code_drawn) code = codes.next();
  const bool id_sent = p.id && !platform::is_blank(*p.id);
  const std::string unit = TRY(known.unit(c, p.unit_id)) ? p.unit_id : std::string(kFallbackUnit);
  std::optional<std::string> category;
  if (p.category_id && TRY(known.category(c, *p.category_id))) category = p.category_id;

  // Most rows are new products on a free code: the insert alone tells, and
  // only a row it leaves out (its id or its code already held) asks which.
  std::string id = id_sent ? platform::trim(*p.id) : draws.products.next();
  const bool inserted = TRY(execute_changes(c, kInsertFreshProduct, id, p.product_type, code, name, category,
                                            p.brand_id, unit, p.vat_rate, p.purchase_price, p.sale_price,
                                            p.min_stock_level, now)) > 0;
  bool exists = false;
  if (!inserted) {
    queries::IdAndCodeTaken taken;
    if (id_sent) {
      taken = TRY(queries::product_id_and_code_taken(c, id, code));
    } else {
      // One import shares the seconds of its ids: a drawn id that a product
      // already has is drawn again.
      id = TRY(db::draw_untaken(
          [&draws] {
            draws.products.restart();
            return draws.products.next();
          },
                                [&](const std::string& drawn) -> db::DbResult<bool> {
                                  taken = TRY(queries::product_id_and_code_taken(c, drawn, code));
                                  return taken.id;
                                }));
    }
    exists = id_sent && taken.id;
    if (taken.code && code_drawn) {
      // Another import's code: the count starts again elsewhere; only a run
      // of held codes falls back on the suffix.
      for (int draw = 0; draw < db::kFreshIdDraws && taken.code; ++draw) {
        codes.restart();
        code = codes.next();
        taken.code = TRY(queries::code_held_by_other(c, code, id));
      }
    }
    if (taken.code) code = TRY(code_with_free_suffix(c, code, id));
    if (exists) {
      TRY_VOID(stock_totals.before_changing(id));
      TRY_VOID(execute(c, kUpdateProduct, p.product_type, code, name, category, p.brand_id, unit, p.vat_rate,
                       p.purchase_price, p.sale_price, p.min_stock_level, now, id));
    } else {
      TRY_VOID(execute(c, kInsertProduct, id, p.product_type, code, name, category, p.brand_id, unit, p.vat_rate,
                       p.purchase_price, p.sale_price, p.min_stock_level, now));
    }
  }

  const std::string warehouse =
      p.warehouse_id && !platform::is_blank(*p.warehouse_id) ? platform::trim(*p.warehouse_id) : default_warehouse;
  const double quantity = p.initial_stock.value_or(0.0);
  // The row's id counts on with the job's; one that another job wrote moves
  // the count elsewhere.
  bool first_draw = true;
  auto stock_row_id = [&] {
    if (!std::exchange(first_draw, false)) draws.stock_rows.restart();
    return draws.stock_rows.next();
  };
  if (exists) {
    const std::int64_t updated = TRY(execute_changes(c, kUpdateStockRow, quantity, now, warehouse, id));
    if (updated == 0) TRY(inventory::insert_stock_row(c, {warehouse, id, quantity, now}, stock_row_id));
    TRY_VOID(inventory::check_product_stock_total(c, id));
  } else {
    // A product that did not exist has no stock row (the rows' product is a
    // foreign key): its one row holds the checked, finite quantity.
    TRY(inventory::insert_stock_row(c, {warehouse, id, quantity, now}, stock_row_id));
  }

  for (const auto& raw : p.barcodes) {
    const std::string barcode = platform::trim(raw);
    if (barcode.empty()) continue;
    TRY_VOID(execute(c, kInsertBarcode, barcode, id, now));
  }
  return id;
}

}  // namespace

namespace {

// Rows are written in runs under one savepoint; a run in which a row fails
// is undone and written again row by row, each under its own savepoint, so
// that only the failing rows are left out. Failures are rare in an import,
// and a savepoint per row would copy every page a row touches.
constexpr std::size_t kRowsPerRun = 64;

struct ImportJob {
  db::Connection& c;
  std::int64_t now;
  std::string fallback_warehouse;
  KnownRows known;
  BulkCreateResult result;
  // The rows being written, and how many came before them (rows are
  // numbered from 1 across the whole import).
  std::span<const CreateProductPayload> rows{};
  std::size_t rows_before = 0;
  // The ids of new products and stock rows, and the codes of rows that
  // bring none.
  BulkDraws draws{now};
  db::StockTotalsBatch stock_totals;

  [[nodiscard]] static db::DbResult<ImportJob> begin(db::Connection& c) {
    std::string warehouse =
        TRY(queries::or_default(queries::default_warehouse_id(c), queries::kFallbackWarehouseId));
    const std::int64_t now = platform::unix_now();
    return ImportJob{c, now, std::move(warehouse), {}, {}, {}, 0, BulkDraws{now}, TRY(db::StockTotalsBatch::begin(c))};
  }

  // The stock figures brought up to date with the whole import.
  [[nodiscard]] db::DbResult<void> finish() { return stock_totals.finish(); }

  RowContext context() { return {now, fallback_warehouse, known, draws, stock_totals}; }

  // The next rows of the import, in runs.
  [[nodiscard]] db::DbResult<void> write(std::span<const CreateProductPayload> next) {
    rows = next;
    for (std::size_t begin = 0; begin < rows.size(); begin += kRowsPerRun) {
      const std::size_t end = std::min(rows.size(), begin + kRowsPerRun);
      if (!TRY(write_run(begin, end))) TRY_VOID(write_rows_alone(begin, end));
    }
    rows_before += rows.size();
    rows = {};
    return {};
  }

  // Rows [begin, end) under one savepoint: false (nothing kept) when one of
  // them failed in the database.
  [[nodiscard]] db::DbResult<bool> write_run(std::size_t begin, std::size_t end) {
    auto savepoint = TRY(db::Savepoint::begin(c, "bulk_create_run"));
    BulkCreateResult run;
    for (std::size_t i = begin; i < end; ++i) {
      const CreateProductPayload& p = rows[i];
      const std::string name = platform::trim(p.name);
      if (auto refused = check_row(p, rows_before + i + 1, name)) {
        run.errors.push_back(std::move(*refused));
        continue;
      }
      auto written = write_row(c, p, name, context());
      if (!written) {
        savepoint.rollback();
        if (!c.in_transaction()) return std::unexpected(std::move(written).error());
        return false;
      }
      run.created_ids.push_back(std::move(*written));
      ++run.success_count;
    }
    if (auto released = savepoint.release(); !released) {
      if (!c.in_transaction()) return std::unexpected(std::move(released).error());
      return false;
    }
    keep(std::move(run));
    return true;
  }

  // The same rows one by one, each under its own savepoint.
  [[nodiscard]] db::DbResult<void> write_rows_alone(std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      const CreateProductPayload& p = rows[i];
      const std::size_t n = rows_before + i + 1;
      const std::string name = platform::trim(p.name);
      if (auto refused = check_row(p, n, name)) {
        result.errors.push_back(std::move(*refused));
        continue;
      }
      auto savepoint = TRY(db::Savepoint::begin(c, "bulk_create_row"));
      auto written = write_row(c, p, name, context());
      if (written) {
        if (auto released = savepoint.release(); !released) written = std::unexpected(std::move(released).error());
      }
      if (!written) {
        savepoint.rollback();
        // A failure that took the whole transaction with it cannot be
        // confined to this row.
        if (!c.in_transaction()) return std::unexpected(std::move(written).error());
        const std::string why = TRY(refusal_text(c, p, fallback_warehouse, written.error()));
        result.errors.push_back(fmt::format("{}. satır ({}): {}", n, name, why));
        continue;
      }
      result.created_ids.push_back(std::move(*written));
      ++result.success_count;
    }
    return {};
  }

  void keep(BulkCreateResult run) {
    for (auto& e : run.errors) result.errors.push_back(std::move(e));
    for (auto& id : run.created_ids) result.created_ids.push_back(std::move(id));
    result.success_count += run.success_count;
  }
};

}  // namespace

db::DbResult<BulkCreateResult> bulk_create_products_job(db::Connection& c,
                                                        const std::vector<CreateProductPayload>& rows) {
  auto tx = TRY(db::Transaction::begin(c));
  auto job = TRY(ImportJob::begin(c));
  TRY_VOID(job.write(rows));
  TRY_VOID(job.finish());
  TRY_VOID(tx.commit());
  return std::move(job.result);
}

db::DbResult<BulkCreateResult> write_product_rows(const db::DbState& db, std::vector<CreateProductPayload> products) {
  return db.write(
      [rows = std::move(products)](db::Connection& c) { return bulk_create_products_job(c, rows); });
}

namespace {

using RowChunks = platform::HandOverQueue<std::vector<CreateProductPayload>>;

// Rows go to the writer in chunks of this many (whole runs) as they are read.
constexpr std::size_t kRowsPerChunk = 8 * kRowsPerRun;

// The import job over rows still being read: none when the reading did not
// get to the end (nothing is kept; the transaction is left open and so
// rolled back).
db::DbResult<std::optional<BulkCreateResult>> write_chunks(db::Connection& c, RowChunks& chunks) {
  // A job that stops early takes no more rows.
  struct Abandon {
    RowChunks& chunks;
    ~Abandon() { chunks.abandon(); }
  } abandon{chunks};
  auto tx = TRY(db::Transaction::begin(c));
  auto job = TRY(ImportJob::begin(c));
  while (auto chunk = chunks.pop()) TRY_VOID(job.write(*chunk));
  if (!chunks.complete()) return std::nullopt;
  TRY_VOID(job.finish());
  TRY_VOID(tx.commit());
  return std::move(job.result);
}

}  // namespace

std::expected<BulkCreateResult, std::string> bulk_create_products(const db::DbState& db,
                                                                  json::StreamedList<CreateProductPayload> products) {
  if (products.text) {
    // The rows are written while the rest are read: the reading runs on a
    // thread of its own and hands them to the writer job in chunks.
    RowChunks chunks;
    std::thread reader([&] {
      platform::set_thread_name("pelvaro-import");
      bool complete = false;
      try {
        complete = json::read_list_argument_in_chunks<CreateProductPayload>(
            *products.text, products.key, kRowsPerChunk, [&](std::vector<CreateProductPayload> rows) {
              chunks.push(std::move(rows));
            });
      } catch (...) {
        complete = false;
      }
      chunks.close(complete);
    });
    auto written = db.write([&chunks](db::Connection& c) { return write_chunks(c, chunks); });
    reader.join();
    if (chunks.complete()) {
      if (!written) return std::unexpected(written.error().display());
      if (*written) return std::move(**written);
    }
    // The straight reader left the text (or the job stopped before it had
    // every row and the reading then failed): the call document decides.
  }
  auto rows = products.whole();
  if (!rows) return std::unexpected(std::move(rows).error());
  auto written = write_product_rows(db, std::move(*rows));
  if (!written) return std::unexpected(written.error().display());
  return std::move(*written);
}

}  // namespace pelvaro::catalog
