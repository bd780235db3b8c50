/*
 * Sends huge, infinite and NaN quantities to the commands that write stock and checks the refusal
 * text and that the tables are unchanged. Huge but finite figures go through the named commands as
 * JSON. Infinity and NaN have no JSON form, so those are passed to the C++ functions directly.
 * Both ways take a stock_tables() snapshot before the call and compare it afterwards. As refused
 * calls leave nothing behind, the cases can share one seeded database.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <string>

#include "catalog/bulk_import.hpp"
#include "catalog/product_create.hpp"
#include "catalog/product_reactivate.hpp"
#include "catalog/product_update.hpp"
#include "inventory/bulk_stock_update.hpp"
#include "inventory/stock_count.hpp"
#include "inventory/stock_transfer.hpp"
#include "support/catalog_seed.hpp"
#include "support/core_fixture.hpp"

namespace pelvaro {
namespace {

using nlohmann::json;

// Just below the largest double, about 1.797e308. One such figure is finite, but two of the same
// sign add up to infinity.
constexpr double kHuge = 1.7e308;
constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::nan("");
// The refusal for a result out of range, as opposed to an argument that is itself out of bounds.
const std::string kOutOfRange =
    "Doğrulama Hatası: İşlem sonucunda stok miktarı geçerli bir sayı olmuyor: miktar çok büyük";

// Stock figures never become infinite: a huge figure that an operation would
// push beyond range, and a figure that is no number at all, are refused and
// every stock table stays as it was.
class FiniteStockTest : public test::CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    // p-a holds a huge figure in wh-01; p-neg a huge negative one; p-old is a
    // row of an older release whose two figures already sum beyond range;
    // p-off is deactivated with a huge figure.
    exec(test::product_sql({.id = "p-a", .code = "A", .name = "Gömlek"}) +
         test::product_sql({.id = "p-neg", .code = "N", .name = "Pantolon"}) +
         test::product_sql({.id = "p-old", .code = "O", .name = "Ceket"}) +
         test::product_sql({.id = "p-off", .code = "F", .name = "Etek", .is_active = "0"}) +
         test::stock_sql("ws-a1", "wh-01", "p-a", "1.7e308") + test::stock_sql("ws-n1", "wh-01", "p-neg", "-1.7e308") +
         test::stock_sql("ws-o1", "wh-01", "p-old", "1.7e308") + test::stock_sql("ws-o2", "wh-02", "p-old", "1.7e308") +
         test::stock_sql("ws-f1", "wh-01", "p-off", "1.7e308") +
         "INSERT INTO accounts (id, account_type, code, name, created_at) "
         "VALUES ('acc-s', 'SUPPLIER', 'S-1', 'Tedarikçi', 1700000000);");
  }

  // Puts the tables into one text so that a single comparison covers them. Stock rows are listed
  // in full, with updated_at, and ordered by id so that two readings can be compared; documents
  // and movements are only counted. The sum of is_active shows a product switched on or off. At
  // least one stock row must exist: group_concat over none gives NULL, which would make the whole
  // text NULL.
  std::string stock_tables() const {
    return query_text(
        "SELECT (SELECT group_concat(id || ':' || warehouse_id || ':' || product_id || ':' || quantity || ':' || "
        "updated_at, ' ') FROM (SELECT * FROM warehouse_stocks ORDER BY id)) || '|' || "
        "(SELECT count(*) FROM stock_transfers) || (SELECT count(*) FROM stock_transfer_lines) || "
        "(SELECT count(*) FROM stock_counts) || (SELECT count(*) FROM stock_count_lines) || "
        "(SELECT count(*) FROM stock_movements) || (SELECT count(*) FROM invoices) || '|' || "
        "(SELECT count(*) FROM products) || (SELECT total(is_active) FROM products)");
  }

  // Builds a creation payload whose code is made from the id. Tests that aim at a seeded product
  // replace the code with the stored one.
  static json product(const std::string& id, double stock, const std::string& warehouse) {
    return {{"id", id},         {"product_type", "SIMPLE"}, {"code", "K-" + id}, {"name", "Ürün " + id},
            {"category_id", nullptr}, {"brand_id", nullptr}, {"unit_id", "unit-adet"}, {"vat_rate", 1000},
            {"purchase_price", 100}, {"sale_price", 200}, {"min_stock_level", 0}, {"barcodes", json::array()},
            {"initial_stock", stock}, {"warehouse_id", warehouse}};
  }
};

TEST_F(FiniteStockTest, CommandsThatWouldMakeAFigureInfiniteChangeNothing) {
  // The edit payload is the creation payload with current_stock in place of initial_stock. Code
  // "A" is the one p-a already has, so the stock figure is what is left to refuse.
  json update = product("p-a", 0, "wh-02");
  update.erase("initial_stock");
  update["code"] = "A";
  update["current_stock"] = kHuge;
  const json invoice = {
      {"invoice_type", "PURCHASE"}, {"invoice_no", "F-1"}, {"account_id", "acc-s"}, {"warehouse_id", "wh-01"},
      {"issue_date", 1735732800},   {"due_date", nullptr}, {"notes", nullptr},
      {"items", json::array({{{"product_id", "p-a"}, {"variant_id", nullptr}, {"quantity", kHuge},
                              {"unit_price", 0}, {"discount_rate", 0}, {"tax_rate", 0}, {"title_snapshot", nullptr},
                              {"code_snapshot", nullptr}, {"barcode_snapshot", nullptr}}})}};
  // Figures the commands take are bounded first (0,001 to 10^9): a huge one
  // is refused for its bound, naming the field.
  const std::string v = "Doğrulama Hatası: ";
  // Two ranges: a figure that states a stock level may be 0, while a quantity that is moved or
  // bought must be at least 0.001.
  const std::string level = " 0 ya da 0,001 ile 1.000.000.000 arasında olmalıdır.";
  const std::string moved = " 0,001 ile 1.000.000.000 arasında olmalıdır.";
  struct Case {
    const char* what;
    std::string command;
    json args;
    std::string error;
  } cases[] = {
      {"a second huge figure in another warehouse", "erp_bulk_update_stocks",
       {{"items", {{{"product_id", "p-a"}, {"quantity", kHuge}}}}, {"warehouseId", "wh-02"}},
       v + "1. satırın stok miktarı" + level},
      {"a transfer onto a huge figure", "erp_execute_stock_transfer",
       {{"fromWarehouseId", "wh-01"}, {"toWarehouseId", "wh-02"}, {"productId", "p-old"}, {"quantity", kHuge}},
       v + "Transfer miktarı" + moved},
      {"a list transfer onto a huge figure", "erp_execute_bulk_stock_transfer",
       {{"fromWarehouseId", "wh-02"},
        {"toWarehouseId", "wh-01"},
        {"items", {{{"product_id", "p-old"}, {"quantity", 1.0}}, {{"product_id", "p-old"}, {"quantity", kHuge}}}}},
       v + "2. satırın transfer miktarı" + moved},
      {"a list transfer of a bounded figure onto two whose sum is beyond range", "erp_execute_bulk_stock_transfer",
       {{"fromWarehouseId", "wh-02"}, {"toWarehouseId", "wh-01"}, {"items", {{{"product_id", "p-old"}, {"quantity", 1.0}}}}},
       kOutOfRange},
      {"a count whose difference is beyond range", "erp_execute_stock_count",
       {{"payload", {{"warehouse_id", "wh-01"}, {"product_id", "p-neg"}, {"counted_quantity", kHuge}, {"notes", nullptr}}}},
       v + "Sayılan miktar" + level},
      {"a card edit that sets a second huge figure", "erp_update_product", {{"payload", update}}, "Stok miktarı" + level},
      {"a card saved again with an initial stock elsewhere", "erp_create_product",
       {{"payload", [] {
          json p = product("p-a", kHuge, "wh-02");
          p["code"] = "A";
          return p;
        }()}},
       "Stok miktarı" + level},
      {"a reactivation with a second huge figure", "erp_reactivate_product",
       {{"productId", "p-off"}, {"initialStock", kHuge}, {"warehouseId", "wh-02"}},
       "Stok miktarı" + level},
      {"a purchase invoice onto a huge figure", "erp_save_invoice", {{"payload", invoice}}, v + "1. satırın miktarı" + moved},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Taken anew for each case, so a change is reported under the case that made it.
    const std::string before = stock_tables();
    EXPECT_EQ(fails(c.command, c.args.dump()), c.error);
    EXPECT_EQ(stock_tables(), before);
  }

  // A list import refuses the row and goes on with the others.
  const std::string before = stock_tables();
  // The command as a whole succeeds, and the refusal is found in its errors list, which names the
  // row by its position from 1 and by the product's name.
  const std::string answer =
      ok("erp_bulk_create_products", json{{"products", {product("p-a", kHuge, "wh-02")}}}.dump());
  EXPECT_EQ(json::parse(answer)["success_count"], 0) << answer;
  EXPECT_EQ(json::parse(answer)["errors"][0],
            "1. satır (Ürün p-a): Stok miktarı" + level);
  EXPECT_EQ(stock_tables(), before);

  // Every product still lists a number (p-old's older rows aside).
  const auto listed = json::parse(ok("erp_list_products"));
  for (const auto& p : listed) {
    // nlohmann writes an infinite number as null, so is_number() would catch one. p-old is left
    // out because its two seeded rows already add up to infinity.
    if (p["id"] != "p-old") {
      EXPECT_TRUE(p["total_stock"].is_number()) << p.dump();
    }
  }
}

// The refusal text, or a mark that the call went through.
template <class T>
std::string refusal(const std::expected<T, std::string>& r) {
  // Calling error() on a result that holds a value is undefined, so success gets its own text.
  // That text differs from the expected messages, so a call that wrongly goes through fails the
  // comparison.
  return r ? std::string("<kabul edildi>") : r.error();
}

TEST_F(FiniteStockTest, FiguresThatAreNoNumberAreRefusedBeforeAnyWork) {
  const db::DbState& state = db();
  // YENI is not among the seeded codes, so the payload describes a new product and q is its
  // unusual part.
  auto stock_input = [&](double q) {
    CreateProductPayload p;
    p.product_type = "SIMPLE";
    p.code = "YENI";
    p.name = "Yeni";
    p.unit_id = "unit-adet";
    p.initial_stock = q;
    return p;
  };
  // NaN makes every ordered comparison false, so a check such as q < 0 alone would let it through.
  // The three values must give the same message from each command.
  for (double q : {kInf, -kInf, kNaN}) {
    SCOPED_TRACE(q);
    const std::string before = stock_tables();
    EXPECT_EQ(refusal(inventory::erp_execute_stock_transfer(state, "wh-01", "wh-02", "p-a", q, std::nullopt)),
              "Transfer miktarı pozitif olmalıdır");
    // The only line of the list has no valid quantity, so the refusal is that of a list without
    // usable lines and not one about a single line.
    EXPECT_EQ(refusal(inventory::erp_execute_bulk_stock_transfer(state, "wh-01", "wh-02", {{"p-a", q}}, std::nullopt)),
              "Transfer listesinde geçerli pozitif miktarda en az bir ürün bulunmalıdır");
    EXPECT_EQ(refusal(inventory::erp_execute_stock_count(state, {"wh-01", "p-a", q, std::nullopt})),
              "Sayılan miktar geçerli ve sıfır veya pozitif bir sayı olmalıdır");
    EXPECT_EQ(refusal(inventory::erp_bulk_update_stocks(state, {{"p-a", q}}, std::nullopt)),
              "Stok miktarı geçerli bir sayı olmalıdır");
    EXPECT_EQ(refusal(catalog::reactivate_product(state, "p-off", q, std::nullopt, std::nullopt)),
              "Stok miktarı geçerli bir sayı olmalıdır");
    // Only the refusal itself is checked here; the wording is left open.
    EXPECT_NE(refusal(catalog::create_product(state, stock_input(q))), "<kabul edildi>");
    EXPECT_EQ(stock_tables(), before);
  }
}

}  // namespace
}  // namespace pelvaro
