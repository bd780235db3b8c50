#pragma once
// What one warehouse holds of an active product: the exact lookup by barcode
// or product code, many of them at once, and the search by name or code.
// Every lookup reads the same columns through one statement shape.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "db/connection.hpp"
#include "queries/row.hpp"

namespace pelvaro::queries {

// A product with its stock in one warehouse, as stored: prices in kuruş, the
// VAT rate in basis points, the time of the last change in Unix seconds (the
// product's, else the stock row's, else its creation). Numbers that cannot
// be read stand in as 1000 for the rate and 0 for the others; a unit that
// cannot be read (none joined) as "ADET".
struct WarehouseProductRow {
  std::string id;
  std::string product_code;
  std::optional<std::string> barcode;
  std::string name;
  std::optional<std::string> category;
  std::string unit = "ADET";
  std::int64_t vat_rate = 1000;
  std::int64_t purchase_price = 0;
  std::int64_t sale_price = 0;
  double min_stock_level = 0.0;
  double quantity = 0.0;  // to two decimals, as the reports round a stock figure
  std::int64_t updated_at = 0;
};

// Twelve columns from `first`: id, code, barcode, name, category name, unit
// code, VAT rate, purchase price, sale price, minimum stock, quantity, time
// of the last change. The id, code, name and category must read.
[[nodiscard]] db::DbResult<WarehouseProductRow> warehouse_product_row(const Row& r, int first = 0);

// The active product whose barcode or code matches exactly, with its stock
// in the warehouse; none when no row matches. Without a stored barcode the
// one asked for is shown.
[[nodiscard]] db::DbResult<std::optional<WarehouseProductRow>> find_warehouse_product(
    db::Connection& conn, const std::string& warehouse_id, const std::optional<std::string>& barcode,
    const std::optional<std::string>& product_code);

enum class ProductKey : bool { Barcode, Code };
// The active products of many barcodes or codes at once, 400 to a
// statement, keyed by the identifier that found them (a barcode's row shows
// that barcode). Identifiers that find nothing are absent; an unreadable row
// fails the whole lookup.
[[nodiscard]] db::DbResult<std::unordered_map<std::string, WarehouseProductRow>> find_warehouse_products(
    db::Connection& conn, const std::string& warehouse_id, const std::vector<std::string>& identifiers, ProductKey key);

// A search hit: the sale price in kuruş (0 when unreadable).
struct WarehouseProductBriefRow {
  std::string id;
  std::optional<std::string> barcode;
  std::string name;
  std::int64_t sale_price = 0;
  double quantity = 0.0;  // to two decimals, as the reports round a stock figure
};
// Up to 100 active products whose name or code holds the trimmed term
// (Turkish case folded; "%" and "_" stay wildcards), by name.
[[nodiscard]] db::DbResult<std::vector<WarehouseProductBriefRow>> search_warehouse_products(
    db::Connection& conn, const std::string& warehouse_id, std::string_view term);

}  // namespace pelvaro::queries
