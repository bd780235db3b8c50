/*
 * Gives catalog tests ready-filled payloads, small checks and a database fixture. card() and
 * edit() fill in the same type, unit, rate and prices, so an edit of a carded product changes just
 * what the test passes. seed_product() goes round the commands and writes SQL directly.
 */
#pragma once
// A migrated database plus small builders for product cards.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "json/types/catalog_types.hpp"
#include "support/db_fixture.hpp"

namespace pelvaro::catalog::testing {

inline CreateProductPayload card(std::string code, std::string name = "Keten Gömlek") {
  CreateProductPayload p;
  p.product_type = "SIMPLE";
  p.code = std::move(code);
  p.name = std::move(name);
  p.unit_id = "unit-adet";
  p.vat_rate = 1000;
  p.purchase_price = 10000;
  p.sale_price = 15000;
  p.min_stock_level = 0;
  return p;
}

inline UpdateProductPayload edit(std::string id, std::string code, std::string name = "Keten Gömlek") {
  UpdateProductPayload p;
  p.id = std::move(id);
  p.product_type = "SIMPLE";
  p.code = std::move(code);
  p.name = std::move(name);
  p.unit_id = "unit-adet";
  p.vat_rate = 1000;
  p.purchase_price = 10000;
  p.sale_price = 15000;
  p.min_stock_level = 0;
  return p;
}

inline bool matches(const std::string& text, const char* pattern) {
  return std::regex_match(text, std::regex(pattern));
}

// A valid EAN-13: 13 digits whose last is the check digit of the first 12.
inline bool valid_ean13(const std::string& code) {
  if (code.size() != 13) return false;
  int sum = 0;
  for (int i = 0; i < 12; ++i) {
    if (code[i] < '0' || code[i] > '9') return false;
    sum += (code[i] - '0') * (i % 2 == 0 ? 1 : 3);
  }
  // For "2000000000015" the sum is 2 * 1 + 1 * 3 = 5, so the check digit is 10 - 5 = 5. The outer
  // % 10 turns 10 into 0 when the sum ends in 0. A last character that is no digit falls outside 0
  // to 9 and never matches.
  return code[12] - '0' == (10 - sum % 10) % 10;
}

class CatalogFixture : public test::DbFixture {
 protected:
  std::int64_t count(const std::string& sql) const { return query_int(sql); }
  // A product row written straight into the table.
  void seed_product(const std::string& id, const std::string& code, int active = 1) const {
    // Both times are 100, so a test can tell whether a command stamped the row.
    exec("INSERT INTO products (id, product_type, code, name, unit_id, vat_rate, purchase_price, sale_price, "
         "is_active, created_at, updated_at) VALUES ('" + id + "', 'SIMPLE', '" + code + "', 'Eski', 'unit-adet', "
         "1800, 500, 900, " + std::to_string(active) + ", 100, 100)");
  }
};

}  // namespace pelvaro::catalog::testing
