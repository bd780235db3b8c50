/*
 * Turns cells of colour, size and quantity into product variants with barcodes and stock
 * movements, and reads them back as a model list and a matrix view. The calls pass JSON text
 * through the command layer, so the expected strings also fix the names and order of the answer's
 * fields. The fixture seeds two templates; the tests send cells through matrix and compare the
 * answer with the stored rows. Ids and barcodes that vary between runs are cut out of the answer
 * by regular expressions and used in the queries that follow.
 */
#include <gtest/gtest.h>

#include <regex>

#include "catalog/variant_matrix.hpp"
#include "support/core_fixture.hpp"

namespace pelvaro {
namespace {

class MatrixTest : public test::CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    exec(R"sql(
      INSERT INTO product_templates (id, model_code, name, brand, season, base_price, tax_rate, attributes, created_at)
        VALUES ('t1', 'TS-100', 'Tişört', NULL, NULL, 35000, 1000, '["Renk","Beden"]', 100);
      INSERT INTO product_templates (id, model_code, name, brand, season, base_price, tax_rate, attributes, created_at)
        VALUES ('t2', 'PN-1', 'Pantolon', 'Marka', 'Yaz', 999, 2000, '[]', 200);
    )sql");
  }
  // The cells are pasted into the array as they are: several are separated by commas in the text,
  // and an empty string makes an empty list.
  std::string matrix(const std::string& cells, const char* model = "t1") {
    return ok("batch_create_matrix_variants", std::string(R"({"request":{"template_id":")") + model +
                                                  R"(","variants":[)" + cells + "]}}");
  }
};

TEST(MatrixCodesTest, ColourAndSizeCodes) {
  struct Case {
    const char* in;
    const char* color;
    const char* size;
  } cases[] = {
      {"Açık Mavi", "ACIK-MAVI", "AÇIK-MAVI"},
      {"Kırmızı", "KIRMIZI", "KIRMIZI"},
      {"3 yaş", "3-YAS", "3-YAŞ"},
      {"küçük", "KUCUK", "KÜÇÜK"},
      {"straße", "STRASSE", "STRASSE"},
      {"Éclair", "ÉCLAIR", "ÉCLAIR"},
  };
  // Both codes are upper case with hyphens for spaces, but only the colour code folds Turkish
  // letters: "küçük" gives KUCUK as a colour and KÜÇÜK as a size. É stays in both, and ß becomes
  // SS.
  for (const auto& c : cases) {
    EXPECT_EQ(catalog::matrix_color_code(c.in), c.color) << c.in;
    EXPECT_EQ(catalog::matrix_size_code(c.in), c.size) << c.in;
  }
}

TEST_F(MatrixTest, FirstCellCreatesVariantBarcodeAndMovement) {
  auto r = matrix(R"({"color":"  Açık Mavi ","size":" xl","quantity":5})");
  std::smatch m;
  // The groups are the variant id, the seconds inside it and the barcode. Colour and size come
  // back trimmed but with their case kept, while the SKU uses the upper-case codes.
  ASSERT_TRUE(std::regex_search(r, m, std::regex(R"re("variant_id":"(var_(\d+)_0_[0-9a-f]{6})","sku":"TS-100-ACIK-MAVI-XL","barcode":"(20\d{11})","color":"Açık Mavi","size":"xl","stock_quantity":5)re")))
      << r;
  EXPECT_EQ(r.rfind(R"({"success":true,"total_processed":1,"total_stock_added":5,"duration_ms":)", 0), 0u) << r;
  const std::string id = m[1], secs = m[2], barcode = m[3];
  // Counter (now mod 100000) * 1000 + position + 1.
  const auto counter = (std::stoll(secs) % 100000) * 1000 + 1;
  // With seconds 1700012345 the counter is 12345 * 1000 + 1 = 12345001, padded to 0012345001. The
  // substring skips the leading 20 and leaves out the last digit.
  EXPECT_EQ(barcode.substr(2, 10), fmt::format("{:010}", counter));
  EXPECT_EQ(query_text("SELECT attribute_values FROM product_variants WHERE id = '" + id + "'"),
            R"({"Beden":"xl","Renk":"Açık Mavi"})");
  // The cell names no cost, so the variant gets one derived from the template: 14000 is 40 percent
  // of the base price 35000.
  EXPECT_EQ(query_int("SELECT cost_price FROM product_variants"), 14000);
  EXPECT_EQ(query_text("SELECT variant_id FROM barcodes WHERE barcode = '" + barcode + "'"), id);
  EXPECT_EQ(query_text("SELECT delta || '|' || reason || '|' || reference_id FROM stock_movements"), "5|MATRIX_ENTRY|MATRIX-TS-100");
  EXPECT_EQ(query_int("SELECT count(*) FROM outbox_events"), 0);
}

TEST_F(MatrixTest, SameColourAndSizeTwiceMerge) {
  // The blank colour makes the second cell be skipped, so two cells count and its 9 is not added.
  // The other two reach the same variant despite their different case: 2 - 3 = -1, and stock may
  // go below zero.
  auto r = matrix(R"({"color":"Kırmızı","size":"M","quantity":2},{"color":" ","size":"M","quantity":9},
                     {"color":"KIRMIZI","size":"m","quantity":-3,"cost_price_kurus":100})");
  EXPECT_NE(r.find(R"("total_processed":2,"total_stock_added":-1,)"), std::string::npos) << r;
  EXPECT_EQ(query_int("SELECT count(*) FROM product_variants"), 1);
  // The merged variant keeps the first cell's spelling but takes the cost of the later cell that
  // gives one.
  EXPECT_EQ(query_text("SELECT stock_quantity || '|' || cost_price || '|' || attribute_values FROM product_variants"),
            R"(-1|100|{"Beden":"M","Renk":"Kırmızı"})");
  EXPECT_EQ(query_int("SELECT count(*) FROM barcodes"), 1);
  EXPECT_EQ(query_int("SELECT count(*) FROM stock_movements"), 2);
  // The second line shows the first cell's barcode and the summed stock.
  EXPECT_NE(r.find(R"("color":"KIRMIZI","size":"m","stock_quantity":-1)"), std::string::npos) << r;
}

TEST_F(MatrixTest, BarcodesShownAreAlwaysOwned) {
  exec("INSERT INTO barcodes (barcode, variant_id, created_at) VALUES ('TAKEN', 'someone-else', 0)");
  // A custom barcode owned by another item refuses the whole call.
  auto err = fails("batch_create_matrix_variants",
                   R"({"request":{"template_id":"t1","variants":[{"color":"A","size":"S","quantity":1},{"color":"B","size":"S","quantity":1,"custom_barcode":"TAKEN"}]}})");
  EXPECT_EQ(err.rfind("Doğrulama Hatası: ", 0), 0u) << err;
  // The first cell was valid, so finding no variant shows that the refusal of the second undid it
  // too.
  EXPECT_EQ(query_int("SELECT count(*) FROM product_variants"), 0);
  // A generated code that is taken steps to the next free one.
  auto first = matrix(R"({"color":"A","size":"S","quantity":0})");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(first, m, std::regex(R"re("barcode":"(\d{13})")re")));
  // Frees the generated code and gives it to another owner. Codes come from the clock's seconds,
  // so a second call within the same second meets the taken code first and has to step on.
  exec("DELETE FROM barcodes; DELETE FROM product_variants;");
  exec("INSERT INTO barcodes (barcode, variant_id, created_at) VALUES ('" + std::string(m[1]) + "', 'x', 0)");
  auto second = matrix(R"({"color":"A","size":"S","quantity":0})");
  ASSERT_TRUE(std::regex_search(second, m, std::regex(R"re("variant_id":"([^"]+)","sku":"[^"]+","barcode":"(\d{13})")re")));
  EXPECT_EQ(query_text("SELECT variant_id FROM barcodes WHERE barcode = '" + std::string(m[2]) + "'"), std::string(m[1]));
}

TEST_F(MatrixTest, UnknownModelAndEmptyList) {
  EXPECT_EQ(fails("batch_create_matrix_variants", R"({"request":{"template_id":"nope","variants":[]}})"),
            "Kayıt Bulunamadı: Model bulunamadı: nope");
  auto r = matrix("");
  EXPECT_EQ(r.rfind(R"({"success":true,"total_processed":0,"total_stock_added":0,"duration_ms":)", 0), 0u) << r;
  EXPECT_NE(r.find(R"("updated_variants":[]})"), std::string::npos);
}

TEST_F(MatrixTest, ModelListAndMatrixView) {
  matrix(R"({"color":"Siyah","size":"M","quantity":3},{"color":"Beyaz","size":"L","quantity":4})");
  // These rows bypass the command to bring in attributes it does not write itself: English keys,
  // and text that is not JSON. With the two cells above, t1 has 4 variants and 3 + 4 + 1 + 0 = 8
  // in stock.
  exec(R"sql(INSERT INTO product_variants (id, template_id, sku, attribute_values, stock_quantity, created_at)
             VALUES ('v-en', 't1', 'EN', '{"color":"Red","size":"L"}', 1, 0),
                    ('v-bad', 't1', 'BAD', 'not json', 0, 0);)sql");
  EXPECT_EQ(ok("list_models_for_matrix"),
            R"([{"id":"t2","model_code":"PN-1","name":"Pantolon","brand":"Marka","season":"Yaz","base_price":999,"tax_rate":2000,"variant_count":0,"total_stock":0},)"
            R"({"id":"t1","model_code":"TS-100","name":"Tişört","brand":null,"season":null,"base_price":35000,"tax_rate":1000,"variant_count":4,"total_stock":8}])");
  auto view = ok("get_model_matrix", R"({"templateId":"t1"})");
  // The template inside the view carries 0 for variant_count and total_stock, although the list
  // reports 4 and 8 for the same model.
  EXPECT_EQ(view.rfind(R"({"template":{"id":"t1","model_code":"TS-100","name":"Tişört","brand":null,"season":null,"base_price":35000,"tax_rate":1000,"variant_count":0,"total_stock":0},"existing_variants":[)", 0), 0u) << view;
  // Values are distinct and sorted: L appears once though two variants have it, and the empty
  // colour and size of v-bad are left out. The variant itself is still listed.
  EXPECT_NE(view.find(R"("available_colors":["Beyaz","Red","Siyah"],"available_sizes":["L","M"]})"), std::string::npos) << view;
  EXPECT_NE(view.find(R"({"variant_id":"v-bad","sku":"BAD","barcode":"","color":"","size":"","stock_quantity":0})"), std::string::npos);
  EXPECT_EQ(fails("get_model_matrix", R"({"templateId":"x"})"), "Kayıt Bulunamadı: Model bulunamadı: x");
}

}  // namespace
}  // namespace pelvaro
