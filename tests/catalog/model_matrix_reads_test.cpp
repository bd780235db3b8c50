/*
 * Seeds a database with SQL and compares the JSON that two read commands return for product models
 * and their variants. exec runs the joined statements that the seed helpers build, ok returns a
 * command's JSON and fails its error text. The comparisons are on raw text, so key order, number
 * format and array order are held fixed too.
 */
#include <gtest/gtest.h>

#include "support/catalog_seed.hpp"
#include "support/core_fixture.hpp"

namespace pelvaro {
namespace {

class ModelMatrixReadsTest : public test::CoreFixture {};

TEST_F(ModelMatrixReadsTest, ModelsNewestFirstWithTheirVariantCountsAndStock) {
  EXPECT_EQ(ok("list_models_for_matrix"), "[]");
  exec(test::model_sql({.id = "tm-1", .model_code = "GML", .name = "Gömlek", .brand = "'Pelvaro'",
                        .season = "'Yaz'"}) +
       "INSERT INTO product_templates (id, model_code, name, brand, season, base_price, tax_rate, attributes, "
       "created_at) VALUES ('tm-2', 'ETK', 'Etek', NULL, NULL, 30000, 2000, '[]', 1800000000);" +
       test::variant_sql({.id = "v-1", .template_id = "tm-1", .sku = "GML-1", .stock_quantity = 4}) +
       test::variant_sql({.id = "v-2", .template_id = "tm-1", .sku = "GML-2", .stock_quantity = -1}));
  // total_stock counts negative stock as it is: 4 + (-1) = 3 for tm-1. tm-2 has no variants and
  // must still be listed, with zeros.
  EXPECT_EQ(ok("list_models_for_matrix"),
            R"([{"id":"tm-2","model_code":"ETK","name":"Etek","brand":null,"season":null,"base_price":30000,)"
            R"("tax_rate":2000,"variant_count":0,"total_stock":0},)"
            R"({"id":"tm-1","model_code":"GML","name":"Gömlek","brand":"Pelvaro","season":"Yaz","base_price":49900,)"
            R"("tax_rate":1000,"variant_count":2,"total_stock":3}])");
}

TEST_F(ModelMatrixReadsTest, MatrixReadsColoursAndSizesFromTheAttributes) {
  // v-1 and v-2 cover the Turkish and the English keys. v-3's Renk is a number, which gives an
  // empty colour and no fallback to its color key. v-4's attributes are not JSON. Variants seeded
  // without a stock_quantity get the helper's default, the 7 expected below.
  exec(test::model_sql({.id = "tm", .model_code = "GML", .name = "Gömlek"}) +
       test::variant_sql({.id = "v-1", .template_id = "tm", .sku = "S1",
                          .attribute_values = R"({"Beden":"M","Renk":"Siyah"})", .stock_quantity = 3}) +
       test::variant_sql({.id = "v-2", .template_id = "tm", .sku = "S2",
                          .attribute_values = R"({"color":"Red","size":"L"})"}) +
       test::variant_sql({.id = "v-3", .template_id = "tm", .sku = "S3",
                          .attribute_values = R"({"Renk":5,"color":"Mavi","Beden":"XS"})"}) +
       test::variant_sql({.id = "v-4", .template_id = "tm", .sku = "S4", .attribute_values = "bozuk"}) +
       test::variant_sql({.id = "v-5", .template_id = "tm", .sku = "S5",
                          .attribute_values = R"({"Renk":"Beyaz","Beden":"M"})"}) +
       test::barcode_sql("B1", "v-1") + test::barcode_sql("B2", "v-1"));
  auto json = ok("get_model_matrix", R"({"templateId":"tm"})");
  EXPECT_EQ(json.rfind(R"({"template":{"id":"tm","model_code":"GML","name":"Gömlek","brand":null,"season":null,)"
                       R"("base_price":49900,"tax_rate":1000,"variant_count":0,"total_stock":0},"existing_variants":[)",
                       0),
            0u)
      << json;
  // v-1 has two barcodes and so gives two rows, each with its full stock of 3; adding up the rows
  // would count it twice.
  EXPECT_NE(json.find(R"({"variant_id":"v-1","sku":"S1","barcode":"B1","color":"Siyah","size":"M","stock_quantity":3})"),
            std::string::npos);
  EXPECT_NE(json.find(R"({"variant_id":"v-1","sku":"S1","barcode":"B2","color":"Siyah","size":"M","stock_quantity":3})"),
            std::string::npos);
  EXPECT_NE(json.find(R"({"variant_id":"v-3","sku":"S3","barcode":"","color":"","size":"XS","stock_quantity":7})"),
            std::string::npos);
  EXPECT_NE(json.find(R"({"variant_id":"v-4","sku":"S4","barcode":"","color":"","size":"","stock_quantity":7})"),
            std::string::npos);
  // Distinct non-empty values in sorted order: M from v-1 and v-5 is listed once, and v-3's Mavi
  // does not appear.
  EXPECT_NE(json.find(R"(],"available_colors":["Beyaz","Red","Siyah"],"available_sizes":["L","M","XS"]})"),
            std::string::npos)
      << json;
  // The id is matched untrimmed, so a trailing space finds no model.
  EXPECT_EQ(fails("get_model_matrix", R"({"templateId":"tm "})"), "SQLite Veritabanı Hatası: Query returned no rows");
}

}  // namespace
}  // namespace pelvaro
