/*
 * Answers a batch with two lookups, one by barcode and one by product code, then writes one entry
 * per identifier from the resulting tables. The entries are written twice: first into throwaway
 * writers that only give their size, then into the real answer once the sum is known to fit. Both
 * passes must hand write_entry the same arguments, or the size checked is not the size sent.
 */
#include "http_api/queries/api_batch_stock.hpp"

#include <unordered_map>

#include "db/try.hpp"
#include "http_api/queries/api_stock_queries.hpp"
#include "json/json.hpp"
#include "queries/stock_lookup_queries.hpp"

namespace pelvaro::http_api {

namespace {

using Table = std::unordered_map<std::string, queries::WarehouseProductRow>;

// An identifier missing from the table still gets an entry, so the results match the identifiers
// one to one. `keep` has a say only in the full form; with only_qty the field filter changes
// nothing.
void write_entry(json::Writer& w, const std::string& identifier, const Table& table, bool only_qty,
                 const std::set<std::string, std::less<>>* keep) {
  w.begin_object();
  auto hit = table.find(identifier);
  if (hit == table.end()) {
    w.member("found", false);
    w.member("identifier", identifier);
    w.member("quantity", 0.0);
  } else if (only_qty) {
    w.member("found", true);
    w.member("identifier", identifier);
    w.member("product_id", hit->second.id);
    w.member("quantity", hit->second.quantity);
  } else {
    w.member("found", true);
    w.member("identifier", identifier);
    w.key("product");
    write_warehouse_product_item(w, hit->second, keep);
  }
  w.end_object();
}

}  // namespace

db::DbResult<std::optional<std::string>> batch_lookup_warehouse_products(db::Connection& conn, const std::string& warehouse_id,
                                                          const std::vector<std::string>& barcodes,
                                                          const std::vector<std::string>& product_codes,
                                                          bool only_qty, const std::optional<std::string>& fields) {
  const Table by_barcode =
      TRY(queries::find_warehouse_products(conn, warehouse_id, barcodes, queries::ProductKey::Barcode));
  const Table by_code = TRY(queries::find_warehouse_products(conn, warehouse_id, product_codes, queries::ProductKey::Code));
  std::set<std::string, std::less<>> keep;
  // An empty `fields` text still gives a filter; only an absent one leaves the pointer null.
  if (fields) keep = product_field_set(*fields);
  const auto* filter = fields ? &keep : nullptr;

  // Sized first, one entry at a time, so an answer too large is never held.
  std::size_t size = 64 + warehouse_id.size();
  for (const auto* list : {&barcodes, &product_codes}) {
    const Table& table = list == &barcodes ? by_barcode : by_code;
    for (const auto& id : *list) {
      json::Writer entry;
      write_entry(entry, id, table, only_qty, filter);
      // The 1 pays for the comma between entries; the 64 in the starting size pays for the outer
      // keys and brackets.
      size += entry.size() + 1;
      if (size > kMaxBatchAnswerBytes) return std::nullopt;
    }
  }

  json::Writer w;
  w.reserve(size);
  w.begin_object();
  w.key("results");
  w.begin_array();
  for (const auto& b : barcodes) write_entry(w, b, by_barcode, only_qty, filter);
  for (const auto& c : product_codes) write_entry(w, c, by_code, only_qty, filter);
  w.end_array();
  w.member("warehouse_id", warehouse_id);
  w.end_object();
  return std::move(w).take();
}

}  // namespace pelvaro::http_api
