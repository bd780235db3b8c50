#include "catalog/bulk_import.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <iterator>
#include <mutex>
#include <set>
#include <span>
#include <unordered_map>
#include <utility>

#include "catalog/catalog_ids.hpp"
#include "catalog/product_create.hpp"
#include "catalog/product_delete.hpp"
#include "db/execute.hpp"
#include "db/fresh_id.hpp"
#include "db/path_indexes.hpp"
#include "db/stock_totals.hpp"
#include "db/transaction.hpp"
#include "db/try.hpp"
#include "inventory/finite_stock.hpp"
#include "inventory/stock_row_insert.hpp"
#include "platform/process.hpp"
#include "platform/text.hpp"
#include "queries/catalog_lookups.hpp"
#include "queries/inventory_lookups.hpp"
#include "platform/clock.hpp"
#include "queries/runner.hpp"
#include "json/json.hpp"
#include "json/value.hpp"
#include "json/writer.hpp"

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

// A refused row, told twice: as the numbered sentence of `errors` and as
// data (row, field, reason) in `refused`, so that a page never reads the
// sentence back.
struct RowRefusal {
  std::size_t n;
  std::optional<std::string> field;
  std::string text;
};

void add_refusal(BulkCreateResult& result, const std::string& name, RowRefusal r) {
  result.errors.push_back(name.empty() ? fmt::format("{}. satır: {}", r.n, r.text)
                                       : fmt::format("{}. satır ({}): {}", r.n, name, r.text));
  result.refused.push_back({r.n, std::move(r.field), std::move(r.text)});
}

// The row's own refusal, before any database work; none when it passes.
// The card's checks are those of a single product's creation.
std::optional<RowRefusal> check_row(const CreateProductPayload& p, std::size_t n) {
  auto refused = refuse_product_fields(create_fields(p));
  if (!refused) return std::nullopt;
  return RowRefusal{n, std::string(refused->field), std::move(refused->text)};
}

// Units and categories an import names, looked up once each: the import
// writes neither table, so the answers hold for the whole job.
class KnownRows {
 public:
  [[nodiscard]] db::DbResult<bool> unit(db::Connection& c, const std::string& id) { return known(c, units_, id, queries::unit_exists); }
  [[nodiscard]] db::DbResult<bool> category(db::Connection& c, const std::string& id) {
    return known(c, categories_, id, queries::category_exists);
  }
  // Stock goes only into a warehouse in use.
  [[nodiscard]] db::DbResult<bool> active_warehouse(db::Connection& c, const std::string& id) {
    return known(c, warehouses_, id, queries::warehouse_is_active);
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
  std::unordered_map<std::string, bool> warehouses_;
};

// What one import draws: its products' and stock rows' ids and its codes.
struct BulkDraws {
  explicit BulkDraws(std::int64_t now) : products("prod-", now), stock_rows("ws-", now), codes(now) {}
  CountedIds products;
  CountedIds stock_rows;
  BulkStockCodes codes;
};

// What an import changed, for its undoing when it fails after some of its
// chunks went in: the products it added, and of the products that were
// there before, their values, the change of their stock rows and the
// barcodes it added. Entries of rows rolled back are cut off again (see
// Mark).
struct ImportLog {
  struct Changed {
    std::string id;
    std::string before;  // the product's columns as a JSON array (see kProductBefore)
  };
  struct StockChange {
    std::string warehouse;
    std::string product;
    std::optional<double> before;  // none: the row was added
    double after = 0.0;
  };
  std::vector<std::string> added;
  std::vector<Changed> changed;
  std::vector<StockChange> stock;
  std::vector<std::pair<std::string, std::string>> barcodes;  // barcode, product

  struct Mark {
    std::size_t added, changed, stock, barcodes;
  };
  Mark mark() const { return {added.size(), changed.size(), stock.size(), barcodes.size()}; }
  void cut(const Mark& m) {
    added.resize(m.added);
    changed.resize(m.changed);
    stock.resize(m.stock);
    barcodes.resize(m.barcodes);
  }
  bool empty() const { return added.empty() && changed.empty() && stock.empty() && barcodes.empty(); }
};

// The columns an import's update writes, as they were.
constexpr std::string_view kProductBefore =
    "SELECT json_array(product_type, code, name, category_id, brand_id, unit_id, vat_rate, purchase_price,\n"
    "sale_price, min_stock_level, is_active, updated_at) FROM products WHERE id = ?1";
constexpr std::string_view kRestoreProduct =
    "UPDATE products SET product_type = ?1 ->> 0, code = ?1 ->> 1, name = ?1 ->> 2, category_id = ?1 ->> 3,\n"
    "brand_id = ?1 ->> 4, unit_id = ?1 ->> 5, vat_rate = ?1 ->> 6, purchase_price = ?1 ->> 7,\n"
    "sale_price = ?1 ->> 8, min_stock_level = ?1 ->> 9, is_active = ?1 ->> 10, updated_at = ?1 ->> 11\n"
    "WHERE id = ?2";
constexpr std::string_view kStockRowQuantity =
    "SELECT quantity FROM warehouse_stocks WHERE warehouse_id = ?1 AND product_id = ?2 AND variant_id IS NULL";
// Taken back by its change, so that a sale made meanwhile stays counted.
constexpr std::string_view kTakeBackStock =
    "UPDATE warehouse_stocks SET quantity = quantity - ?1\n"
    "WHERE warehouse_id = ?2 AND product_id = ?3 AND variant_id IS NULL";
constexpr std::string_view kDeleteStockRow =
    "DELETE FROM warehouse_stocks WHERE warehouse_id = ?1 AND product_id = ?2 AND variant_id IS NULL";
constexpr std::string_view kDeleteBarcode = "DELETE FROM barcodes WHERE barcode = ?1 AND variant_id = ?2";

// An import that has not finished is marked in the file: each chunk that
// leaves rows to come writes its part of the log under its own key in
// _system_meta, in the chunk's transaction, and the chunk that ends the
// import removes its marks in its own. Marks left behind (a kill, a power
// cut, a failure whose undoing failed too) are an import that did not
// finish: the next start, and the next import before anything else, take
// its rows out whole.
//
// A key names its import: "unfinished_import:<process>:<import>:<chunk>",
// the process as platform::own_process_tag() gives it. An import still
// running (in a process that runs, and in this one, among the imports this
// process runs now) is never taken for an unfinished one.
constexpr std::string_view kMarkPrefix = "unfinished_import:";
constexpr std::string_view kWriteMark =
    "INSERT OR REPLACE INTO _system_meta (key, value, updated_at) VALUES (?1, ?2, ?3)";
// Keys from the prefix up to the next character (';' follows ':').
constexpr std::string_view kReadMarks =
    "SELECT key, value FROM _system_meta WHERE key >= 'unfinished_import:' AND key < 'unfinished_import;' "
    "ORDER BY key";
constexpr std::string_view kAnyMark =
    "SELECT EXISTS(SELECT 1 FROM _system_meta WHERE key >= 'unfinished_import:' AND key < 'unfinished_import;')";
constexpr std::string_view kDeleteMark = "DELETE FROM _system_meta WHERE key = ?1";
constexpr std::string_view kDeleteImportMarks = "DELETE FROM _system_meta WHERE key >= ?1 AND key < ?2";

// The imports this process runs now, by their keys' prefix.
class RunningImports {
 public:
  static std::string start() {
    static std::atomic<std::uint64_t> next{0};
    std::string prefix = fmt::format("{}{}:{:08}:", kMarkPrefix, platform::own_process_tag(), ++next);
    std::lock_guard lock(mutex());
    running().insert(prefix);
    return prefix;
  }
  static void end(const std::string& prefix) {
    std::lock_guard lock(mutex());
    running().erase(prefix);
  }
  static bool running_here(const std::string& prefix) {
    std::lock_guard lock(mutex());
    return running().contains(prefix);
  }

 private:
  static std::mutex& mutex() {
    static std::mutex m;
    return m;
  }
  static std::set<std::string>& running() {
    static std::set<std::string> r;
    return r;
  }
};

// The import a key belongs to (its prefix up to the chunk), and whether that
// import still runs somewhere.
std::string import_of(const std::string& key) { return key.substr(0, key.rfind(':') + 1); }
bool still_running(const std::string& import) {
  const std::size_t from = kMarkPrefix.size();
  const std::size_t colon = import.find(':', from);
  if (colon == std::string::npos || colon + 1 >= import.size()) return false;
  const std::string tag = import.substr(from, colon - from);
  if (tag == platform::own_process_tag()) return RunningImports::running_here(import);
  return platform::process_tag_alive(tag);
}

// The log's entries from `from` on, as one JSON object.
std::string mark_json(const ImportLog& log, const ImportLog::Mark& from) {
  json::Writer w;
  w.begin_object();
  w.key("added");
  w.begin_array();
  for (std::size_t i = from.added; i < log.added.size(); ++i) w.string(log.added[i]);
  w.end_array();
  w.key("changed");
  w.begin_array();
  for (std::size_t i = from.changed; i < log.changed.size(); ++i) {
    w.begin_array();
    w.string(log.changed[i].id);
    w.string(log.changed[i].before);
    w.end_array();
  }
  w.end_array();
  w.key("stock");
  w.begin_array();
  for (std::size_t i = from.stock; i < log.stock.size(); ++i) {
    const auto& s = log.stock[i];
    w.begin_array();
    w.string(s.warehouse);
    w.string(s.product);
    if (s.before) {
      w.number(*s.before);
    } else {
      w.null();
    }
    w.number(s.after);
    w.end_array();
  }
  w.end_array();
  w.key("barcodes");
  w.begin_array();
  for (std::size_t i = from.barcodes; i < log.barcodes.size(); ++i) {
    w.begin_array();
    w.string(log.barcodes[i].first);
    w.string(log.barcodes[i].second);
    w.end_array();
  }
  w.end_array();
  w.end_object();
  return std::move(w).take();
}

// One mark read back onto the end of `log`; false when it is not one.
bool read_mark(std::string_view text, ImportLog& log) {
  auto parsed = json::parse(text, json::MemberOrder::Text);
  if (!parsed || !parsed->is_object()) return false;
  const json::Value* added = parsed->find("added");
  const json::Value* changed = parsed->find("changed");
  const json::Value* stock = parsed->find("stock");
  const json::Value* barcodes = parsed->find("barcodes");
  if (!added || !changed || !stock || !barcodes) return false;
  for (const auto& id : added->as_array()) log.added.push_back(id.as_string());
  for (const auto& c : changed->as_array()) {
    const auto& a = c.as_array();
    if (a.size() != 2) return false;
    log.changed.push_back({a[0].as_string(), a[1].as_string()});
  }
  for (const auto& c : stock->as_array()) {
    const auto& a = c.as_array();
    if (a.size() != 4) return false;
    std::optional<double> before;
    if (!a[2].is_null()) before = a[2].number_as_double();
    log.stock.push_back({a[0].as_string(), a[1].as_string(), before, a[3].number_as_double()});
  }
  for (const auto& c : barcodes->as_array()) {
    const auto& a = c.as_array();
    if (a.size() != 2) return false;
    log.barcodes.emplace_back(a[0].as_string(), a[1].as_string());
  }
  return true;
}

// What a row needs beside itself: the import's lookups, draws and log, and
// the dashboard's stock figures, kept once for the chunk.
struct RowContext {
  std::int64_t now;
  const std::string& default_warehouse;
  KnownRows& known;
  BulkDraws& draws;
  db::StockTotalsBatch& stock_totals;
  ImportLog& log;
};

// What a row refused by the database is told: a brand or a warehouse that
// no row holds is said in words with its id, as the product form says it;
// any other refusal keeps the database's own text. Asked only after a
// failure, so the rows that go in pay nothing for it.
[[nodiscard]] db::DbResult<RowRefusal> refusal_of(db::Connection& c, const CreateProductPayload& p, std::size_t n,
                                                  const std::string& default_warehouse, const db::DbError& error) {
  // An inactive warehouse is told by the row's own write.
  if (error.kind == db::DbErrorKind::NotFound) return RowRefusal{n, "warehouse_id", error.message};
  if (!error.is_foreign_key()) return RowRefusal{n, std::nullopt, error.message};
  const std::string warehouse =
      p.warehouse_id && !platform::is_blank(*p.warehouse_id) ? platform::trim(*p.warehouse_id) : default_warehouse;
  // The lookups the product form refuses with give the text.
  std::optional<std::string> field = "brand_id";
  db::DbResult<void> known = queries::require_known_brand(c, p.brand_id);
  if (known) {
    field = "warehouse_id";
    if (auto stocked = queries::given_or_default_warehouse(c, warehouse); !stocked) {
      known = std::unexpected(std::move(stocked).error());
    }
  }
  if (known) return RowRefusal{n, std::nullopt, error.message};
  if (known.error().kind == db::DbErrorKind::NotFound) return RowRefusal{n, std::move(field), known.error().message};
  return std::unexpected(std::move(known).error());
}

// The writes of one checked row; answers the product id. The caller holds the
// savepoint that undoes them on failure.
[[nodiscard]] db::DbResult<std::string> write_row(db::Connection& c, const CreateProductPayload& p,
                                                  const std::string& name, const RowContext& context) {
  const auto& [now, default_warehouse, known, draws, stock_totals, log] = context;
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
      log.changed.push_back({id, TRY(queries::query_row(c, kProductBefore, queries::text_column, id))});
      TRY_VOID(execute(c, kUpdateProduct, p.product_type, code, name, category, p.brand_id, unit, p.vat_rate,
                       p.purchase_price, p.sale_price, p.min_stock_level, now, id));
    } else {
      TRY_VOID(execute(c, kInsertProduct, id, p.product_type, code, name, category, p.brand_id, unit, p.vat_rate,
                       p.purchase_price, p.sale_price, p.min_stock_level, now));
    }
  }

  const std::string warehouse =
      p.warehouse_id && !platform::is_blank(*p.warehouse_id) ? platform::trim(*p.warehouse_id) : default_warehouse;
  if (warehouse != default_warehouse && !TRY(known.active_warehouse(c, warehouse))) {
    return std::unexpected(db::DbError::not_found(fmt::format("Depo bulunamadı: {}", warehouse)));
  }
  const double quantity = p.initial_stock.value_or(0.0);
  // The row's id counts on with the job's; one that another job wrote moves
  // the count elsewhere.
  bool first_draw = true;
  auto stock_row_id = [&] {
    if (!std::exchange(first_draw, false)) draws.stock_rows.restart();
    return draws.stock_rows.next();
  };
  if (exists) {
    const std::optional<double> held =
        TRY(queries::or_absent(queries::query_row(c, kStockRowQuantity, queries::real_column, warehouse, id)));
    const std::int64_t updated = TRY(execute_changes(c, kUpdateStockRow, quantity, now, warehouse, id));
    if (updated == 0) TRY(inventory::insert_stock_row(c, {warehouse, id, quantity, now}, stock_row_id));
    log.stock.push_back({warehouse, id, updated == 0 ? std::nullopt : held, quantity});
    TRY_VOID(inventory::check_product_stock_total(c, id));
  } else {
    log.added.push_back(id);
    // A product that did not exist has no stock row (the rows' product is a
    // foreign key): its one row holds the checked, finite quantity.
    TRY(inventory::insert_stock_row(c, {warehouse, id, quantity, now}, stock_row_id));
  }

  for (const auto& raw : p.barcodes) {
    const std::string barcode = platform::trim(raw);
    if (barcode.empty()) continue;
    // A new product's barcodes go with it; an older one's are named.
    if (TRY(execute_changes(c, kInsertBarcode, barcode, id, now)) > 0 && exists) log.barcodes.emplace_back(barcode, id);
  }
  return id;
}

}  // namespace

namespace {

// Rows are written in runs under one savepoint; a run in which a row fails
// is undone and written again row by row, each under its own savepoint, so
// that only the failing rows are left out. Failures are rare in an import,
// and a savepoint per row would copy every page a row touches. Runs are
// short all the same: inside a savepoint, every statement that ends walks
// SQLite's in-memory sub-journal from its start (to cut it back to where the
// statement began), so a run costs in the square of its length; at 64 rows
// that walk took about a tenth of a large import's time.
constexpr std::size_t kRowsPerRun = 8;

// An import goes to the writer in chunks, each its own job and
// transaction, so that a sale waits for one chunk at most: a chunk holds up
// to this many rows, and ends after a row as soon as another job waits or
// it has held the writer this long.
constexpr std::size_t kRowsPerChunk = 500;
constexpr std::chrono::milliseconds kChunkTime{20};

// What lasts from one chunk to the next: the import's time, lookups, draws,
// answer and log.
struct ImportState {
  std::int64_t now;
  std::string fallback_warehouse;
  KnownRows known;
  BulkCreateResult result;
  BulkDraws draws{now};
  ImportLog log;
  std::size_t written = 0;  // rows handled so far
  std::size_t chunks = 0;   // chunks that went in
  std::size_t undone = 0;   // products of an unfinished import taken out first
  std::string marks;        // the prefix of the import's marks' keys

  [[nodiscard]] static db::DbResult<ImportState> begin(db::Connection& c) {
    std::string warehouse =
        TRY(queries::or_default(queries::default_warehouse_id(c), queries::kFallbackWarehouseId));
    const std::int64_t now = platform::unix_now();
    return ImportState{now, std::move(warehouse), {}, {}, BulkDraws{now}, {}, 0, 0, 0, {}};
  }
};

// One chunk's job over the import's rows, on the writer's connection inside
// the chunk's transaction.
struct ChunkJob {
  db::Connection& c;
  ImportState& state;
  std::span<const CreateProductPayload> rows;  // the whole import
  db::StockTotalsBatch stock_totals;
  db::SearchKeysBatch search_keys;
  db::KeptCountsBatch kept_counts;

  RowContext context() {
    return {state.now, state.fallback_warehouse, state.known, state.draws, stock_totals, state.log};
  }

  // Rows from state.written on, up to the chunk's end or, after any row,
  // as soon as `stop` says so.
  [[nodiscard]] db::DbResult<void> write(const std::function<bool()>& stop) {
    const std::size_t last = std::min(rows.size(), state.written + kRowsPerChunk);
    while (state.written < last) {
      const std::size_t begin = state.written;
      const std::size_t end = std::min(last, begin + kRowsPerRun);
      std::optional<std::size_t> reached = TRY(write_run(begin, end, stop));
      if (!reached) {
        TRY_VOID(write_rows_alone(begin, end));
        reached = end;
      }
      state.written = *reached;
      if (stop()) break;
    }
    TRY_VOID(search_keys.finish());
    TRY_VOID(kept_counts.finish());
    return stock_totals.finish();
  }

  // Rows [begin, end) under one savepoint, or fewer when `stop` ends the run
  // early: where it ended, or none (nothing kept) when a row failed in the
  // database.
  [[nodiscard]] db::DbResult<std::optional<std::size_t>> write_run(std::size_t begin, std::size_t end,
                                                                   const std::function<bool()>& stop) {
    auto savepoint = TRY(db::Savepoint::begin(c, "bulk_create_run"));
    const ImportLog::Mark mark = state.log.mark();
    BulkCreateResult run;
    auto undo = [&] {
      savepoint.rollback();
      state.log.cut(mark);
    };
    std::size_t i = begin;
    while (i < end) {
      const CreateProductPayload& p = rows[i];
      const std::string name = platform::trim(p.name);
      if (auto refused = check_row(p, i + 1)) {
        add_refusal(run, name, std::move(*refused));
      } else {
        auto written = write_row(c, p, name, context());
        if (!written) {
          undo();
          if (!c.in_transaction()) return std::unexpected(std::move(written).error());
          return std::optional<std::size_t>{};
        }
        run.created_ids.push_back(std::move(*written));
        ++run.success_count;
      }
      ++i;
      if (stop()) break;
    }
    if (auto released = savepoint.release(); !released) {
      undo();
      if (!c.in_transaction()) return std::unexpected(std::move(released).error());
      return std::optional<std::size_t>{};
    }
    keep(std::move(run));
    return i;
  }

  // The same rows one by one, each under its own savepoint.
  [[nodiscard]] db::DbResult<void> write_rows_alone(std::size_t begin, std::size_t end) {
    BulkCreateResult& result = state.result;
    for (std::size_t i = begin; i < end; ++i) {
      const CreateProductPayload& p = rows[i];
      const std::size_t n = i + 1;
      const std::string name = platform::trim(p.name);
      if (auto refused = check_row(p, n)) {
        add_refusal(result, name, std::move(*refused));
        continue;
      }
      auto savepoint = TRY(db::Savepoint::begin(c, "bulk_create_row"));
      const ImportLog::Mark mark = state.log.mark();
      auto written = write_row(c, p, name, context());
      if (written) {
        if (auto released = savepoint.release(); !released) written = std::unexpected(std::move(released).error());
      }
      if (!written) {
        savepoint.rollback();
        state.log.cut(mark);
        // A failure that took the whole transaction with it cannot be
        // confined to this row.
        if (!c.in_transaction()) return std::unexpected(std::move(written).error());
        add_refusal(result, name, TRY(refusal_of(c, p, n, state.fallback_warehouse, written.error())));
        continue;
      }
      result.created_ids.push_back(std::move(*written));
      ++result.success_count;
    }
    return {};
  }

  void keep(BulkCreateResult run) {
    BulkCreateResult& result = state.result;
    for (auto& e : run.errors) result.errors.push_back(std::move(e));
    for (auto& r : run.refused) result.refused.push_back(std::move(r));
    for (auto& id : run.created_ids) result.created_ids.push_back(std::move(id));
    result.success_count += run.success_count;
  }
};

// The rows an import wrote in the chunks that went in, taken out: its new
// products go as a deletion takes them (one sold meanwhile is
// deactivated), the older ones get back their values, stock and barcodes.
[[nodiscard]] db::DbResult<void> undo_log(db::Connection& c, const ImportLog& log) {
  for (auto it = log.changed.rbegin(); it != log.changed.rend(); ++it) {
    TRY_VOID(execute(c, kRestoreProduct, it->before, it->id));
  }
  for (auto it = log.stock.rbegin(); it != log.stock.rend(); ++it) {
    if (it->before) {
      TRY_VOID(execute(c, kTakeBackStock, it->after - *it->before, it->warehouse, it->product));
    } else {
      TRY_VOID(execute(c, kDeleteStockRow, it->warehouse, it->product));
    }
  }
  for (const auto& [barcode, product] : log.barcodes) TRY_VOID(execute(c, kDeleteBarcode, barcode, product));
  return remove_products(c, log.added, platform::unix_now());
}

// Every unfinished import's marks read and its rows taken out, with its
// marks, in one transaction; answers how many products they had added or
// changed.
[[nodiscard]] db::DbResult<std::size_t> undo_marked_import(db::Connection& c) {
  // Nearly always there is none: the look costs no transaction.
  if (!TRY(queries::query_row(c, kAnyMark, queries::boolean_column))) return std::size_t{0};
  auto tx = TRY(db::Transaction::begin(c));
  struct Mark {
    std::string key, value;
  };
  const auto marks = TRY(queries::query_list(c, kReadMarks, [](const queries::Row& r) -> db::DbResult<Mark> {
    return Mark{TRY(r.text(0)), TRY(r.text(1))};
  }));
  std::size_t products = 0;
  for (std::size_t i = 0; i < marks.size();) {
    const std::string import = import_of(marks[i].key);
    std::size_t end = i;
    while (end < marks.size() && import_of(marks[end].key) == import) ++end;
    if (!still_running(import)) {
      ImportLog log;
      for (std::size_t m = i; m < end; ++m) {
        if (!read_mark(marks[m].value, log)) {
          return std::unexpected(db::DbError::internal("yarım kalan içe aktarmanın kaydı okunamadı"));
        }
      }
      TRY_VOID(undo_log(c, log));
      for (std::size_t m = i; m < end; ++m) TRY_VOID(execute(c, kDeleteMark, marks[m].key));
      products += log.added.size() + log.changed.size();
    }
    i = end;
  }
  TRY_VOID(tx.commit());
  return products;
}

// A chunk commits without waiting for the disk, but for the import's last,
// whose flush takes every chunk before it along (the log is written in
// order): the import costs one flush, as one transaction would, and a power
// cut before its end loses at most chunks of an import that did not finish.
class ChunkDurability {
 public:
  [[nodiscard]] static db::DbResult<ChunkDurability> begin(db::Connection& c, bool last) {
    ChunkDurability d(c);
    if (last) return d;
    d.before_ = TRY(queries::query_row(c, "PRAGMA synchronous", queries::integer_column));
    if (d.before_ > kNormal) TRY_VOID(c.exec("PRAGMA synchronous = NORMAL"));
    return d;
  }
  ChunkDurability(ChunkDurability&& other) noexcept : c_(other.c_), before_(std::exchange(other.before_, -1)) {}
  ChunkDurability& operator=(ChunkDurability&&) = delete;
  ~ChunkDurability() {
    if (before_ > kNormal) (void)c_.exec(fmt::format("PRAGMA synchronous = {}", before_));
  }

 private:
  static constexpr std::int64_t kNormal = 1;
  explicit ChunkDurability(db::Connection& c) : c_(c) {}
  db::Connection& c_;
  std::int64_t before_ = -1;
};

// The next chunk as one writer job; the import's state is set up by the
// first.
[[nodiscard]] db::DbResult<void> write_chunk(const db::DbState& db, std::optional<ImportState>& state,
                                             std::span<const CreateProductPayload> rows) {
  std::shared_ptr<db::WriterQueue> queue = db.writer.queue();
  return db.write([&state, rows, queue](db::Connection& c) -> db::DbResult<void> {
    if (!state) {
      // An import that did not finish goes before anything of this one.
      const std::size_t undone = TRY(undo_marked_import(c));
      state = TRY(ImportState::begin(c));
      state->undone = undone;
      state->marks = RunningImports::start();
    }
    const bool last = rows.size() - state->written <= kRowsPerChunk;
    auto durability = TRY(ChunkDurability::begin(c, last));
    auto tx = TRY(db::Transaction::begin(c));
    const std::size_t written = state->written;
    const ImportLog::Mark mark = state->log.mark();
    const std::size_t ids = state->result.created_ids.size(), errors = state->result.errors.size();
    ChunkJob job{c, *state, rows, TRY(db::StockTotalsBatch::begin(c)), TRY(db::SearchKeysBatch::begin(c)),
                 TRY(db::KeptCountsBatch::begin(c))};
    const auto started = std::chrono::steady_clock::now();
    auto done = job.write([&] {
      return (queue && queue->has_waiting_jobs()) || std::chrono::steady_clock::now() - started >= kChunkTime;
    });
    // The chunk that ends the import unmarks it; any other marks its part.
    if (done) {
      const std::string& marks = state->marks;
      done = state->written == rows.size()
                 ? execute(c, kDeleteImportMarks, marks, marks.substr(0, marks.size() - 1) + ";")
                 : execute(c, kWriteMark, fmt::format("{}{:08}", marks, state->chunks), mark_json(state->log, mark),
                           state->now);
    }
    if (done) done = tx.commit();
    if (done) ++state->chunks;
    if (!done) {
      // Nothing of the chunk went in.
      state->written = written;
      state->log.cut(mark);
      state->result.created_ids.resize(ids);
      state->result.errors.resize(errors);
      state->result.refused.resize(errors);
      state->result.success_count = ids;
    }
    return done;
  });
}

// A failed import's chunks that went in, taken out in one job.
[[nodiscard]] db::DbResult<void> undo_import(const db::DbState& db) {
  return db.write([](db::Connection& c) -> db::DbResult<void> {
    TRY(undo_marked_import(c));
    return {};
  });
}

}  // namespace

std::string unfinished_import_notice(std::size_t products) {
  return fmt::format("Yarım kalan içe aktarma geri alındı: {} ürün", products);
}

db::DbResult<std::size_t> undo_unfinished_import(const db::DbState& db) {
  return db.write([](db::Connection& c) { return undo_marked_import(c); });
}

db::DbResult<BulkCreateResult> write_product_rows(const db::DbState& db, std::vector<CreateProductPayload> products,
                                                  const ImportProgress& progress, const ImportNotice& notice) {
  std::optional<ImportState> state;
  // However the import ends here, it no longer runs: marks it leaves are an
  // unfinished import's.
  struct Ending {
    std::optional<ImportState>& state;
    ~Ending() {
      if (state && !state->marks.empty()) RunningImports::end(state->marks);
    }
  } ending{state};
  do {
    if (auto written = write_chunk(db, state, products); !written) {
      if (state && !state->marks.empty()) RunningImports::end(state->marks);
      if (state && state->chunks > 0) {
        if (auto undone = undo_import(db); !undone) {
          return std::unexpected(db::DbError::internal(
              fmt::format("{}; içe aktarmanın yazılan satırları geri alınamadı ({}); program yeniden "
                          "başladığında ya da bir sonraki içe aktarmada geri alınacak",
                          written.error().display(), undone.error().display())));
        }
      }
      return std::unexpected(std::move(written).error());
    }
    if (progress) progress(state->written, products.size());
    if (state->undone > 0 && notice) notice(unfinished_import_notice(std::exchange(state->undone, 0)));
  } while (state->written < products.size());
  return std::move(state->result);
}

std::expected<BulkCreateResult, std::string> bulk_create_products(const db::DbState& db, platform::AppHandle& app,
                                                                  json::StreamedList<CreateProductPayload> products) {
  // The whole list is read before the first chunk: the writer never waits
  // for the reading.
  std::vector<CreateProductPayload> rows;
  bool complete = false;
  if (products.text) {
    try {
      complete = json::read_list_argument_in_chunks<CreateProductPayload>(
          *products.text, products.key, kRowsPerChunk, [&](std::vector<CreateProductPayload> chunk) {
            if (rows.empty()) {
              rows = std::move(chunk);
            } else {
              std::move(chunk.begin(), chunk.end(), std::back_inserter(rows));
            }
          });
    } catch (...) {
      complete = false;
    }
  }
  if (!complete) {
    // The straight reader left the text: the call document decides, with
    // the argument's own error texts.
    auto whole = products.whole();
    if (!whole) return std::unexpected(std::move(whole).error());
    rows = std::move(*whole);
  }
  const ImportProgress progress = [&app](std::size_t done, std::size_t total) {
    app.emit(kImportProgressEvent, json::to_json(ImportProgressEvent{done, total}));
  };
  const ImportNotice notice = [&app](const std::string& text) {
    app.emit(kImportNoticeEvent, json::to_json(text));
  };
  auto written = write_product_rows(db, std::move(rows), progress, notice);
  if (!written) return std::unexpected(written.error().display());
  return std::move(*written);
}

}  // namespace pelvaro::catalog
