// A model's stock is its variants' pieces: a count of a model counts its
// variants, and no road writes a stock row of the model's own.
#include <gtest/gtest.h>

#include <string>

#include "support/core_fixture.hpp"

namespace pelvaro {
namespace {

// Seeds one model as two records under the same id 'p-model': a products row of type VARIANT and a
// template that owns variants v-s (7 pieces) and v-m (12 pieces). The simple product p-a and the
// supplier acc-s are there for the contrast case and the invoices.
class ModelStockTest : public test::CoreFixture {
 protected:
  // The base set-up has to come first: the seed names 'unit-adet', which is not inserted here.
  void SetUp() override {
    CoreFixture::SetUp();
    exec(R"sql(
      INSERT INTO products (id, product_type, code, name, unit_id, purchase_price, created_at)
        VALUES ('p-model', 'VARIANT', 'MDL-1', 'Poplin Elbise', 'unit-adet', 100, 0);
      INSERT INTO product_templates (id, model_code, name, base_price, tax_rate, attributes, created_at)
        VALUES ('p-model', 'MDL-1', 'Poplin Elbise', 500, 1000, '[]', 0);
      INSERT INTO product_variants (id, template_id, sku, attribute_values, cost_price, stock_quantity, created_at)
        VALUES ('v-s', 'p-model', 'MDL-1-S', '{"Beden":"S"}', 100, 7, 0),
               ('v-m', 'p-model', 'MDL-1-M', '{"Beden":"M"}', 100, 12, 0);
      INSERT INTO products (id, code, name, unit_id, created_at) VALUES ('p-a', 'A', 'Gömlek', 'unit-adet', 0);
      INSERT INTO accounts (id, account_type, code, name, created_at) VALUES ('acc-s', 'SUPPLIER', 'S1', 'Tedarikçi', 0);
    )sql");
  }
  // Filters on product_id alone, so a row in another warehouse, or one carrying a variant_id under
  // the model's product id, would be counted too.
  std::int64_t model_rows() { return query_int("SELECT count(*) FROM warehouse_stocks WHERE product_id = 'p-model'"); }
  // `line` is pasted in as raw JSON, so it must be a complete item object; neither argument is
  // escaped.
  static std::string invoice(const std::string& no, const std::string& line) {
    return R"({"payload":{"invoice_type":"PURCHASE","invoice_no":")" + no +
           R"(","account_id":"acc-s","warehouse_id":"","issue_date":1735732800,"items":[)" + line + "]}}";
  }
  // `variants` is a raw JSON array. The top-level counted_quantity stays 0 so that a count which
  // succeeds must have taken its figures from the variants.
  std::string count(const std::string& warehouse, const std::string& variants) {
    return R"({"payload":{"warehouse_id":")" + warehouse +
           R"(","product_id":"p-model","counted_quantity":0,"variants":)" + variants + "}}";
  }
};

TEST_F(ModelStockTest, AModelIsCountedByItsVariants) {
  // Compared in full, because it is the text that tells the user where to enter the count instead.
  const std::string model_text =
      "Doğrulama Hatası: Bu ürün bir model: stoğu beden/renk varyantlarında tutulur. Sayımı varyant başına girin "
      "(Sayım penceresi varyantları listeler) ya da stoğu Renk × Beden Matrisi'nden değiştirin";
  // An absent variant list and an empty one get the same refusal. The others each break one rule:
  // wrong warehouse, foreign variant, repeated variant, fractional piece count.
  struct Case {
    std::string args, error;
  } refusals[] = {
      {R"({"payload":{"warehouse_id":"wh-01","product_id":"p-model","counted_quantity":19}})", model_text},
      {count("wh-01", "[]"), model_text},
      {count("wh-02", R"([{"variant_id":"v-s","counted_quantity":1}])"),
       "Doğrulama Hatası: Modelin varyant stoğu varsayılan depoda tutulur: sayımı varsayılan depoda yapın"},
      {count("wh-01", R"([{"variant_id":"v-x","counted_quantity":1}])"), "Doğrulama Hatası: Varyant bu modelin değil: v-x"},
      {count("wh-01", R"([{"variant_id":"v-s","counted_quantity":1},{"variant_id":"v-s","counted_quantity":2}])"),
       "Doğrulama Hatası: Varyant sayımda iki kez var: v-s"},
      {count("wh-01", R"([{"variant_id":"v-s","counted_quantity":1.5}])"),
       "Varyantın sayılan miktarı sıfır veya pozitif bir tam sayı olmalıdır"},
  };
  for (const auto& c : refusals) EXPECT_EQ(fails("erp_execute_stock_count", c.args), c.error) << c.args;
  // Neither count can be negative, so a sum of 0 proves that both tables are empty after the
  // refusals.
  EXPECT_EQ(query_int("SELECT (SELECT count(*) FROM stock_counts) + (SELECT count(*) FROM stock_movements)"), 0);

  // 19 pieces counted as 5 and 14: the variants hold them, no model row (a
  // stray one an earlier count left goes).
  exec("INSERT INTO warehouse_stocks (id, warehouse_id, product_id, variant_id, quantity, updated_at) "
       "VALUES ('ws-stray', 'wh-01', 'p-model', NULL, 19, 0)");
  // The split moves from 7 and 12 to 5 and 14, while the total stays 19.
  ok("erp_execute_stock_count",
     count("wh-01", R"([{"variant_id":"v-s","counted_quantity":5},{"variant_id":"v-m","counted_quantity":14}])"));
  // The ordered subquery fixes the order of the joined text, v-m before v-s. Expected and counted
  // figures print as 12.0 and 14.0 because the count lines hold them as reals.
  EXPECT_EQ(query_text("SELECT group_concat(variant_id || ':' || expected_qty || '>' || counted_qty, ' ') FROM "
                       "(SELECT * FROM stock_count_lines ORDER BY variant_id)"),
            "v-m:12.0>14.0 v-s:7.0>5.0");
  // The total was 19 before the count as well, so this line alone would not notice a count that
  // did nothing; the lines and movements around it show the change.
  EXPECT_EQ(query_int("SELECT SUM(stock_quantity) FROM product_variants WHERE template_id = 'p-model'"), 19);
  // Each movement holds counted minus expected: 14 - 12 = 2 for v-m and 5 - 7 = -2 for v-s.
  EXPECT_EQ(query_text("SELECT group_concat(variant_id || ':' || delta || ':' || reason, ' ') FROM "
                       "(SELECT * FROM stock_movements ORDER BY variant_id)"),
            "v-m:2:COUNT_DIFF v-s:-2:COUNT_DIFF");
  EXPECT_EQ(model_rows(), 0);
  // A simple product is not counted by variants.
  EXPECT_EQ(fails("erp_execute_stock_count",
                  R"({"payload":{"warehouse_id":"wh-01","product_id":"p-a","counted_quantity":1,"variants":[{"variant_id":"v-s","counted_quantity":1}]}})"),
            "Doğrulama Hatası: Varyantları olmayan bir ürün varyant başına sayılamaz");
}

// Tries the bulk update, the transfer and the purchase invoice with the bare model id, then shows
// that an invoice naming a variant does go through.
TEST_F(ModelStockTest, NoRoadWritesAStockRowOfTheModel) {
  const std::string refused = "Bu ürün bir model: stoğu beden/renk varyantlarında tutulur.";
  struct Case {
    const char* command;
    std::string args;
  } roads[] = {
      {"erp_bulk_update_stocks", R"({"items":[{"product_id":"p-model","quantity":19}]})"},
      {"erp_execute_stock_transfer",
       R"({"fromWarehouseId":"wh-01","toWarehouseId":"wh-02","productId":"p-model","quantity":1})"},
      {"erp_save_invoice",
       invoice("A-1", R"({"product_id":"p-model","quantity":3,"unit_price":100,"discount_rate":0,"tax_rate":1000})")},
  };
  // The loop asks just for the word "model" in each error, so the commands may word their refusals
  // differently.
  for (const auto& c : roads) {
    const std::string error = fails(c.command, c.args);
    EXPECT_NE(error.find("model"), std::string::npos) << c.command << ": " << error;
  }
  // The bulk update is held to the exact opening sentence as well.
  EXPECT_NE(fails("erp_bulk_update_stocks", roads[0].args).find(refused), std::string::npos);
  EXPECT_EQ(model_rows(), 0);
  // The refused invoice must leave no header behind either, not just no stock row.
  EXPECT_EQ(query_int("SELECT count(*) FROM invoices"), 0);

  // An invoice line that names the model's variant moves that variant.
  ok("erp_save_invoice",
     invoice("A-2", R"({"product_id":"p-model","variant_id":"v-s","quantity":3,"unit_price":100,"discount_rate":0,"tax_rate":1000})"));
  // 7 seeded pieces plus 3 bought make 10.
  EXPECT_EQ(query_int("SELECT stock_quantity FROM product_variants WHERE id = 'v-s'"), 10);
  // One movement is expected, for the purchase of 3.
  EXPECT_EQ(query_text("SELECT reason || ':' || delta FROM stock_movements"), "INBOUND:3");
  EXPECT_EQ(model_rows(), 0);
}

}  // namespace
}  // namespace pelvaro
