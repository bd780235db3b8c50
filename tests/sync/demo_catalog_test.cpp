// The demo catalog, built, packed and imported end to end.
#include <gtest/gtest.h>

#include "support/core_fixture.hpp"
#include "sync/bootstrap_support.hpp"
#include "sync/demo_catalog.hpp"

namespace pelvaro::test {
namespace {

// Runs the demo import through the core's command call and then checks the answer, the progress
// events and the rows in the shop's database. Shop data is put in before or between imports to see
// what an import may overwrite and what it must leave alone. The last test skips the core and
// calls the database builder directly, to see its error texts.
class DemoCatalogTest : public CoreFixture {
 protected:
  // Each call reports to the same events_, which keeps adding up unless cleared; steps() therefore
  // has to be read before a second import.
  core::Outcome demo() { return core_->call("bootstrap_demo_snapshot", "{}", &events_); }
  // Asked for empty() after imports, refused ones included, to see that no temporary file stays
  // behind.
  PrivateTmpdir tmp_;
  RecordingApp events_;
};

TEST_F(DemoCatalogTest, ImportsFiftyModelsWithTwentyVariantsEach) {
  // A model and a variant outside the demo ids, to show that the import adds to the catalog and
  // does not replace it.
  exec("INSERT INTO product_templates VALUES ('tmpl-own', 'MDL-OWN', 'Kendi', NULL, NULL, 1, 1000, '[]', 1);"
       "INSERT INTO product_variants VALUES ('var-own', 'tmpl-own', 'SKU-OWN', '{}', 0, NULL, 3, 1);");
  auto r = demo();
  ASSERT_TRUE(r) << r.error();
  auto j = nlohmann::json::parse(*r);
  EXPECT_EQ(j["success"], true);
  EXPECT_EQ(j["templates_imported"], 50);
  EXPECT_EQ(j["variants_imported"], 1000);
  EXPECT_EQ(j["barcodes_imported"], 1000);
  // 50 templates + 50 * 20 variants + one barcode for each of the 1000 variants.
  EXPECT_EQ(j["total_records_imported"], 2050);
  // The duration differs from run to run, so the expected text takes it from the same answer.
  EXPECT_EQ(j["message"], fmt::format("Katalog başarıyla eşitlendi: 50 şablon, 1000 varyant, 1000 barkod ({:.1f} ms)",
                                      j["duration_ms"].get<double>()));
  EXPECT_EQ(events_.steps(), (std::vector<std::string>{"Downloading 10", "Downloading 35", "Decompressing 50",
                                                       "Decompressing 70", "Attaching 80", "Merging 90",
                                                       "Completed 100"}));
  EXPECT_EQ(events_.last()["variants_imported"], 1000);

  // The codes are zero-padded, so BETWEEN on text follows their numbers; MDL-OWN sorts after the
  // range and stays out of the count.
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM product_templates WHERE model_code BETWEEN 'MDL-DEMO-0001' AND "
                      "'MDL-DEMO-0050' AND brand = 'Pelvaro Global' AND season = '2026' AND base_price = 55000 AND "
                      "tax_rate = 1000 AND attributes = '[\"Renk\",\"Beden\"]' AND created_at > 0"),
            50);
  EXPECT_EQ(query_text("SELECT name FROM product_templates WHERE id = 'tmpl-snap-demo-0007'"),
            "Pelvaro Premium Tekstil #0007");
  // The shop's own variant has a stock of 3 and a cost of 0, so it does not match and the count is
  // 1000, not 1001.
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM product_variants WHERE stock_quantity = 60 AND cost_price = 22000 AND "
                      "price_override IS NULL AND attribute_values = '{\"Renk\":\"Siyah\",\"Beden\":\"M\"}'"),
            1000);
  EXPECT_EQ(query_int("SELECT COUNT(DISTINCT template_id) FROM product_variants WHERE id LIKE 'var-demo-%'"), 50);
  EXPECT_EQ(query_text("SELECT sku FROM product_variants WHERE id = 'var-demo-0050-20'"), "DEMO-SKU-0050-20");
  // After 869 come the model in four digits and the variant in six: model 3, variant 7 gives 869
  // 0003 000007.
  EXPECT_EQ(query_text("SELECT barcode FROM barcodes WHERE variant_id = 'var-demo-0003-07'"), "8690003000007");
  EXPECT_EQ(query_text("SELECT barcode FROM barcodes WHERE variant_id = 'var-demo-0050-20'"), "8690050000020");
  EXPECT_EQ(query_int("SELECT stock_quantity FROM product_variants WHERE id = 'var-own'"), 3);
  EXPECT_TRUE(tmp_.empty());

  // A second run puts the demo rows' catalog data back as they were built;
  // the stock is the shop's.
  exec("UPDATE product_variants SET stock_quantity = 1, cost_price = 5 WHERE id = 'var-demo-0001-01'");
  // Stock and cost were both changed above, so this run shows the two rules side by side: the
  // stock of 1 stays, the cost goes from 5 back to 22000.
  auto again = demo();
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(nlohmann::json::parse(*again)["total_records_imported"], 2050);
  EXPECT_EQ(query_text("SELECT stock_quantity || '/' || cost_price FROM product_variants WHERE id = "
                       "'var-demo-0001-01'"),
            "1/22000");
  // 1000 demo variants and the shop's own one: the second run updated rows and added none.
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM product_variants"), 1001);
  EXPECT_TRUE(tmp_.empty());
}

// After a stock adjustment and a sale of demo variants, running the demo
// import again keeps the movements, the stock figures and the sale.
TEST_F(DemoCatalogTest, ReimportKeepsStockMovementsAndSales) {
  // Has to come first, as the adjustment and the sale below name demo variants.
  ASSERT_TRUE(demo());
  ASSERT_TRUE(call("record_stock_adjustment", R"({"variantId":"var-demo-0001-01","delta":-5})"));
  auto sold = call("record_sale", one_piece_sale("s1", "var-demo-0002-02", "8690002000002"));
  ASSERT_TRUE(sold) << sold.error();
  // Joins stock, movements and sale items into one string, parted by '|'. In SQL a NULL part makes
  // the whole NULL, so it needs at least one movement and one sale item to give a text.
  auto stock_and_history = [&] {
    return query_text(
        "SELECT (SELECT group_concat(stock_quantity, ',') FROM product_variants WHERE id IN ('var-demo-0001-01', "
        "'var-demo-0002-02')) || '|' || (SELECT group_concat(variant_id || ':' || delta || ':' || reason, ',') FROM "
        "(SELECT * FROM stock_movements ORDER BY variant_id)) || '|' || (SELECT group_concat(variant_id, ',') FROM "
        "sale_items)");
  };
  const std::string before = stock_and_history();
  // Demo stock starts at 60: the adjustment of -5 leaves 55 and the sale of one piece leaves 59.
  EXPECT_EQ(before,
            "55,59|var-demo-0001-01:-5:ADJUSTMENT,var-demo-0002-02:-1:SALE|var-demo-0002-02");
  auto again = demo();
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(nlohmann::json::parse(*again)["total_records_imported"], 2050);
  EXPECT_EQ(stock_and_history(), before);
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM product_variants"), 1000);
  EXPECT_TRUE(tmp_.empty());
}

// A local model whose code the demo uses under another id: the import is
// refused and the local model keeps its variant.
TEST_F(DemoCatalogTest, LocalModelWithADemoCodeIsKeptAndTheImportRefused) {
  // The same model code under another id, so matching by id alone would not notice the clash.
  exec("INSERT INTO product_templates VALUES ('tmpl-own', 'MDL-DEMO-0003', 'Kendi', NULL, NULL, 1, 1000, '[]', 1);"
       "INSERT INTO product_variants VALUES ('var-own', 'tmpl-own', 'SKU-OWN', '{}', 0, NULL, 3, 1);");
  auto r = demo();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(),
            "Doğrulama Hatası: Katalog paketindeki 'MDL-DEMO-0003' model kodu bu mağazada başka bir modelde "
            "kullanılıyor; katalog değiştirilmedi.");
  // The other 49 demo models are absent as well: one clash refuses the whole package, not just the
  // model concerned.
  EXPECT_EQ(query_text("SELECT group_concat(id, ',') FROM product_templates"), "tmpl-own");
  EXPECT_EQ(query_text("SELECT group_concat(id || ':' || stock_quantity, ',') FROM product_variants"), "var-own:3");
  EXPECT_TRUE(tmp_.empty());
}

TEST(DemoCatalogBuildTest, BuildFailuresAnswerTheUnderlyingText) {
  TempDir dir;
  // A folder where the database should be: SQLite's own text, no prefix.
  std::filesystem::create_directory(dir.path() / "taken");
  // The builder's error is a plain string, unlike the sync errors that need display().
  auto r = sync::build_demo_catalog_database(dir.path() / "taken");
  ASSERT_FALSE(r);
  EXPECT_FALSE(r.error().starts_with("SQLite Veritabanı Hatası")) << r.error();
  EXPECT_FALSE(r.error().empty());
  // A file that already holds a demo row: the plain insert fails with SQLite's text.
  const auto path = dir.path() / "demo.sqlite";
  ASSERT_TRUE(sync::build_demo_catalog_database(path));
  // The builder does not clear an existing file: it gets past creating the tables and stops at the
  // first row already there.
  auto again = sync::build_demo_catalog_database(path);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), "UNIQUE constraint failed: product_templates.model_code");
}

}  // namespace
}  // namespace pelvaro::test
