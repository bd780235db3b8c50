#pragma once
// Indexes that our queries need beyond those of the schema's migrations.
// They are created when the database is opened (after the migrations), each
// with CREATE INDEX IF NOT EXISTS, and are no part of the numbered schema:
// the schema version stays where it is, so a file that carries them still
// opens in a build that does not know them (SQLite simply keeps them up to
// date), and a file without them gets them at its next open.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "db/connection.hpp"
#include "db/db_state.hpp"

namespace pelvaro::db {

struct PathIndex {
  std::string_view name;
  std::string_view sql;  // one CREATE INDEX IF NOT EXISTS statement
};

// The fixed list, in the order they are created.
std::span<const PathIndex> path_indexes();

// Whether the file holds the path index `name` (one made by an older
// program, or a file not opened by the writer yet, may lack it).
[[nodiscard]] DbResult<bool> has_path_index(Connection& conn, std::string_view name);

// Creates those of the list that the file lacks, in one transaction, and the
// kept product counts and search keys below (filled from the rows) when the
// file lacks any part of them. A file that already has everything is left
// untouched: the keys of products another program changed since are
// refreshed later, a few thousand at a time (refresh_product_search_keys),
// not at the open. Then, on this connection, the TEMP trigger that makes
// the keys of the products its own writes change.
[[nodiscard]] DbResult<void> create_path_indexes(Connection& conn);

// The TEMP trigger above (on a file that keeps the keys), and its removal,
// which answers whether there was one: a connection that stops trusting its
// schema may not write the indexes from a trigger.
[[nodiscard]] DbResult<void> make_search_keys_on_write(Connection& conn);
[[nodiscard]] DbResult<bool> stop_making_search_keys(Connection& conn);

// A write of many products on the writer's connection, inside one of its
// transactions, whose search keys are made together at its end (two
// statements for all of them) instead of by the TEMP trigger per row: in
// between, a product it marks stale is only noted. A transaction rolled
// back takes the notes back with it; a batch dropped unfinished leaves its
// products marked, for the refresh. Inert on a connection that makes no
// keys itself.
class SearchKeysBatch {
 public:
  [[nodiscard]] static DbResult<SearchKeysBatch> begin(Connection& conn);
  SearchKeysBatch(SearchKeysBatch&& other) noexcept;
  SearchKeysBatch& operator=(SearchKeysBatch&&) = delete;
  ~SearchKeysBatch();
  [[nodiscard]] DbResult<void> finish();

 private:
  explicit SearchKeysBatch(Connection* conn) : conn_(conn) {}
  Connection* conn_ = nullptr;
};

// A write of many products inside one transaction, whose kept product
// counts and in-stock marks are brought up to date together at its end
// instead of by the whole bracket of triggers per row: in between, a write
// only takes back the share of a product it touches first and notes it.
// The hold lives inside the transaction alone (a rollback takes it back);
// a batch dropped unfinished ends itself, so a commit never keeps it. Inert
// on a file that keeps no counts.
class KeptCountsBatch {
 public:
  [[nodiscard]] static DbResult<KeptCountsBatch> begin(Connection& conn);
  KeptCountsBatch(KeptCountsBatch&& other) noexcept;
  KeptCountsBatch& operator=(KeptCountsBatch&&) = delete;
  ~KeptCountsBatch();
  [[nodiscard]] DbResult<void> finish();

 private:
  explicit KeptCountsBatch(Connection* conn) : conn_(conn) {}
  Connection* conn_ = nullptr;
};

// Drops the kept product counts and search keys, their triggers with them,
// so that a bulk fill of many products runs no trigger per row; the next
// open makes them again, whole, from the rows as they stand then.
[[nodiscard]] DbResult<void> drop_kept_product_objects(Connection& conn);

// A product's stock, as the product list reads it: the sum over its stock
// rows in every warehouse (0.0 without any), or the quantity of its first
// stock row in one warehouse (NULL without one). `product` and `warehouse`
// are SQL expressions (a column, a placeholder).
std::string product_stock_everywhere(std::string_view product);
std::string product_stock_in_warehouse(std::string_view product, std::string_view warehouse);

// The number of products per active flag and category, of those among them
// in stock (over every warehouse), and of those in stock in each warehouse,
// kept in the file by triggers of the file itself: every program that writes
// products or stock rows keeps them (the triggers use plain SQL only), inside
// the writing transaction, so a reader's snapshot always holds the counts of
// the rows it sees. "In stock" is the stock expression above greater than
// 0.0, evaluated afresh for the products a write touches.
enum class ProductCountKind : int { Every = 0, InStock = 1, InStockInWarehouse = 2 };

// The kept count of products whose active flag equals `is_active` (the
// stored value compared with 1 or 0), in `category` when given, of `kind`
// (the warehouse for InStockInWarehouse). None when the file does not keep
// the counts (it was never opened for writing by this build).
[[nodiscard]] DbResult<std::optional<std::int64_t>> kept_product_count(Connection& conn, ProductCountKind kind,
                                                                        std::string_view warehouse, bool is_active,
                                                                        const std::optional<std::string>& category);

// The products in stock, over every warehouse and in each warehouse, each
// marked in the file with its name and active flag and kept by the same
// triggers as the counts: an in-stock page walks the marks in name order
// instead of every product, whatever share of them is out of stock. False
// where the file keeps none (as for the counts).
[[nodiscard]] DbResult<bool> keeps_in_stock_products(Connection& conn);

// The search keys of the products' names, codes and barcodes, kept in the
// file beside trigram indexes (FTS5), so that a "contains" search reads the
// indexes instead of folding every name or reading every barcode. The file's
// triggers only mark a product whose name, code, id or barcodes changed (or
// which came or went) as stale, in plain SQL, so any program can still write
// products and barcodes; on the writer's connection a TEMP trigger of its
// own makes a marked product's key at once, inside the writing transaction
// (create_path_indexes), so only another program's writes leave marks. A
// stale product's key is not to be trusted until it is refreshed, so a
// search folds the stale products' names itself. Refreshes the keys of at most `at_most` stale products (all when
// negative) on the writer's connection, in a transaction of its own (or a
// savepoint inside the caller's); answers how many are still stale.
[[nodiscard]] DbResult<bool> keeps_product_search_keys(Connection& conn);
// Whether any product's key waits for a refresh (false where none are kept).
[[nodiscard]] DbResult<bool> product_search_keys_stale(Connection& conn);
[[nodiscard]] DbResult<std::int64_t> refresh_product_search_keys(Connection& conn, std::int64_t at_most = -1);
// After a search that folded stale products itself: a writer job refreshes
// up to 5 000 of their keys, unless the database's last one is still on its
// way (DbState::refreshing_search_keys).
void refresh_product_search_keys_later(const DbState& db);

}  // namespace pelvaro::db
