/*
 * Turns small structs with defaults into INSERT statements, so a test names only the fields it
 * cares about. Each statement ends in a semicolon, which lets several be joined and run as one
 * text. Nothing is escaped: a single quote inside a quoted value has to be doubled by the caller.
 */
#pragma once
// SQL for planting catalog rows in tests: simple products with their
// barcodes and stock rows, textile models with variants. Values are test
// constants, so the text is built directly.
#include <fmt/format.h>

#include <optional>
#include <string>

namespace pelvaro::test {

struct ProductSeed {
  std::string id;
  std::string code;
  std::string name;
  std::int64_t created_at = 1'700'000'000;
  // Text that goes in without quotes, so a test can plant any SQL literal here, not just 0 or 1.
  std::string is_active = "1";
  std::string has_variants = "0";
  std::string category_id = "NULL";  // SQL literal
  std::string brand_id = "NULL";     // SQL literal
  // Carries its own quotes, since the statement adds none around the unit.
  std::string unit_id = "'unit-adet'";
  std::int64_t vat_rate = 1000;
  std::int64_t purchase_price = 5000;
  std::int64_t sale_price = 9900;
  // Kept as text so that the number reaches SQL exactly as written.
  std::string min_stock_level = "2.0";
  std::string updated_at = "NULL";  // SQL literal
};

inline std::string product_sql(const ProductSeed& p) {
  return fmt::format(
      "INSERT INTO products (id, product_type, code, name, category_id, brand_id, unit_id, vat_rate, "
      "purchase_price, sale_price, min_stock_level, has_variants, is_active, created_at, updated_at) "
      "VALUES ('{}', 'SIMPLE', '{}', '{}', {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {});",
      p.id, p.code, p.name, p.category_id, p.brand_id, p.unit_id, p.vat_rate, p.purchase_price, p.sale_price,
      p.min_stock_level, p.has_variants, p.is_active, p.created_at, p.updated_at);
}

// The owner's id goes into variant_id, the one owner column filled here.
inline std::string barcode_sql(const std::string& barcode, const std::string& owner_id) {
  return fmt::format("INSERT INTO barcodes (barcode, variant_id, created_at) VALUES ('{}', '{}', 1700000000);",
                     barcode, owner_id);
}

// The product is quoted by the statement, but the variant is not: pass "'v-1'" with its quotes, or
// leave it NULL. The quantity goes in as written.
inline std::string stock_sql(const std::string& id, const std::string& warehouse, const std::string& product,
                             const std::string& quantity, std::int64_t updated_at = 1'700'000'000,
                             const std::string& variant = "NULL") {
  return fmt::format(
      "INSERT INTO warehouse_stocks (id, warehouse_id, product_id, variant_id, quantity, updated_at) "
      "VALUES ('{}', '{}', '{}', {}, {}, {});",
      id, warehouse, product, variant, quantity, updated_at);
}

struct ModelSeed {
  std::string id;
  std::string model_code;
  std::string name;
  std::string brand = "NULL";   // SQL literal
  std::string season = "NULL";  // SQL literal
  std::int64_t base_price = 49900;
  std::int64_t tax_rate = 1000;
};

inline std::string model_sql(const ModelSeed& m) {
  // The doubled braces are fmt's escape, so the attributes column receives '{}', an empty JSON
  // object.
  return fmt::format(
      "INSERT INTO product_templates (id, model_code, name, brand, season, base_price, tax_rate, attributes, "
      "created_at) VALUES ('{}', '{}', '{}', {}, {}, {}, {}, '{{}}', 1700000000);",
      m.id, m.model_code, m.name, m.brand, m.season, m.base_price, m.tax_rate);
}

struct VariantSeed {
  std::string id;
  std::string template_id;
  std::string sku;
  std::string attribute_values = R"({"Renk":"Siyah","Beden":"M"})";
  std::int64_t cost_price = 20000;
  std::string price_override = "NULL";  // SQL literal
  std::int64_t stock_quantity = 7;
};

// The braces of the JSON in attribute_values need no doubling, because fmt reads placeholders in
// the format string and not in its arguments.
inline std::string variant_sql(const VariantSeed& v) {
  return fmt::format(
      "INSERT INTO product_variants (id, template_id, sku, attribute_values, cost_price, price_override, "
      "stock_quantity, created_at) VALUES ('{}', '{}', '{}', '{}', {}, {}, {}, 1700000000);",
      v.id, v.template_id, v.sku, v.attribute_values, v.cost_price, v.price_override, v.stock_quantity);
}

}  // namespace pelvaro::test
