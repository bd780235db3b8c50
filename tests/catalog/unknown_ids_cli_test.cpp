// Catalog and stock commands named with an id that no row holds: each answers
// a not-found text in words with the id, and the database is left as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/inspect_db.hpp"
#include "support/run_process.hpp"
#include "support/temp_dir.hpp"

namespace pelvaro {
namespace {

// Each case runs the command line program as a process of its own on one shared database file, so
// the cases check the exit code and printed text a caller sees, and changes by any of them would
// add up in the file.
TEST(UnknownIdsCliTest, EveryCommandNamesTheMissingRowInWords) {
  test::TempDir dir;
  const std::string path = dir.file("ids.db");
  ASSERT_EQ(test::run_cli(path, {"migrate"}).exit_code, 0);
  // Joins products (inactive ones too), category ids, stock rows and the movement count into one
  // text to compare. The row count stands beside the total because a stray row with quantity 0
  // would not change the total. SQLite's total() gives 0.0 for an empty table, where sum() gives
  // NULL and would turn the whole joined value into NULL.
  const auto dump = [&] { return test::run_cli(path, {"call", "erp_list_products", R"({"includeInactive":true})"}).out +
                                 test::inspect_text(path, "SELECT group_concat(id) FROM categories") +
                                 test::inspect_text(path, "SELECT count(*) || '/' || total(quantity) FROM warehouse_stocks") +
                                 test::inspect_text(path, "SELECT count(*) FROM stock_movements"); };
  const std::string before = dump();

  struct Case {
    const char* command;
    const char* args;
    const char* message;
  };
  // Some cases carry more than the missing id. Reactivating p-yok with stock and a barcode must
  // store neither, and with wh-yok as well the product is the one reported. Creating K-2 in wh-yok
  // must not leave the new product behind.
  const std::vector<Case> cases = {
      {"get_model_matrix", R"({"templateId":"tm-yok"})", "Kayıt Bulunamadı: Model bulunamadı: tm-yok"},
      {"batch_create_matrix_variants", R"({"request":{"template_id":"tm-yok","variants":[]}})",
       "Kayıt Bulunamadı: Model bulunamadı: tm-yok"},
      {"get_variant_stock", R"({"variantId":"v-yok"})", "Kayıt Bulunamadı: Varyant bulunamadı: v-yok"},
      {"record_stock_adjustment", R"({"variantId":"v-yok","delta":2})", "Kayıt Bulunamadı: Varyant bulunamadı: v-yok"},
      {"reconcile_stock_with_server", R"({"variantId":"v-yok","serverBaseline":4,"serverSnapshotTimestamp":1})",
       "Kayıt Bulunamadı: Varyant bulunamadı: v-yok"},
      {"erp_reactivate_product", R"({"productId":"p-yok"})", "Kayıt Bulunamadı: Ürün bulunamadı: p-yok"},
      {"erp_reactivate_product", R"({"productId":"p-yok","initialStock":3,"barcode":"B-1"})",
       "Kayıt Bulunamadı: Ürün bulunamadı: p-yok"},
      {"erp_update_product",
       R"({"payload":{"id":"p-yok","product_type":"SIMPLE","code":"K-1","name":"Gömlek","unit_id":"unit-adet",)"
       R"("vat_rate":1000,"purchase_price":0,"sale_price":100,"min_stock_level":0,"barcodes":[]}})",
       "Kayıt Bulunamadı: Ürün bulunamadı: p-yok"},
      {"erp_bulk_update_stocks", R"({"items":[{"product_id":"p-yok","quantity":1}]})",
       "Kayıt Bulunamadı: Ürün bulunamadı: p-yok"},
      {"erp_reactivate_product", R"({"productId":"p-yok","warehouseId":"wh-yok"})",
       "Kayıt Bulunamadı: Ürün bulunamadı: p-yok"},
      {"erp_create_product",
       R"({"payload":{"product_type":"SIMPLE","code":"K-2","name":"Etek","unit_id":"unit-adet","vat_rate":1000,)"
       R"("purchase_price":0,"sale_price":100,"min_stock_level":0,"barcodes":[],"warehouse_id":"wh-yok",)"
       R"("current_stock":2}})",
       "Kayıt Bulunamadı: Depo bulunamadı: wh-yok"},
      {"erp_create_category", R"({"name":"Alt","parentId":"cat-yok"})",
       "Kayıt Bulunamadı: Üst kategori bulunamadı: cat-yok"},
  };
  for (const auto& c : cases) {
    auto r = test::run_cli(path, {"call", c.command, c.args});
    EXPECT_EQ(r.exit_code, 1) << c.command << " " << c.args;
    // The refusal is expected on standard output with a line break; standard error is only added
    // to the failure message.
    EXPECT_EQ(r.out, std::string(c.message) + "\n") << c.command << " " << c.args << r.err;
  }
  // Compared once after all the cases, so a difference means that at least one of them wrote
  // something.
  EXPECT_EQ(dump(), before);
}

}  // namespace
}  // namespace pelvaro
