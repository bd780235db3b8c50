/*
 * Calls the listing and lookup commands by name with JSON arguments and compares their answers as
 * text. Key order, number format, row order and error wording are thus all fixed by the tests, and
 * a change in one shows as a difference in bytes. Rows are put in with SQL, so the listings are
 * tested apart from the commands that create products. The product list has two forms: the plain
 * one of simple listings, and the one a search or a limit switches to, which adds textile
 * variants.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "db/path_indexes.hpp"
#include "support/catalog_seed.hpp"
#include "support/core_fixture.hpp"
#include "support/run_process.hpp"

namespace pelvaro {
namespace {

class ListingCommandsTest : public test::CoreFixture {};

// The rows are those the migrations put in. Categories stand by the bytes of their names: "Giyim"
// comes before "Gıda" because i is a smaller byte than ı, although the Turkish alphabet has it the
// other way round.
TEST_F(ListingCommandsTest, SeededListingsAnswerExactly) {
  EXPECT_EQ(ok("erp_list_units"),
            R"([{"id":"unit-adet","name":"Adet","code":"ADET"},{"id":"unit-kg","name":"Kilogram","code":"KG"},)"
            R"({"id":"unit-koli","name":"Koli","code":"KOLI"},{"id":"unit-litre","name":"Litre","code":"LITRE"},)"
            R"({"id":"unit-metre","name":"Metre","code":"METRE"},{"id":"unit-paket","name":"Paket","code":"PAKET"}])");
  EXPECT_EQ(ok("erp_list_categories"),
            R"([{"id":"cat-elektronik","name":"Elektronik & Aksesuar","parent_id":null},)"
            R"({"id":"cat-tekstil","name":"Giyim & Tekstil","parent_id":null},)"
            R"({"id":"cat-gida","name":"Gıda & İçecek","parent_id":null},)"
            R"({"id":"cat-hirdavat","name":"Hırdavat & Yapı","parent_id":null}])");
  // The raw strings need the delimiter j, as the names hold a bracket followed by a quote, which
  // would end a plain one.
  EXPECT_EQ(ok("erp_list_warehouses"),
            R"j([{"id":"wh-01","branch_id":"branch-01","code":"D-01","name":"Ana Depo (Merkez Depo)","is_default":true,"is_active":true},)j"
            R"j({"id":"wh-02","branch_id":"branch-01","code":"D-02","name":"Hızlı Satış Rafı (Mağaza Önü)","is_default":false,"is_active":true},)j"
            R"j({"id":"wh-03","branch_id":"branch-01","code":"D-03","name":"Lojistik Transfer Depo","is_default":false,"is_active":true}])j");
  // An empty list is an empty array, not null or an error.
  EXPECT_EQ(ok("erp_list_products"), "[]");
  EXPECT_EQ(ok("erp_get_warehouse_stocks", R"({"warehouseId":"wh-01"})"), "[]");
}

// The answered updated_at, 1700000100, is the time of the stock row and not that of the product.
TEST_F(ListingCommandsTest, RowsKeepTheirDeclaredKeyOrder) {
  exec(test::product_sql({.id = "p-1", .code = "KMR-01", .name = "Kemer", .created_at = 1700000000,
                          .category_id = "'cat-tekstil'", .brand_id = "'brand-genel'", .min_stock_level = "1.5"}) +
       test::barcode_sql("8690000000011", "p-1") + test::stock_sql("ws-1", "wh-02", "p-1", "2.5", 1700000100));
  EXPECT_EQ(ok("erp_list_products"),
            R"([{"id":"p-1","product_type":"SIMPLE","code":"KMR-01","name":"Kemer","category_id":"cat-tekstil",)"
            R"("category_name":"Giyim & Tekstil","brand_id":"brand-genel","brand_name":"Genel / Standart",)"
            R"("unit_id":"unit-adet","unit_code":"ADET","vat_rate":1000,"purchase_price":5000,"sale_price":9900,)"
            R"("min_stock_level":1.5,"has_variants":false,"is_active":true,"total_stock":2.5,)"
            R"("barcode":"8690000000011","created_at":1700000000,"updated_at":1700000100}])");
  EXPECT_EQ(ok("erp_get_warehouse_stocks", R"({"warehouseId":"wh-02"})"),
            R"j([{"id":"ws-1","warehouse_id":"wh-02","warehouse_name":"Hızlı Satış Rafı (Mağaza Önü)",)j"
            R"("product_id":"p-1","product_code":"KMR-01","product_name":"Kemer","quantity":2.5,"unit_code":"ADET"}])");
  // The product's code is looked up here, not its barcode. A simple product answers as its own
  // variant and template, under the same id, and its stock of 2.5 is given as the whole number 2.
  EXPECT_EQ(ok("lookup_barcode", R"({"barcode":"KMR-01"})"),
            R"({"variant_id":"p-1","template_id":"p-1","model_code":"KMR-01","product_name":"Kemer",)"
            R"("brand":"Genel / Standart","season":"Genel","sku":"KMR-01","barcode":"8690000000011",)"
            R"("attribute_values":"{}","tax_rate":1000,"cost_price":5000,"sale_price":9900,"stock_quantity":2})");
}

// The list is written straight from its rows; its bytes are those the
// rows' record text gives: escapes, Turkish letters, nulls, whole reals.
TEST_F(ListingCommandsTest, TheProductListKeepsItsBytes) {
  exec("INSERT INTO products (id, product_type, code, name, category_id, brand_id, unit_id, vat_rate, purchase_price, "
       "sale_price, min_stock_level, has_variants, is_active, created_at, updated_at) VALUES "
       "('p-kazak', 'SIMPLE', 'KZK', 'Kazak \"çift\" \\ ' || char(10) || 'satır', 'cat-elektronik', 'brand-genel', "
       "'unit-adet', 1000, 5000, 9900, 2.5, 0, 1, 300, NULL), "
       "('p-atki', 'SIMPLE', 'ATK', 'atkı İğne ş<>&/' || char(9) || char(1), NULL, NULL, 'unit-adet', 1000, 0, 0, 0, "
       "0, 1, 200, 250), "
       "('p-x', 'VARIANT', 'X', 'Ürün ğ', NULL, NULL, 'unit-adet', 2000, 1, 2, 1e10, 1, 0, 100, NULL);" +
       test::stock_sql("s1", "wh-01", "p-kazak", "5.25", 1) + test::stock_sql("s2", "wh-02", "p-kazak", "-3", 1) +
       test::barcode_sql("8690001", "p-kazak"));
  const std::string kazak =
      R"({"id":"p-kazak","product_type":"SIMPLE","code":"KZK","name":"Kazak \"çift\" \\ \nsatır",)"
      R"("category_id":"cat-elektronik","category_name":"Elektronik & Aksesuar","brand_id":"brand-genel",)"
      R"("brand_name":"Genel / Standart","unit_id":"unit-adet","unit_code":"ADET","vat_rate":1000,)"
      R"("purchase_price":5000,"sale_price":9900,"min_stock_level":2.5,"has_variants":false,"is_active":true,)";
  const std::string atki =
      R"({"id":"p-atki","product_type":"SIMPLE","code":"ATK","name":"atkı İğne ş<>&/\t\u0001","category_id":null,)"
      R"("category_name":null,"brand_id":null,"brand_name":null,"unit_id":"unit-adet","unit_code":"ADET",)"
      R"("vat_rate":1000,"purchase_price":0,"sale_price":0,"min_stock_level":0.0,"has_variants":false,)"
      R"("is_active":true,"total_stock":0.0,"barcode":null,"created_at":200,"updated_at":250})";
  // A whole real keeps its ".0", so 1e10 is written 10000000000.0 and a missing stock 0.0.
  const std::string x =
      R"({"id":"p-x","product_type":"VARIANT","code":"X","name":"Ürün ğ","category_id":null,"category_name":null,)"
      R"("brand_id":null,"brand_name":null,"unit_id":"unit-adet","unit_code":"ADET","vat_rate":2000,)"
      R"("purchase_price":1,"sale_price":2,"min_stock_level":10000000000.0,"has_variants":true,"is_active":false,)"
      R"("total_stock":0.0,"barcode":null,"created_at":100,"updated_at":100})";
  // Stock is 5.25 - 3 = 2.25. updated_at comes from three places: p-kazak has none of its own and
  // takes its stock rows' 1, though it was created at 300; p-atki has no stock and keeps its 250;
  // p-x has neither and falls back to its creation at 100.
  EXPECT_EQ(ok("erp_list_products", R"({"includeInactive":true})"),
            "[" + kazak + R"("total_stock":2.25,"barcode":"8690001","created_at":300,"updated_at":1},)" + atki + "," +
                x + "]");
  // With one warehouse asked for, a negative stock is shown as it is, and p-atki, which has no
  // stock there, still gets its row. The inactive p-x is left out.
  EXPECT_EQ(ok("erp_list_products", R"({"warehouseId":"wh-02"})"),
            "[" + kazak + R"("total_stock":-3.0,"barcode":"8690001","created_at":300,"updated_at":1},)" + atki + "]");
}

TEST_F(ListingCommandsTest, ProductListArguments) {
  exec(test::product_sql({.id = "p-1", .code = "A", .name = "Açık"}) +
       test::product_sql({.id = "p-2", .code = "K", .name = "Kapalı", .is_active = "0"}) +
       test::stock_sql("s1", "wh-01", "p-1", "5") + test::stock_sql("s2", "wh-02", "p-1", "3"));
  // null counts as not given, and blanks round a warehouse id are cut. An empty id or "ALL" means
  // every warehouse, 5 + 3 = 8, but "all" in small letters is taken as the id of a warehouse that
  // holds nothing.
  struct Case {
    std::string args;
    std::string expected;  // "id:total_stock" per row
  } cases[] = {
      {"{}", "p-1:8.0 "},
      {R"({"warehouseId":null,"includeInactive":null})", "p-1:8.0 "},
      {R"({"warehouseId":" ALL "})", "p-1:8.0 "},
      {R"({"warehouseId":""})", "p-1:8.0 "},
      {R"({"warehouseId":"all"})", "p-1:0.0 "},
      {R"({"warehouseId":" wh-02 "})", "p-1:3.0 "},
      {R"({"includeInactive":false})", "p-1:8.0 "},
      {R"({"includeInactive":true,"warehouseId":"wh-01"})", "p-1:5.0 p-2:0.0 "},
  };
  for (const auto& c : cases) {
    auto json = ok("erp_list_products", c.args);
    std::string got;
    // The opening quote in the search keeps keys such as "unit_id" from matching. 6 and 14 are the
    // lengths of the two keys with their quotes and colon.
    for (std::size_t at = json.find(R"("id":")"); at != std::string::npos; at = json.find(R"("id":")", at + 1)) {
      auto id = json.substr(at + 6, json.find('"', at + 6) - at - 6);
      auto s = json.find(R"("total_stock":)", at) + 14;
      got += id + ":" + json.substr(s, json.find(',', s) - s) + " ";
    }
    EXPECT_EQ(got, c.expected) << c.args;
  }
  // A wrong type is refused and not read as true or false. rfind from position 0 tests the
  // beginning alone, so the rest of the message is left open.
  EXPECT_EQ(fails("erp_list_products", R"({"includeInactive":"evet"})").rfind(
                "Geçersiz argüman: `includeInactive`", 0),
            0u);
}

// A stock of 0 is an answer, a missing variant is an error. Unlike a warehouse id, the variant id
// is not trimmed: "v-1 " is another id, and the message repeats it with its blank.
TEST_F(ListingCommandsTest, VariantStockAndItsNoRowText) {
  exec(test::model_sql({.id = "tm", .model_code = "M", .name = "Ceket"}) +
       test::variant_sql({.id = "v-1", .template_id = "tm", .sku = "S", .stock_quantity = 0}));
  EXPECT_EQ(ok("get_variant_stock", R"({"variantId":"v-1"})"), "0");
  EXPECT_EQ(fails("get_variant_stock", R"({"variantId":"v-1 "})"), "Kayıt Bulunamadı: Varyant bulunamadı: v-1 ");
  EXPECT_EQ(fails("erp_get_warehouse_stocks", "{}"),
            "Geçersiz argüman: `warehouseId` eksik (erp_get_warehouse_stocks komutu bu değeri bekliyor)");
}

// SQLite stores a blob even in a text column. One such row fails the whole listing and is neither
// skipped nor shown empty. The index counts from 0: id, branch_id, code, name.
TEST_F(ListingCommandsTest, ABlobInATextColumnFailsTheListing) {
  exec("UPDATE warehouses SET name = x'00' WHERE id = 'wh-02'");
  EXPECT_EQ(fails("erp_list_warehouses"),
            "SQLite Veritabanı Hatası: Invalid column type Blob at index: 3, name: name");
}

// Nothing found is null and no error, and an inactive product counts as not found even by its
// exact code.
TEST_F(ListingCommandsTest, LookupBarcodeAnswersNullForNothingFound) {
  exec(test::product_sql({.id = "p-9", .code = "ESKI", .name = "Eski", .is_active = "0"}));
  for (const char* args : {R"({"barcode":""})", R"({"barcode":"yok"})", R"({"barcode":"ESKI"})"})
    EXPECT_EQ(ok("lookup_barcode", args), "null") << args;
  EXPECT_EQ(fails("lookup_barcode", R"({"barcode":42})").rfind("Geçersiz argüman: `barcode`", 0),
            0u);
}

// The database does not exist before the first call, which must therefore create and fill it
// before answering.
TEST(ListingCliTest, UnitsFromTheShell) {
  test::TempDir dir;
  auto r = test::run_cli(dir.file("cli.db"), {"call", "erp_list_units"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out.rfind(R"([{"id":"unit-adet","name":"Adet","code":"ADET"},)", 0), 0u) << r.out;
  auto missing = test::run_cli(dir.file("cli.db"), {"call", "get_variant_stock", R"({"variantId":"yok"})"});
  EXPECT_EQ(missing.exit_code, 1);
  // The error text goes to standard output, where an answer would go, and the exit code tells the
  // two apart.
  EXPECT_EQ(missing.out, "Kayıt Bulunamadı: Varyant bulunamadı: yok\n") << missing.err;
}

// The barcode first in this list must be the one the product list shows. Sorted as text, "1111"
// would come first, so the expected order shows that the list is not sorted that way.
TEST_F(ListingCommandsTest, ProductBarcodesListTheShownOneFirst) {
  exec(test::product_sql({.id = "p-1", .code = "A", .name = "Gömlek"}) +
       test::product_sql({.id = "p-2", .code = "B", .name = "Etek"}) + test::barcode_sql("8690000000028", "p-1") +
       test::barcode_sql("1111", "p-1") + test::barcode_sql("8690000000011", "p-2"));
  struct Case {
    std::string args;
    std::string expected;
  } cases[] = {
      {R"({"productId":"p-1"})", R"(["8690000000028","1111"])"},
      {R"({"productId":"p-2"})", R"(["8690000000011"])"},
      {R"({"productId":"yok"})", "[]"},
  };
  // An unknown product gives an empty list, while a missing productId is refused.
  for (const auto& c : cases) EXPECT_EQ(ok("erp_list_product_barcodes", c.args), c.expected) << c.args;
  EXPECT_NE(ok("erp_list_products").find(R"("barcode":"8690000000028")"), std::string::npos);
  EXPECT_EQ(fails("erp_list_product_barcodes", "{}").rfind(
                "Geçersiz argüman: `productId`", 0),
            0u);
}

// The ids of a listing's rows, in order.
std::vector<std::string> row_ids(const std::string& answer) {
  std::vector<std::string> ids;
  // Takes an id only where product_type follows it directly, so it relies on the key order fixed
  // by the tests above. The ids of categories, brands and units do not match.
  const std::regex id_key(R"re("id":"([^"]*)","product_type")re");
  for (std::sregex_iterator it(answer.begin(), answer.end(), id_key), end; it != end; ++it) ids.push_back((*it)[1]);
  return ids;
}

// With a search or a limit the list is the till's: simple products and
// textile variants, every word found in a folded text or a barcode.
TEST_F(ListingCommandsTest, TheTillsListFindsVariantsByModelColourSizeAndSku) {
  // The seed has a row for each way to be found or left out: p-eski is inactive, v-bad has
  // attributes that are not JSON and must still be listed, and p-kemer is there both as a product
  // and as a variant but may come up once only.
  exec(test::product_sql({.id = "p-kemer", .code = "KMR-01", .name = "Deri Kemer", .created_at = 1700000300,
                          .category_id = "'cat-tekstil'"}) +
       test::product_sql({.id = "p-atki", .code = "ATK-01", .name = "Yün Atkı", .created_at = 1700000200}) +
       test::product_sql({.id = "p-eski", .code = "ESK-01", .name = "Eski Tişört", .is_active = "0"}) +
       test::barcode_sql("8690000000011", "p-kemer") + test::stock_sql("ws-k1", "wh-01", "p-kemer", "3") +
       test::stock_sql("ws-k2", "wh-02", "p-kemer", "2") +
       test::model_sql({.id = "t-ts", .model_code = "TS-200", .name = "Basic Tişört", .brand = "'Pelvaro'"}) +
       test::variant_sql({.id = "v-ts-s", .template_id = "t-ts", .sku = "TS-200-SYH-M"}) +
       test::variant_sql({.id = "v-ts-b", .template_id = "t-ts", .sku = "TS-200-BYZ-L",
                          .attribute_values = R"({"Renk":"Beyaz","Beden":"L"})", .price_override = "45900",
                          .stock_quantity = -2}) +
       test::variant_sql({.id = "v-bad", .template_id = "t-ts", .sku = "TS-200-X", .attribute_values = "yok"}) +
       test::barcode_sql("8690000000202", "v-ts-b") +
       // A simple product's stand-in under the generic model is the product.
       test::model_sql({.id = "tmpl-generic", .model_code = "MDL-GENERIC", .name = "Muhtelif"}) +
       test::variant_sql({.id = "p-kemer", .template_id = "tmpl-generic", .sku = "KMR-01-G"}));
  // Capitals are folded the Turkish way, so "TİŞÖRT" finds "Tişört", and "atki" finds "Atkı".
  // "TISORT" finds nothing, as ş and ö are not reduced to s and o. The words of one search may lie
  // in different fields, such as the model's name, the colour and the size. Category, brand and a
  // part of a barcode count too. A limit of 0 still gives one row.
  const struct {
    std::string args;
    std::vector<std::string> ids;
  } cases[] = {
      {R"({"search":"tişört"})", {"v-bad", "v-ts-b", "v-ts-s"}},
      {R"({"search":"TİŞÖRT"})", {"v-bad", "v-ts-b", "v-ts-s"}},
      {R"({"search":"TISORT"})", {}},
      {R"({"search":"ts-200"})", {"v-bad", "v-ts-b", "v-ts-s"}},
      {R"({"search":"siyah"})", {"v-ts-s"}},
      {R"({"search":"  Tişört   SİYAH m "})", {"v-ts-s"}},
      {R"({"search":"0202"})", {"v-ts-b"}},
      {R"({"search":"0011"})", {"p-kemer"}},
      {R"({"search":"giyim"})", {"p-kemer"}},
      {R"({"search":"pelvaro"})", {"v-bad", "v-ts-b", "v-ts-s"}},
      {R"({"search":"atki"})", {"p-atki"}},
      {R"({"search":"eski"})", {}},
      {R"({"search":""})", {"p-kemer", "p-atki", "v-bad", "v-ts-b", "v-ts-s"}},
      {R"({"limit":2})", {"p-kemer", "p-atki"}},
      {R"({"search":"","categoryId":"cat-tekstil"})", {"p-kemer"}},
      {R"({"search":null,"limit":0})", {"p-kemer"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(row_ids(ok("erp_list_products", c.args)), c.ids) << c.args;
  }
  // A variant row carries what a cart line needs.
  EXPECT_EQ(ok("erp_list_products", R"({"search":"TS-200-BYZ-L"})"),
            R"([{"id":"v-ts-b","product_type":"VARIANT","code":"TS-200-BYZ-L","name":"Basic Tişört - Beyaz / L",)"
            R"("category_id":null,"category_name":null,"brand_id":null,"brand_name":"Pelvaro","unit_id":"unit-adet",)"
            R"("unit_code":"ADET","vat_rate":1000,"purchase_price":20000,"sale_price":45900,"min_stock_level":0.0,)"
            R"("has_variants":false,"is_active":true,"total_stock":-2.0,"barcode":"8690000000202",)"
            R"("created_at":1700000000,"updated_at":1700000000}])");
  EXPECT_EQ(row_ids(ok("erp_list_products", R"({"search":"basic","limit":1})")).size(), 1u);
  // A product's stock: every warehouse, or the one asked for.
  EXPECT_NE(ok("erp_list_products", R"({"search":"kemer"})").find(R"("total_stock":5.0)"), std::string::npos);
  EXPECT_NE(ok("erp_list_products", R"({"search":"kemer","warehouseId":" wh-02 "})").find(R"("total_stock":2.0)"),
            std::string::npos);
  // Without a search or a limit the back office's list is unchanged.
  EXPECT_EQ(row_ids(ok("erp_list_products")), (std::vector<std::string>{"p-kemer", "p-atki"}));
}

// A page of the list counts a search's matches up to one past the cap it
// asks (the page then says "N+"); the till's search and the page's take a
// search's "%" and "_" as the characters themselves, and a word most
// products share (tested row by row) finds what one a few hold does.
TEST_F(ListingCommandsTest, SearchesCountUpToTheirCapAndMatchTheirOwnCharacters) {
  // created_at grows with the number, so p-2099 is the newest. p-yuzde is older than all of these
  // and is the one row with "%" and "_" in its texts.
  std::string seed;
  for (int i = 0; i < 2'100; ++i) {
    seed += test::product_sql({.id = "p-" + std::to_string(i), .code = "KZK-" + std::to_string(i),
                               .name = "Yün Kazak " + std::to_string(i), .created_at = 1700000000 + i});
  }
  seed += test::product_sql({.id = "p-yuzde", .code = "IND_50", .name = "Kazak %50 indirim", .created_at = 1600000000});
  exec(seed);
  // Reads the count out of a page's answer, which an offset asks for. A missing key gives "?", so
  // that the comparison fails with a readable text.
  auto total = [&](const std::string& args) {
    const std::string json = ok("erp_list_products", args);
    const auto at = json.rfind(R"("total":)");
    return at == std::string::npos ? std::string("?") : json.substr(at + 8, json.find_first_of(",}", at + 8) - at - 8);
  };
  // Of the 2101 names with "kazak", a cap of 1000 counts 1001. "20" matches where a number begins:
  // 20, 200 to 209 and 2000 to 2099 make 1 + 10 + 100 = 111, and 120 is not among them. "209"
  // likewise gives 209 and 2090 to 2099, 11 in all, just one past its cap of 10.
  const struct {
    std::string args;
    std::string total;
  } counts[] = {
      {R"({"search":"kazak","offset":0,"limit":5})", "2101"},
      {R"({"search":"kazak","offset":0,"limit":5,"countCap":1000})", "1001"},
      {R"({"search":"kazak 20","offset":0,"limit":5,"countCap":1000})", "111"},
      {R"({"search":"kazak 209","offset":0,"limit":5,"countCap":10})", "11"},
      {R"({"search":"%","offset":0,"limit":5,"countCap":1000})", "1"},
      {R"({"search":"_5","offset":0,"limit":5,"countCap":1000})", "1"},
      {R"({"offset":0,"limit":5,"countCap":10})", "2101"},  // no search: the whole list's count
  };
  // Run once before and once after the search keys are refreshed: both ways of searching must give
  // the same counts, rows and order. keys names the round in a failure.
  auto check = [&](const std::string& keys) {
    for (const auto& c : counts) EXPECT_EQ(total(c.args), c.total) << keys << " " << c.args;
    // The till's list: newest first.
    EXPECT_EQ(row_ids(ok("erp_list_products", R"({"search":"yün kazak","limit":3})")),
              (std::vector<std::string>{"p-2099", "p-2098", "p-2097"}))
        << keys;
    EXPECT_EQ(row_ids(ok("erp_list_products", R"({"search":"KAZAK 2099"})")), (std::vector<std::string>{"p-2099"}))
        << keys;
    EXPECT_EQ(row_ids(ok("erp_list_products", R"({"search":"%50"})")), (std::vector<std::string>{"p-yuzde"})) << keys;
    EXPECT_EQ(row_ids(ok("erp_list_products", R"({"search":"ind_"})")), (std::vector<std::string>{"p-yuzde"})) << keys;
    // Taken as a wildcard, "_" would make this match all the "kazak" rows.
    EXPECT_TRUE(row_ids(ok("erp_list_products", R"({"search":"k_zak"})")).empty()) << keys;
  };
  // Written by another connection: every key stale, the names folded.
  check("stale keys");
  // The refresh must answer 0, or the second round could still meet stale keys and repeat the
  // first.
  auto left = db().write([](db::Connection& conn) { return db::refresh_product_search_keys(conn); });
  ASSERT_TRUE(left && *left == 0);
  check("kept keys");
}

}  // namespace
}  // namespace pelvaro
