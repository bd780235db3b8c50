/*
 * Fills and opens SQLite files for benchmarks. api_catalog_file is the way in: it has
 * open_bench_file migrate and open the file, compares the product count found there with
 * kApiProducts, and on a mismatch empties the three tables and has fill_api_catalog write them
 * again. Callers get only a path, where an empty string means failure. Row values derive from the
 * loop index alone, so a benchmark can work out an existing code or barcode from a number below
 * kApiProducts without querying.
 */
#pragma once
// A catalog of 50 000 simple products for the local API's benchmarks: each
// with one barcode ("869" + 10 digits) and a stock row in wh-01, half of them
// also in wh-02. Built once in the temporary folder and reused by later runs.
#include <fmt/format.h>

#include <filesystem>
#include <optional>
#include <string>

#include "db/database.hpp"
#include "db/pragmas.hpp"
#include "db/transaction.hpp"

namespace pelvaro::bench {

inline constexpr int kApiProducts = 50'000;

// Zero padding keeps the length at 13 digits: 42 gives 8690000000042.
inline std::string api_product_barcode(int i) { return fmt::format("869{:010}", i); }
inline std::string api_product_code(int i) { return fmt::format("STK-{:06}", i); }

inline db::DbResult<void> fill_api_catalog(db::Connection& c) {
  auto tx = db::Transaction::begin(c);
  if (!tx) return std::unexpected(tx.error());
  // Prepare, bind and run errors come back through one result type, so the loop below can stop at
  // the first failing insert, before the commit.
  auto run = [&](std::string_view sql, auto&&... args) -> db::DbResult<void> {
    auto st = c.prepare_cached(sql);
    if (!st) return std::unexpected(st.error());
    if (auto b = st->bind_all(args...); !b) return b;
    return st->run();
  };
  for (int i = 0; i < kApiProducts; ++i) {
    auto id = fmt::format("prd-{:06}", i);
    if (auto r = run("INSERT INTO products (id, product_type, code, name, category_id, unit_id, vat_rate, "
                     "purchase_price, sale_price, min_stock_level, has_variants, is_active, created_at) "
                     "VALUES (?1, 'SIMPLE', ?2, ?3, 'cat-tekstil', 'unit-adet', 1000, 5000, 9900, 2.0, 0, 1, ?4)",
                     id, api_product_code(i), fmt::format("Ürün {:06}", i), std::int64_t{1'700'000'000 + i});
        !r)
      return r;
    // A simple product has no variant row, so the variant_id column takes the product's own id.
    if (auto r = run("INSERT INTO barcodes (barcode, variant_id, created_at) VALUES (?1, ?2, 1700000000)",
                     api_product_barcode(i), id);
        !r)
      return r;
    // Quantities cycle from 0 to 6, so every seventh product has none in wh-01: product 14 has 0
    // there and 2.5 in wh-02, product 15 has 1 and no wh-02 row.
    if (auto r = run("INSERT INTO warehouse_stocks (id, warehouse_id, product_id, variant_id, quantity, updated_at) "
                     "VALUES (?1, 'wh-01', ?2, NULL, ?3, 1700000000)",
                     fmt::format("ws1-{:06}", i), id, static_cast<double>(i % 7));
        !r)
      return r;
    if (i % 2 == 0) {
      if (auto r = run("INSERT INTO warehouse_stocks (id, warehouse_id, product_id, variant_id, quantity, updated_at) "
                       "VALUES (?1, 'wh-02', ?2, NULL, 2.5, 1700000100)",
                       fmt::format("ws2-{:06}", i), id);
          !r)
        return r;
    }
  }
  return tx->commit();
}

// A benchmark file in $TMPDIR/pelvaro-bench, migrated, with a connection on
// it and the number of its products; none on failure.
struct BenchFile {
  std::string path;
  db::Connection conn;
  std::int64_t products = 0;
};
inline std::optional<BenchFile> open_bench_file(const std::string& name) {
  auto dir = std::filesystem::temp_directory_path() / "pelvaro-bench";
  std::filesystem::create_directories(dir);
  BenchFile f;
  f.path = (dir / name).string();
  {
    auto opened = db::open_database(f.path);
    if (!opened) return std::nullopt;
    opened->close();
  }
  auto conn = db::Connection::open(f.path);
  if (!conn || !db::apply_connection_pragmas(*conn)) return std::nullopt;
  f.conn = std::move(*conn);
  auto count = f.conn.prepare("SELECT COUNT(*) FROM products");
  // A failed step and a missing row both count as failure here.
  if (!count || !count->step().value_or(false)) return std::nullopt;
  f.products = count->get_int64(0);
  return f;
}

// The migrated, filled file; empty on failure.
inline std::string api_catalog_file() {
  auto file = open_bench_file("api-catalog.db");
  if (!file) return {};
  const std::string path = file->path;
  db::Connection* conn = &file->conn;
  // Only the count is compared: after a change to the inserted values alone, an existing full file
  // keeps its old rows until it is deleted.
  if (file->products != kApiProducts) {
    // The ids are fixed, so old rows must go before the fill inserts them again. The checkpoint
    // then moves the write-ahead log into the main file and truncates it.
    if (!conn->exec("DELETE FROM barcodes; DELETE FROM warehouse_stocks; DELETE FROM products;") ||
        !fill_api_catalog(*conn) || !conn->exec("PRAGMA wal_checkpoint(TRUNCATE)")) {
      return {};
    }
  }
  return path;
}

}  // namespace pelvaro::bench
