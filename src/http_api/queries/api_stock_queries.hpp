#pragma once
// What one warehouse holds of a product as the local API writes it: prices
// in lira, the VAT rate in percent, the stock status and the time of the last
// change as RFC 3339 text.
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "json/json.hpp"
#include "queries/stock_lookup_queries.hpp"

namespace pelvaro::http_api {

// "IN_STOCK" above the minimum, "CRITICAL_STOCK" above 0, else "OUT_OF_STOCK".
std::string_view stock_status(double quantity, double min_stock_level);

// The key names of a "fields" text: split at ",", pieces trimmed, empty ones
// dropped.
std::set<std::string, std::less<>> product_field_set(std::string_view fields);

// The item's object; with `keep`, only the keys it names.
void write_warehouse_product_item(json::Writer& w, const queries::WarehouseProductRow& item,
                                  const std::set<std::string, std::less<>>* keep = nullptr);
std::string warehouse_product_item_json(const queries::WarehouseProductRow& item,
                                        const std::set<std::string, std::less<>>* keep = nullptr);
json::ObjectBuilder warehouse_product_brief_to_json(const queries::WarehouseProductBriefRow& item);

}  // namespace pelvaro::http_api
