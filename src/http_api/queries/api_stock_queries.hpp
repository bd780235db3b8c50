#pragma once
// What one warehouse holds of a product: the exact lookup by barcode or
// product code, the search by name or code, and the stock status rule that
// the batch lookup shares.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "db/connection.hpp"
#include "json/json.hpp"
#include "queries/row.hpp"

namespace pelvaro::http_api {

struct WarehouseProductItem {
  std::string id;
  std::string product_code;
  std::optional<std::string> barcode;
  std::string name;
  std::optional<std::string> category;
  std::string unit;
  double vat_rate = 10.0;  // percent
  double buy_price = 0.0;  // lira
  double sale_price = 0.0;
  double quantity = 0.0;
  std::string status;
  std::string updated_at;  // RFC 3339, UTC
};

struct WarehouseProductBrief {
  std::string id;
  std::optional<std::string> barcode;
  std::string name;
  double sale_price = 0.0;
  double quantity = 0.0;
};

// "IN_STOCK" above the minimum, "CRITICAL_STOCK" above 0, else "OUT_OF_STOCK".
std::string_view stock_status(double quantity, double min_stock_level);

// "YYYY-MM-DDTHH:MM:SSZ" (the year padded to four digits at least); 0 and
// below give the epoch.
std::string format_rfc3339_timestamp(std::int64_t unix_seconds);

// The key names of a "fields" text: split at ",", pieces trimmed, empty ones
// dropped.
std::set<std::string, std::less<>> product_field_set(std::string_view fields);

// The item's object; with `keep`, only the keys it names.
void write_warehouse_product_item(json::Writer& w, const WarehouseProductItem& item,
                                  const std::set<std::string, std::less<>>* keep = nullptr);
std::string warehouse_product_item_json(const WarehouseProductItem& item,
                                        const std::set<std::string, std::less<>>* keep = nullptr);
json::ObjectBuilder warehouse_product_brief_to_json(const WarehouseProductBrief& item);

// Columns 3 to 11 of a stock row (name, category name, unit code, VAT rate,
// purchase price, sale price, minimum stock, quantity, time of the last
// change) into the item, with the fallbacks of unreadable numbers; the name
// and the category must read.
[[nodiscard]] db::DbResult<void> map_stock_columns(const queries::Row& r, WarehouseProductItem& item);

// One active product whose barcode or code matches exactly, with its stock in
// the warehouse; none when no row matches. A failing statement or an
// unreadable required column is an error.
[[nodiscard]] db::DbResult<std::optional<WarehouseProductItem>> find_warehouse_product_item(
    db::Connection& conn, const std::string& warehouse_id, const std::optional<std::string>& barcode,
    const std::optional<std::string>& product_code);

// Up to 100 active products whose name or code contains the trimmed term
// (LIKE, wildcards not escaped), by name. Rows with an unreadable id, barcode
// or name are skipped; a failing statement is an error.
[[nodiscard]] db::DbResult<std::vector<WarehouseProductBrief>> search_warehouse_products(db::Connection& conn,
                                                                           const std::string& warehouse_id,
                                                                           std::string_view term);

}  // namespace pelvaro::http_api
