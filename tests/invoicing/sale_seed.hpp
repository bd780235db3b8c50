/*
 * Gives tests a fixture that fills the catalog in SetUp and a way to write sales as already
 * completed rows. A test fills a SeedSale by hand, with bare_sale or with three_line_sale, changes
 * what it needs and passes it to plant. Nothing is calculated on the way, so whoever builds the
 * sale keeps its totals and lines in agreement.
 */
#pragma once
// Completed sales planted straight into the tables (no automatic documents),
// on a small catalog: model t1 (also a product) with variants v1 and v2, a
// variant v9 of a model that is no product, and the simple product sp1.
#include <fmt/format.h>

#include <string>
#include <vector>

#include "support/core_fixture.hpp"

namespace pelvaro::test {

// Tests fill this by position in braces, so the order of the fields matters. Amounts include VAT:
// 354 at rate 2000 (20%) holds 59 of VAT.
struct SeedItem {
  std::string variant;
  std::int64_t quantity = 1;
  std::int64_t unit_price = 0;
  std::int64_t vat_rate = 2000;
  std::int64_t vat_amount = 0;
  std::int64_t line_total = 0;
  std::string name = "Ürün";
  std::string barcode = "8690000000001";
};

struct SeedSale {
  std::string id;
  std::string receipt_no;
  std::int64_t total_gross = 0;
  std::int64_t total_vat = 0;
  std::int64_t total_discount = 0;
  std::string payment_method = "CASH";
  std::int64_t created_at = 1735732800;  // 2025-01-01 12:00 UTC
  std::string status = "COMPLETED";
  std::vector<SeedItem> items;
};

class SaleSeedFixture : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    // The variant sp1 shares its id with the simple product sp1 but belongs to model t9, so it can
    // be matched to a product only by its own id.
    exec(R"sql(
      INSERT INTO product_templates (id, model_code, name, base_price, tax_rate, attributes, created_at) VALUES
        ('t1', 'M1', 'Gömlek', 354, 2000, '[]', 0),
        ('t9', 'M9', 'Katalog Dışı', 100, 1000, '[]', 0);
      INSERT INTO products (id, product_type, code, name, unit_id, vat_rate, sale_price, created_at) VALUES
        ('t1', 'VARIANT', 'M1', 'Gömlek', 'unit-adet', 2000, 354, 0),
        ('sp1', 'SIMPLE', 'SP1', 'Çorap', 'unit-adet', 1000, 110, 0);
      INSERT INTO product_variants (id, template_id, sku, attribute_values, stock_quantity, created_at) VALUES
        ('v1', 't1', 'M1-S', '{}', 10, 0), ('v2', 't1', 'M1-M', '{}', 10, 0),
        ('v9', 't9', 'M9-S', '{}', 10, 0), ('sp1', 't9', 'SP1-V', '{}', 10, 0);
    )sql");
  }

  // Writes the sale first and then its lines, each with the id "<sale>-<index>" counted from 0.
  // Values go into the SQL text as they are, so strings must not contain a single quote.
  void plant(const SeedSale& s) {
    exec(fmt::format(
        "INSERT INTO sales (id, receipt_no, total_gross, total_vat, total_discount, payment_method, status, "
        "created_at) VALUES ('{}', '{}', {}, {}, {}, '{}', '{}', {})",
        s.id, s.receipt_no, s.total_gross, s.total_vat, s.total_discount, s.payment_method, s.status, s.created_at));
    for (std::size_t i = 0; i < s.items.size(); ++i) {
      const SeedItem& it = s.items[i];
      exec(fmt::format(
          "INSERT INTO sale_items (id, sale_id, variant_id, barcode, item_name, quantity, unit_price, vat_rate, "
          "vat_amount, line_total) VALUES ('{}-{}', '{}', '{}', '{}', '{}', {}, {}, {}, {}, {})",
          s.id, i, s.id, it.variant, it.barcode, it.name, it.quantity, it.unit_price, it.vat_rate, it.vat_amount,
          it.line_total));
    }
  }

  // Three lines at two rates: gross 1000, VAT 160, no discount.
  static SeedSale three_line_sale(const std::string& id, const std::string& receipt) {
    SeedSale s;
    s.id = id;
    s.receipt_no = receipt;
    s.total_gross = 1000;
    s.total_vat = 160;
    // The totals above are the sums of these lines: 354 + 236 + 410 = 1000 and 59 + 39 + 62 = 160.
    // A change here needs both totals changed too.
    s.items = {{"v1", 1, 354, 2000, 59, 354, "Gömlek S", "8690000000011"},
               {"v2", 2, 118, 2000, 39, 236, "Gömlek M", "8690000000028"},
               {"sp1", 4, 102, 1000, 62, 410, "Çorap", "8690000000035"}};
    return s;
  }
};

}  // namespace pelvaro::test
