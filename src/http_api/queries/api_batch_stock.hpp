#pragma once
// Many stock questions about one warehouse at once: every barcode and every
// product code asked, in order, found or not.
#include <optional>
#include <string>
#include <vector>

#include "db/connection.hpp"

namespace pelvaro::http_api {

struct BatchStockRequest {
  std::string warehouse_id;  // as it came in the path
  std::vector<std::string> barcodes;
  std::vector<std::string> product_codes;
  std::optional<std::string> fields;
  bool only_qty = false;
};

// The most identifiers (barcodes and product codes, each counted once) one
// batch may ask.
inline constexpr std::size_t kMaxBatchIdentifiers = 1'000;
// The largest answer a batch is given.
inline constexpr std::size_t kMaxBatchAnswerBytes = 8 * 1024 * 1024;

// Identifiers are looked up 400 to a statement. The answer's JSON text:
// {"results": one entry per barcode, then per product code, "warehouse_id"}.
// With `fields` (even without names) found products keep only those keys.
// None when the answer would pass kMaxBatchAnswerBytes: its size is summed
// entry by entry before any of it is built.
// A failing statement is an error; an unreadable row counts as a miss.
[[nodiscard]] db::DbResult<std::optional<std::string>> batch_lookup_warehouse_products(db::Connection& conn, const std::string& warehouse_id,
                                                          const std::vector<std::string>& barcodes,
                                                          const std::vector<std::string>& product_codes,
                                                          bool only_qty, const std::optional<std::string>& fields);

}  // namespace pelvaro::http_api
