#pragma once
// The five-line sale of the sale benchmarks and the catalog it sells from:
// one template "t1" with five variants v1..v5, a million of each in wh-01.
#include <fmt/format.h>

#include <string>

#include "json/types/sale_types.hpp"

namespace pelvaro::bench {

inline constexpr int kSaleLines = 5;

inline SaleRecord five_line_sale(const std::string& receipt) {
  SaleRecord s;
  s.id = "S-" + receipt;
  s.receipt_no = receipt;
  s.payment_method = "CASH";
  for (int k = 1; k <= kSaleLines; ++k) {
    const std::string n = std::to_string(k);
    s.items.push_back(SaleItemRecord{fmt::format("{}-{}", receipt, n), "v" + n, "869v" + n, "Gömlek v" + n, 2, 11800,
                                     1800, 3600, 23600});
    s.total_gross += 23600;
    s.total_vat += 3600;
  }
  s.created_at = 1700000000;
  return s;
}

// The template, its product row and the five variants with their stock.
inline std::string sale_catalog_sql() {
  std::string seed =
      "INSERT OR IGNORE INTO product_templates (id, model_code, name, base_price, tax_rate, attributes, created_at) "
      "VALUES ('t1', 'M1', 'Gömlek', 11800, 1800, '[]', 0);"
      "INSERT OR IGNORE INTO products (id, product_type, code, name, unit_id, created_at) "
      "VALUES ('t1', 'VARIANT', 'M1', 'Gömlek', 'unit-adet', 0);";
  for (int k = 1; k <= kSaleLines; ++k) {
    seed += fmt::format(
        "INSERT OR IGNORE INTO product_variants (id, template_id, sku, attribute_values, stock_quantity, created_at) "
        "VALUES ('v{0}', 't1', 'M1-{0}', '{{}}', 1000000, 0);"
        "INSERT OR IGNORE INTO warehouse_stocks (id, warehouse_id, product_id, variant_id, quantity, updated_at) "
        "VALUES ('ws{0}', 'wh-01', 't1', 'v{0}', 1000000, 0);",
        k);
  }
  return seed;
}

}  // namespace pelvaro::bench
