#pragma once
// The single-row reads that the catalog's writer jobs make inside their
// transactions. Each prepares its statement afresh, binds ?1, ?2, …, steps
// once and reads the first row; the caller decides what a failure means
// (most treat it as "no such row" or "false").
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "db/connection.hpp"

namespace pelvaro::catalog {

inline constexpr std::string_view kFallbackWarehouse = "wh-01";
inline constexpr std::string_view kFallbackUnit = "unit-adet";

struct CodeHolder {
  std::string id;
  std::int64_t is_active = 0;
};

namespace lookups {

db::DbResult<bool> unit_exists(db::Connection& c, std::string_view unit_id);
db::DbResult<bool> category_exists(db::Connection& c, std::string_view category_id);
// The id itself when a product has it ("SELECT id FROM products WHERE id = ?1").
db::DbResult<std::string> product_id_row(db::Connection& c, std::string_view id);
// The product that holds a stock code, with its active flag.
db::DbResult<CodeHolder> product_code_row(db::Connection& c, std::string_view code);
db::DbResult<std::string> default_warehouse_row(db::Connection& c);
db::DbResult<bool> product_exists(db::Connection& c, std::string_view id);
// Another product (id differs) already has the code.
db::DbResult<bool> code_taken(db::Connection& c, std::string_view code, std::string_view id);
db::DbResult<bool> product_invoiced(db::Connection& c, std::string_view id);
db::DbResult<bool> product_sold(db::Connection& c, std::string_view id);
db::DbResult<bool> stock_row_exists(db::Connection& c, std::string_view warehouse_id, std::string_view product_id);
db::DbResult<bool> barcode_exists(db::Connection& c, std::string_view barcode);

}  // namespace lookups

// An existence test whose failure counts as false.
bool true_or_false(const db::DbResult<bool>& answer);

// The active default warehouse; "wh-01" when there is none or the read fails.
std::string default_warehouse(db::Connection& c);
// A given warehouse id, trimmed, when it is not blank (not looked up);
// otherwise the default warehouse.
std::string chosen_warehouse(db::Connection& c, const std::optional<std::string>& given);
// The same with a default looked up beforehand.
std::string chosen_warehouse(const std::optional<std::string>& given, const std::string& fallback);

}  // namespace pelvaro::catalog
