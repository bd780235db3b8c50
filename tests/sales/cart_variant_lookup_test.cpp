#include <gtest/gtest.h>

#include "sales/cart_variant_lookup.hpp"
#include "support/catalog_seed.hpp"
#include "support/db_fixture.hpp"
#include "support/query_plan.hpp"

namespace pelvaro::sales {
namespace {

class CartVariantLookupTest : public test::DbFixture {
 protected:
  void SetUp() override {
    DbFixture::SetUp();
    exec(test::model_sql({.id = "tm-1", .model_code = "MDL-1", .name = "Keten Gömlek", .brand = "'Pelvaro'",
                          .season = "'2026 Yaz'", .base_price = 59900, .tax_rate = 2000}) +
         test::model_sql({.id = "tm-2", .model_code = "MDL-2", .name = "Etek"}) +
         test::variant_sql({.id = "v-1", .template_id = "tm-1", .sku = "MDL-1-BEYAZ-M", .stock_quantity = 7}) +
         test::variant_sql({.id = "v-2", .template_id = "tm-1", .sku = "MDL-1-BEYAZ-L", .price_override = "54900"}) +
         test::variant_sql({.id = "v-3", .template_id = "tm-2", .sku = "MDL-2-S"}) +
         test::barcode_sql("2000000000011", "v-1") + test::barcode_sql("2000000000028", "v-2") +
         // A simple product whose code is also a variant's barcode.
         test::product_sql({.id = "p-1", .code = "2000000000011", .name = "Çorap"}) +
         test::product_sql({.id = "p-2", .code = "KMR-01", .name = "Kemer", .brand_id = "'brand-genel'",
                            .vat_rate = 2000, .purchase_price = 3000, .sale_price = 12000}) +
         test::barcode_sql("8690000000011", "p-2") + test::barcode_sql("8690000000028", "p-2") +
         test::stock_sql("s1", "wh-01", "p-2", "2.5") + test::stock_sql("s2", "wh-02", "p-2", "4") +
         test::product_sql({.id = "p-3", .code = "SPK-01", .name = "Şapka"}) +
         test::stock_sql("s3", "wh-01", "p-3", "2.5") + test::stock_sql("s4", "wh-03", "p-3", "1") +
         test::product_sql({.id = "p-4", .code = "ESK-01", .name = "Eski", .is_active = "0"}) +
         test::barcode_sql("8690000000035", "p-4"));
  }
  std::optional<CartVariantInfo> lookup(const std::string& code) {
    auto r = pooled_variant_by_barcode(state(), code);
    EXPECT_TRUE(r) << code << ": " << r.error().display();
    return r ? *r : std::nullopt;
  }
};

TEST_F(CartVariantLookupTest, AVariantBarcodeAnswersTheVariantAndWinsOverAProductCode) {
  auto v = lookup("2000000000011");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->variant_id, "v-1");
  EXPECT_EQ(v->template_id, "tm-1");
  EXPECT_EQ(v->model_code, "MDL-1");
  EXPECT_EQ(v->product_name, "Keten Gömlek");
  EXPECT_EQ(v->brand, "Pelvaro");
  EXPECT_EQ(v->season, "2026 Yaz");
  EXPECT_EQ(v->sku, "MDL-1-BEYAZ-M");
  EXPECT_EQ(v->barcode, "2000000000011");
  EXPECT_EQ(v->attribute_values, R"({"Renk":"Siyah","Beden":"M"})");
  EXPECT_EQ(v->tax_rate, 2000);
  EXPECT_EQ(v->cost_price, 20000);
  EXPECT_EQ(v->sale_price, 59900);  // no override: the model's price
  EXPECT_EQ(v->stock_quantity, 7);

  auto overridden = lookup("2000000000028");
  ASSERT_TRUE(overridden);
  EXPECT_EQ(overridden->sale_price, 54900);
}

TEST_F(CartVariantLookupTest, ASkuFindsAVariantOnlyThroughItsBarcodes) {
  auto by_sku = lookup("MDL-1-BEYAZ-L");
  ASSERT_TRUE(by_sku);
  EXPECT_EQ(by_sku->variant_id, "v-2");
  EXPECT_EQ(by_sku->barcode, "2000000000028");
  auto etek = lookup("MDL-2-S");  // v-3 has no barcode row
  EXPECT_FALSE(etek);
  // Without a barcode the SKU falls through to the simple products.
  exec(test::product_sql({.id = "p-9", .code = "MDL-2-S", .name = "Etek (tekil)"}));
  auto flat = lookup("MDL-2-S");
  ASSERT_TRUE(flat);
  EXPECT_EQ(flat->variant_id, "p-9");
}

TEST_F(CartVariantLookupTest, SimpleProductsAnswerAsTheirOwnModel) {
  struct Case {
    std::string code;
    std::string barcode;  // "*" : one of the product's two barcodes
  } cases[] = {{"KMR-01", "*"}, {"p-2", "*"}, {"8690000000028", "8690000000028"}};
  for (const auto& c : cases) {
    auto v = lookup(c.code);
    ASSERT_TRUE(v) << c.code;
    EXPECT_EQ(v->variant_id, "p-2");
    EXPECT_EQ(v->template_id, "p-2");
    EXPECT_EQ(v->model_code, "KMR-01");
    EXPECT_EQ(v->sku, "KMR-01");
    EXPECT_EQ(v->product_name, "Kemer");
    EXPECT_EQ(v->brand, "Genel / Standart");
    EXPECT_EQ(v->season, "Genel");
    EXPECT_EQ(v->attribute_values, "{}");
    EXPECT_EQ(v->tax_rate, 2000);
    EXPECT_EQ(v->cost_price, 3000);
    EXPECT_EQ(v->sale_price, 12000);
    // Two barcode rows, yet each stock row counts once: 2.5 + 4.
    EXPECT_EQ(v->stock_quantity, 6) << c.code;
    if (c.barcode == "*")
      EXPECT_TRUE(v->barcode == "8690000000011" || v->barcode == "8690000000028") << v->barcode;
    else
      EXPECT_EQ(v->barcode, c.barcode);
  }
  auto plain = lookup("SPK-01");
  ASSERT_TRUE(plain);
  EXPECT_FALSE(plain->brand);
  EXPECT_EQ(plain->barcode, "SPK-01");  // no barcode rows: its code
  EXPECT_EQ(plain->stock_quantity, 3);  // 2.5 + 1 cut toward zero
}

TEST_F(CartVariantLookupTest, UnknownBlankPaddedAndDeactivatedCodesAnswerNothing) {
  for (const char* code : {"", "yok", "KMR-01 ", " KMR-01", "kmr-01", "ESK-01", "8690000000035", "p-4"})
    EXPECT_FALSE(lookup(code)) << '"' << code << '"';
}

// A UPC-A code and the EAN-13 code with a leading 0 are one article number:
// either form finds the product stored under the other, which keeps its code.
TEST_F(CartVariantLookupTest, UpcAAndItsEan13FormFindTheSameProduct) {
  exec(test::product_sql({.id = "p-upc", .code = "UPC-01", .name = "Bere"}) +
       test::barcode_sql("0036000291452", "p-upc") + test::barcode_sql("036000291469", "v-3") +
       // Both forms stored, on two products: each form finds its own.
       test::product_sql({.id = "p-12", .code = "UPC-12", .name = "Atkı"}) +
       test::product_sql({.id = "p-13", .code = "UPC-13", .name = "Eldiven"}) +
       test::barcode_sql("036000291476", "p-12") + test::barcode_sql("0036000291476", "p-13"));
  struct Case {
    std::string code;
    std::string variant;
    std::string barcode;
  } cases[] = {
      {"036000291452", "p-upc", "0036000291452"}, {"0036000291452", "p-upc", "0036000291452"},
      {"0036000291469", "v-3", "036000291469"},   {"036000291469", "v-3", "036000291469"},
      {"036000291476", "p-12", "036000291476"},   {"0036000291476", "p-13", "0036000291476"},
  };
  for (const auto& c : cases) {
    auto v = lookup(c.code);
    ASSERT_TRUE(v) << c.code;
    EXPECT_EQ(v->variant_id, c.variant) << c.code;
    EXPECT_EQ(v->barcode, c.barcode) << c.code;
  }
  // Only those two forms: no other length or leading digit is tried.
  for (const char* code : {"36000291452", "00036000291452", "1036000291452", "03600029145A"})
    EXPECT_FALSE(lookup(code)) << code;
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM barcodes WHERE barcode IN ('0036000291452', '036000291469')"), 2);
}

// The sale writes a stand-in variant (generic model, variant id = product id,
// SKU = the scanned barcode) for a simple product it sells.
TEST_F(CartVariantLookupTest, ASoldSimpleProductStillLooksUpAsItself) {
  exec("INSERT INTO product_templates (id, model_code, name, brand, season, base_price, tax_rate, attributes, "
       "created_at) VALUES ('tmpl-generic', 'MDL-GENERIC', 'Muhtelif / Tanımsız Ürün', 'Pelvaro', 'Genel', 100, "
       "0, '[]', 1);"
       "INSERT INTO product_variants (id, template_id, sku, attribute_values, cost_price, price_override, "
       "stock_quantity, created_at) VALUES ('p-2', 'tmpl-generic', '8690000000011', '{}', 0, 100, -1, 1);"
       "INSERT INTO product_variants (id, template_id, sku, attribute_values, cost_price, price_override, "
       "stock_quantity, created_at) VALUES ('p-3', 'tmpl-generic', 'SPK-01', '{}', 0, 100, -1, 1);" +
       test::barcode_sql("SPK-01", "p-3"));
  for (const char* code : {"8690000000011", "KMR-01", "SPK-01"}) {
    auto v = lookup(code);
    ASSERT_TRUE(v) << code;
    EXPECT_EQ(v->template_id, v->variant_id) << code;
    EXPECT_TRUE(v->product_name == "Kemer" || v->product_name == "Şapka") << code;
    EXPECT_EQ(v->season, "Genel");
  }
  EXPECT_EQ(lookup("8690000000011")->sale_price, 12000);
}

// Only the generic model's variants stand in: a variant of a real model is
// the variant even when its id is also a product's id, and a generic variant
// of a code no product has is found as it was sold.
TEST_F(CartVariantLookupTest, OnlyGenericVariantsWithAProductsIdStandIn) {
  exec("INSERT INTO product_templates (id, model_code, name, brand, season, base_price, tax_rate, attributes, "
       "created_at) VALUES ('tmpl-generic', 'MDL-GENERIC', 'Muhtelif / Tanımsız Ürün', 'Pelvaro', 'Genel', 100, "
       "0, '[]', 1);" +
       test::variant_sql({.id = "p-3", .template_id = "tm-2", .sku = "MDL-2-M", .stock_quantity = 4}) +
       test::barcode_sql("2000000000035", "p-3") +
       "INSERT INTO product_variants (id, template_id, sku, attribute_values, cost_price, price_override, "
       "stock_quantity, created_at) VALUES ('gen-1', 'tmpl-generic', '2999000000019', '{}', 0, 4500, -1, 1);" +
       test::barcode_sql("2999000000019", "gen-1"));
  auto modelled = lookup("2000000000035");
  ASSERT_TRUE(modelled);
  EXPECT_EQ(modelled->template_id, "tm-2");
  EXPECT_EQ(modelled->stock_quantity, 4);
  auto generic = lookup("2999000000019");
  ASSERT_TRUE(generic);
  EXPECT_EQ(generic->variant_id, "gen-1");
  EXPECT_EQ(generic->template_id, "tmpl-generic");
  EXPECT_EQ(generic->sale_price, 4500);
}

TEST_F(CartVariantLookupTest, AnUnreadableRowIsAnErrorNotAFallback) {
  exec("UPDATE product_variants SET stock_quantity = 1.5 WHERE id = 'v-1'");
  auto r = pooled_variant_by_barcode(state(), "2000000000011");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().display(),
            "SQLite Veritabanı Hatası: Invalid column type Real at index: 12, name: stock_quantity");
}

// Every catalog table of both statements is reached by a key or index
// search (the warehouses' few rows may be walked to drive the stock index),
// and each statement's searches run one after another up to the first row
// found, with no intermediate result gathered first.
TEST_F(CartVariantLookupTest, NeitherStatementScansATable) {
  auto conn = inspect();
  for (auto sql : {cart_variant_catalog_sql(), cart_variant_flat_sql()}) {
    auto plan = test::query_plan(conn, std::string(sql));
    ASSERT_FALSE(plan.empty());
    for (const auto& name : test::scanned(plan)) EXPECT_EQ(name, "sw") << test::joined(plan);
    for (const auto& line : plan) EXPECT_EQ(line.find("MATERIALIZE"), std::string::npos) << test::joined(plan);
  }
}

}  // namespace
}  // namespace pelvaro::sales
