// Creation, update and import read a product card's fields by one rule: a
// minimum stock of -5 is refused by all three in the same words, and a card
// one of them accepts is not refused by another.
#include <gtest/gtest.h>

#include "support/core_fixture.hpp"

namespace pelvaro {
namespace {

using ProductFieldsTest = test::CoreFixture;

std::string card(const std::string& fields) {
  return R"({"product_type":"SIMPLE","unit_id":"unit-adet","vat_rate":1000,"purchase_price":100,"sale_price":200,)"
         R"("barcodes":[],)" +
         fields + "}";
}

TEST_F(ProductFieldsTest, OneRuleForCreateUpdateAndImport) {
  const std::string id = ok("erp_create_product", R"({"payload":)" + card(R"("code":"K-1","name":"Gömlek","min_stock_level":0)") + "}");
  const std::string before = dump();
  EXPECT_EQ(fails("erp_create_product", R"({"payload":)" + card(R"("code":"K-2","name":"Kazak","min_stock_level":-5)") + "}"),
            "Kritik stok seviyesi negatif olamaz");
  EXPECT_EQ(fails("erp_update_product",
                  R"({"payload":)" + card(R"("id":)" + id + R"(,"code":"K-1","name":"Gömlek","min_stock_level":-5)") + "}"),
            "Kritik stok seviyesi negatif olamaz");
  EXPECT_EQ(ok("erp_bulk_create_products",
               R"({"products":[)" + card(R"("code":"K-2","name":"Kazak","min_stock_level":-5)") + "]}"),
            R"({"success_count":0,"created_ids":[],"errors":["1. satır (Kazak): Kritik stok seviyesi negatif olamaz"],)"
            R"("refused":[{"row":1,"field":"min_stock_level","text":"Kritik stok seviyesi negatif olamaz"}]})");
  EXPECT_EQ(dump(), before);

  // What the creation took, an update of only the name takes too.
  EXPECT_EQ(ok("erp_update_product",
               R"({"payload":)" + card(R"("id":)" + id + R"(,"code":"K-1","name":"Keten Gömlek","min_stock_level":0)") + "}"),
            "null");
  const std::string bare_id = id.substr(1, id.size() - 2);  // the answer is a JSON text
  EXPECT_EQ(query_text("SELECT name FROM products WHERE id = '" + bare_id + "'"), "Keten Gömlek");
}

}  // namespace
}  // namespace pelvaro
