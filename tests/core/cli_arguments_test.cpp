// How `pelvaro-cli call` takes its JSON argument: from the command line or,
// with "-", from standard input; text that is not JSON is named as such.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

#include "support/inspect_db.hpp"
#include "support/run_process.hpp"
#include "support/temp_dir.hpp"

namespace pelvaro::core {
namespace {

TEST(CliArguments, BrokenJsonIsNamedInTurkishWithItsPosition) {
  test::TempDir dir;
  const std::string db = dir.file("never.db");
  struct Case {
    std::string text, reason;
  } cases[] = {
      {R"({"a":)", "metin yarıda bitiyor (1. satır, 5. sütun)"},
      {"{} x", "JSON değerinden sonra fazladan metin var (1. satır, 4. sütun)"},
      {"{\"a\":\"\xff\"}", "metinde bozuk UTF-8 baytı var (1. satır, 7. sütun)"},
      {"{\"a\":1,\n \"b\" 2}", "JSON söz dizimi hatası (2. satır, 6. sütun)"},
      {"{\"a\":nul}", "tanınmayan bir değer var; metinler çift tırnak içinde yazılır (1. satır, 9. sütun)"},
      {"   ", "metin yarıda bitiyor (1. satır, 3. sütun)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Both ways of passing the text must give the same answer. With "-" the text is the process's
    // standard input, the last argument of run_cli.
    for (bool from_stdin : {false, true}) {
      auto r = from_stdin ? test::run_cli(db, {"call", "ping", "-"}, {}, c.text)
                          : test::run_cli(db, {"call", "ping", c.text});
      // Exit code 2 marks an argument that could not be read, apart from the 1 of a command that
      // ran and refused.
      EXPECT_EQ(r.exit_code, 2);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, "JSON argümanı okunamadı: " + c.reason + "\n");
    }
  }
  // Nothing was opened for a call that never ran.
  EXPECT_FALSE(std::filesystem::exists(db));
}

// A command handed neither the database nor the sync worker opens neither:
// its call leaves no file behind, and answers even where none could be
// opened; one that reads the database opens (and makes) it.
TEST(CliArguments, ACallOpensTheDatabaseOnlyForACommandThatUsesIt) {
  test::TempDir dir;
  // No file can be created under /proc/self, so ping answers there only if it never tries to open
  // the database. The empty cart shows that a refusal leaves no file either.
  struct Case {
    std::string db;
    std::vector<std::string> args;
    int exit_code;
    std::string answer_starts;
    bool file_made;
  } cases[] = {
      {dir.file("ping.db"), {"call", "ping"}, 0, R"({"status":"OK",)", false},
      {"/proc/self/pelvaro-yok/x.db", {"call", "ping"}, 0, R"({"status":"OK",)", false},
      {dir.file("cart.db"), {"call", "calculate_cart", R"({"lines":[],"globalDiscount":0})"}, 1, "Sepet boş olamaz",
       false},
      {dir.file("units.db"), {"call", "erp_list_units"}, 0, "[", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.db + " " + c.args[1]);
    auto r = test::run_cli(c.db, c.args);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    // Only the start is compared, so the cases need not fix the rest of the answer.
    EXPECT_EQ(r.out.rfind(c.answer_starts, 0), 0u) << r.out;
    EXPECT_EQ(std::filesystem::exists(c.db), c.file_made);
  }
}

TEST(CliArguments, ALargeArgumentComesThroughStandardInput) {
  test::TempDir dir;
  const std::string db = dir.file("big.db");
  constexpr int kProducts = 20000;
  nlohmann::json products = nlohmann::json::array();
  for (int i = 0; i < kProducts; ++i) {
    // The padding gives each product its own 13-character barcode: 42 becomes 2900000000042. The
    // subtraction is unsigned, so numbers must keep to six digits; the largest here, 19999, has
    // five.
    const std::string n = std::to_string(i);
    products.push_back({{"product_type", "SIMPLE"}, {"code", "TOPLU-" + n}, {"name", "Toplu Ürün " + n},
                        {"category_id", nullptr}, {"brand_id", nullptr}, {"unit_id", "unit-adet"},
                        {"vat_rate", 1000}, {"purchase_price", 500}, {"sale_price", 900}, {"min_stock_level", 0},
                        {"barcodes", {"2900000" + std::string(6 - n.size(), '0') + n}}, {"initial_stock", 3}});
  }
  const std::string payload = nlohmann::json{{"products", products}}.dump();
  // Guards the point of the test: Linux normally caps a single argument at 128 KiB, so a payload
  // of this size has to arrive through standard input.
  ASSERT_GT(payload.size(), 2'000'000u);

  auto r = test::run_cli(db, {"call", "erp_bulk_create_products", "-"}, {}, payload);
  ASSERT_EQ(r.exit_code, 0) << r.out.substr(0, 500) << r.err;
  const auto answer = nlohmann::json::parse(r.out);
  EXPECT_EQ(answer["success_count"], kProducts);
  EXPECT_TRUE(answer["errors"].empty());
  EXPECT_EQ(test::inspect_int(db, "SELECT COUNT(*) FROM products WHERE code LIKE 'TOPLU-%'"), kProducts);
  EXPECT_EQ(test::inspect_int(db, "SELECT COUNT(*) FROM barcodes WHERE barcode LIKE '2900000%'"), kProducts);
  // Each product starts with 3 in stock, so the sum must be 3 * 20000 = 60000.
  EXPECT_EQ(test::inspect_int(db, "SELECT CAST(SUM(quantity) AS INTEGER) FROM warehouse_stocks"), 3 * kProducts);
}

}  // namespace
}  // namespace pelvaro::core
