// One rule for each kind of value on every road that writes: every command
// and import field held to its bound (names 1–200 characters, ids 1–64,
// codes, barcodes and numbers 1–64, none with a control character; money 0
// to 2^53 kuruş, balances and limits within ±2^53; stock 0,001 to 10^9, only
// into active warehouses; an invoice at most 1 000 lines). Each value past
// its bound is refused in Turkish naming the field and the bound, with the
// file unchanged to the last byte of its dump, and the dashboard still reads
// after each; the bounds themselves go in.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

#include "support/core_fixture.hpp"

namespace pelvaro {
namespace {

using nlohmann::json;

// 2^53 is 9,007,199,254,740,992 kuruş, the 90.071.992.547.409,92 TL of the messages below, and the
// end of the range in which a double holds each whole number. The cases send kMax + 1 as an
// integer: read as a double it would round back to 2^53 and slip under the bound.
constexpr std::int64_t kMax = std::int64_t{1} << 53;
// The prefix of a validation error. The product card's own errors come without it, so the table
// below adds it case by case.
const std::string kV = "Doğrulama Hatası: ";
const std::string kMoney = " 0 ile 90.071.992.547.409,92 TL arasında olmalıdır.";
const std::string kBalance = " -90.071.992.547.409,92 TL ile 90.071.992.547.409,92 TL arasında olmalıdır.";
// For amounts that are moved or invoiced: zero is refused, because a movement of nothing has no
// meaning.
const std::string kQuantity = " 0,001 ile 1.000.000.000 arasında olmalıdır.";
// For stock that is set or counted, where zero is a proper answer. Between 0 and 0,001 there is a
// gap, so 1e-9 is refused although it is positive.
const std::string kLevel = " 0 ya da 0,001 ile 1.000.000.000 arasında olmalıdır.";
const std::string kControl = " kontrol karakteri (satır sonu, sekme vb.) içeremez.";

// Takes a piece of text and not a single char, because ğ is two bytes in UTF-8. Two hundred of
// them are 400 bytes and must still pass as 200 characters, which shows that the bound counts
// characters.
std::string repeated(std::string_view piece, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += piece;
  return out;
}

// Sets up one valid record of each kind the cases refer to, and builds valid arguments for the
// commands. A case changes one thing in them, so that a refusal can be traced to that field.
class ValueBoundsTest : public test::CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    // The inactive warehouse. It does exist in the table, so the cases that name it test the rule
    // about active warehouses and not a mistyped id.
    exec("INSERT INTO warehouses (id, branch_id, code, name, is_default, is_active, created_at) "
         "VALUES ('wh-off', 'branch-01', 'D-09', 'Kapanan Depo', 0, 0, 0)");
    // The base product goes in through the command itself, which also shows that the unchanged
    // card is valid. If it were not, the refusals below would prove nothing.
    ok("erp_create_product", json{{"payload", product({})}}.dump());
    // Both the account and the customer start with a balance or limit of zero, so the balance test
    // can reckon from there.
    exec("INSERT INTO accounts (id, account_type, code, name, credit_limit, current_balance, is_active, created_at) "
         "VALUES ('acc-1', 'CUSTOMER', 'C1', 'Ayşe', 0, 0, 1, 0)");
    exec("INSERT INTO customers (id, name, credit_limit, is_active, created_at) VALUES ('cu-1', 'Ali', 0, 1, 0)");
  }

  // A simple product card (id "p1", code "K-1") with `change` applied.
  static json product(const json& change) {
    // Each value lies within its bound. A case that creates a second product must change both id
    // and code, or it would clash with this one.
    json p = {{"id", "p1"},          {"product_type", "SIMPLE"}, {"code", "K-1"},         {"name", "Gömlek"},
              {"unit_id", "unit-adet"}, {"vat_rate", 1000},       {"purchase_price", 100}, {"sale_price", 200},
              {"min_stock_level", 0}, {"barcodes", json::array({"8690000000011"})}, {"initial_stock", 5}};
    // Keys are replaced whole or added, so a change may bring a field the base card lacks, such as
    // warehouse_id. An empty change gives the card as it stands.
    for (const auto& [k, v] : change.items()) p[k] = v;
    return p;
  }
  // The same card as erp_update_product takes it.
  static json card_update(const json& change) {
    json p = product(change);
    // An update carries current_stock where a creation carries initial_stock. It is null unless
    // the case gives a number, so a case about the name sends no stock figure.
    if (!p.contains("current_stock")) p["current_stock"] = nullptr;
    p.erase("initial_stock");
    return p;
  }
  // Commands take their arguments as one JSON object keyed by parameter name. The value becomes
  // the single member of that object.
  static std::string args_of(const char* key, const json& value) { return json{{key, value}}.dump(); }
  static std::string payload(const json& p) { return args_of("payload", p); }
  // The import takes a list, and here it has a single entry, so a refused row is reported as row
  // 1.
  static std::string import(const json& row) { return args_of("products", json::array({row})); }

  // The optional fields are sent as null and the code as an empty text, so a case that leaves them
  // alone is not refused because of them.
  static json account(const json& change) {
    json p = {{"account_type", "CUSTOMER"}, {"code", ""},         {"name", "Veli"}, {"tax_office", nullptr},
              {"tax_number", nullptr},      {"phone", nullptr},   {"email", nullptr}, {"address", nullptr},
              {"credit_limit", 0},          {"initial_balance", nullptr}};
    for (const auto& [k, v] : change.items()) p[k] = v;
    return p;
  }
  // Takes a function and not a set of changes, because the cases also reach into the lines:
  // replacing the key items whole would mean writing out a full line each time.
  static json invoice(const std::function<void(json&)>& change) {
    json line = {{"product_id", "p1"},        {"variant_id", nullptr},   {"quantity", 1},
                 {"unit_price", 110},         {"discount_rate", 0},      {"tax_rate", 1000},
                 {"title_snapshot", nullptr}, {"code_snapshot", nullptr}, {"barcode_snapshot", nullptr}};
    json p = {{"invoice_type", "SALE"}, {"invoice_no", "F-1"}, {"account_id", "acc-1"},
              {"warehouse_id", "wh-01"}, {"issue_date", 1735732800}, {"due_date", nullptr},
              {"notes", nullptr},        {"items", json::array({line})}};
    change(p);
    return p;
  }
  // A received cheque tied to no account, so a refusal can come from its own fields alone.
  static json cheque(const json& change) {
    json p = {{"doc_direction", "RECEIVED"}, {"doc_type", "CHEQUE"}, {"portfolio_no", "P-1"},
              {"due_date", 1767225600},      {"amount", 1000},      {"bank_name", "Banka"},
              {"branch_name", nullptr},      {"drawer", nullptr},   {"account_id", nullptr}};
    for (const auto& [k, v] : change.items()) p[k] = v;
    return p;
  }
};

TEST_F(ValueBoundsTest, EachFieldPastItsBoundIsRefusedAndNothingChanges) {
  // For the import the error stays empty: that command succeeds as a call and lists the refused
  // rows in its answer, so the loop does not compare the text.
  struct Case {
    const char* command;
    std::string args;
    std::string error;
  };
  // One character past the bound of 200, and the next line one past 64. The nearest wrong value
  // also catches a check that is off by one.
  const std::string name201 = repeated("ğ", 201);
  const std::string code65 = repeated("K", 65);
  // Texts with a zero byte are given their length, since a plain literal would end at that byte:
  // "K\0-2" is 4 bytes long. The line separator U+2028 is refused like a control character. A
  // stock adjustment is tried with 2^62 in both directions, because its sign gives the direction
  // and the bound applies to its size.
  const std::vector<Case> cases = {
      // Product cards, created and updated.
      {"erp_create_product", payload(product({{"id", "p2"}, {"code", "K-2"}, {"name", name201}})),
       "Ürün adı 1 ile 200 karakter arasında olmalıdır."},
      {"erp_create_product", payload(product({{"id", "p2"}, {"code", "K-2"}, {"name", "Göm\nlek"}})),
       "Ürün adı" + kControl},
      {"erp_create_product", payload(product({{"id", "p2"}, {"code", code65}})),
       "Ürün kodu 1 ile 64 karakter arasında olmalıdır."},
      {"erp_create_product", payload(product({{"id", "p2"}, {"code", std::string("K\0-2", 4)}})),
       "Ürün kodu" + kControl},
      {"erp_create_product", payload(product({{"id", "p2"}, {"code", "K-2"}, {"barcodes", {"86\u20289"}}})),
       "Barkod" + kControl},
      {"erp_create_product", payload(product({{"id", repeated("p", 65)}, {"code", "K-2"}})),
       "Ürün kimliği 1 ile 64 karakter arasında olmalıdır."},
      {"erp_create_product", payload(product({{"id", "p2"}, {"code", "K-2"}, {"sale_price", kMax + 1}})),
       "Satış fiyatı" + kMoney},
      {"erp_create_product", payload(product({{"id", "p2"}, {"code", "K-2"}, {"initial_stock", 1e19}})),
       "Stok miktarı" + kLevel},
      {"erp_create_product", payload(product({{"id", "p2"}, {"code", "K-2"}, {"initial_stock", 1e308}})),
       "Stok miktarı" + kLevel},
      {"erp_create_product", payload(product({{"id", "p2"}, {"code", "K-2"}, {"initial_stock", -5}})),
       "Stok miktarı" + kLevel},
      {"erp_create_product", payload(product({{"id", "p2"}, {"code", "K-2"}, {"warehouse_id", "wh-off"}})),
       "Kayıt Bulunamadı: Depo bulunamadı: wh-off"},
      {"erp_update_product", payload(card_update({{"current_stock", 3}, {"warehouse_id", "wh-off"}})),
       "Kayıt Bulunamadı: Depo bulunamadı: wh-off"},
      {"erp_reactivate_product", json{{"productId", "p1"}, {"initialStock", 3}, {"warehouseId", "wh-off"}}.dump(),
       "Kayıt Bulunamadı: Depo bulunamadı: wh-off"},
      {"erp_update_product", payload(card_update({{"current_stock", 1e19}, {"warehouse_id", "wh-01"}})),
       "Stok miktarı" + kLevel},
      {"erp_update_product", payload(card_update({{"name", name201}})), "Ürün adı 1 ile 200 karakter arasında olmalıdır."},
      // The import's rows, with the same rules.
      {"erp_bulk_create_products", import(product({{"id", "p2"}, {"code", "K-2"}, {"name", name201}})), ""},
      {"erp_bulk_create_products", import(product({{"id", "p2"}, {"code", "K-2"}, {"initial_stock", 1e308}})), ""},
      {"erp_bulk_create_products", import(product({{"id", "p2"}, {"code", std::string("K\n2")}})), ""},
      {"erp_bulk_create_products", import(product({{"id", "p2"}, {"code", "K-2"}, {"warehouse_id", "wh-off"}})), ""},
      // Stock moved, set or counted.
      {"erp_bulk_update_stocks", json{{"items", {{{"product_id", "p1"}, {"quantity", 1e308}}}}}.dump(),
       kV + "1. satırın stok miktarı" + kLevel},
      {"erp_bulk_update_stocks", json{{"items", {{{"product_id", "p1"}, {"quantity", 1e-9}}}}}.dump(),
       kV + "1. satırın stok miktarı" + kLevel},
      {"erp_bulk_update_stocks",
       json{{"items", {{{"product_id", "p1"}, {"quantity", 3}}}}, {"warehouseId", "wh-off"}}.dump(),
       "Kayıt Bulunamadı: Depo bulunamadı: wh-off"},
      {"erp_execute_stock_transfer",
       json{{"fromWarehouseId", "wh-01"}, {"toWarehouseId", "wh-02"}, {"productId", "p1"}, {"quantity", 1e-9}}.dump(),
       kV + "Transfer miktarı" + kQuantity},
      {"erp_execute_stock_transfer",
       json{{"fromWarehouseId", "wh-01"}, {"toWarehouseId", "wh-off"}, {"productId", "p1"}, {"quantity", 1}}.dump(),
       kV + "Çıkış veya giriş deposu bulunamadı"},
      {"erp_execute_bulk_stock_transfer",
       json{{"fromWarehouseId", "wh-01"}, {"toWarehouseId", "wh-02"},
            {"items", {{{"product_id", "p1"}, {"quantity", 1e-9}}}}}
           .dump(),
       kV + "1. satırın transfer miktarı" + kQuantity},
      {"erp_execute_stock_count",
       payload({{"warehouse_id", "wh-01"}, {"product_id", "p1"}, {"counted_quantity", 1e19}, {"notes", nullptr}}),
       kV + "Sayılan miktar" + kLevel},
      {"erp_execute_stock_count",
       payload({{"warehouse_id", "wh-off"}, {"product_id", "p1"}, {"counted_quantity", 1}, {"notes", nullptr}}),
       kV + "Seçilen depo pasif; pasif bir depoya stok yazılamaz"},
      {"record_stock_adjustment", json{{"variantId", "p1"}, {"delta", std::int64_t{1} << 62}}.dump(),
       kV + "Stok düzeltme miktarı" + kQuantity},
      {"record_stock_adjustment", json{{"variantId", "p1"}, {"delta", -(std::int64_t{1} << 62)}}.dump(),
       kV + "Stok düzeltme miktarı" + kQuantity},
      // Money outside the sale.
      {"erp_record_expense",
       json{{"categoryId", "exp-diger"}, {"cashBankAccountId", "cb-01"}, {"amount", INT64_MAX}}.dump(),
       kV + "Masraf tutarı" + kMoney},
      {"erp_record_account_payment",
       payload({{"account_id", "acc-1"}, {"payment_type", "COLLECTION"}, {"amount", INT64_MAX},
                {"cash_bank_account_id", "cb-01"}, {"bank_account_id", nullptr}, {"affect_cash", nullptr},
                {"description", nullptr}}),
       kV + "İşlem tutarı" + kMoney},
      {"erp_record_account_payment",
       payload({{"account_id", "acc-1"}, {"payment_type", "PAYMENT"}, {"amount", kMax + 1},
                {"cash_bank_account_id", "cb-01"}, {"bank_account_id", nullptr}, {"affect_cash", nullptr},
                {"description", nullptr}}),
       kV + "İşlem tutarı" + kMoney},
      {"erp_execute_virman",
       payload({{"from_account_id", "cb-02"}, {"to_account_id", "cb-01"}, {"amount", kMax + 1}, {"notes", nullptr}}),
       kV + "Transfer tutarı" + kMoney},
      {"erp_create_cheque", payload(cheque({{"amount", INT64_MAX}})), kV + "Çek/senet tutarı" + kMoney},
      {"erp_create_cheque", payload(cheque({{"amount", -5}})), kV + "Çek/senet tutarı" + kMoney},
      {"erp_create_cheque", payload(cheque({{"portfolio_no", code65}})),
       kV + "Portföy numarası 1 ile 64 karakter arasında olmalıdır."},
      {"erp_create_account", payload(account({{"credit_limit", kMax + 1}})), kV + "Kredi limiti" + kBalance},
      {"erp_create_account", payload(account({{"initial_balance", INT64_MIN}})), kV + "Açılış bakiyesi" + kBalance},
      {"erp_create_account", payload(account({{"name", name201}})),
       kV + "Cari hesap adı 1 ile 200 karakter arasında olmalıdır."},
      {"erp_create_account", payload(account({{"code", "C\t1"}})), kV + "Cari kodu" + kControl},
      {"erp_create_cash_bank_account",
       payload({{"account_type", "BANK"}, {"name", "Banka"}, {"code", "B-9"}, {"currency", nullptr},
                {"initial_balance", INT64_MAX}}),
       kV + "Açılış bakiyesi" + kBalance},
      {"erp_create_cash_bank_account",
       payload({{"account_type", "BANK"}, {"name", name201}, {"code", "B-9"}, {"currency", nullptr},
                {"initial_balance", nullptr}}),
       kV + "Kasa/banka hesabı adı 1 ile 200 karakter arasında olmalıdır."},
      {"create_customer",
       json{{"customer", {{"name", name201}, {"phone", nullptr}, {"tax_number", nullptr}, {"credit_limit", 0}}}}.dump(),
       kV + "Müşteri adı 1 ile 200 karakter arasında olmalıdır."},
      {"create_customer",
       json{{"customer", {{"name", "Can"}, {"phone", nullptr}, {"tax_number", nullptr}, {"credit_limit", INT64_MAX}}}}
           .dump(),
       kV + "Kredi limiti" + kBalance},
      {"record_customer_payment",
       json{{"customerId", "cu-1"}, {"amountKurus", INT64_MAX}, {"description", "Tahsilat"}}.dump(),
       kV + "Tahsilat tutarı" + kMoney},
      // Warehouses and categories.
      {"erp_create_warehouse", json{{"code", code65}, {"name", "Depo"}}.dump(),
       kV + "Depo kodu 1 ile 64 karakter arasında olmalıdır."},
      {"erp_create_warehouse", json{{"code", "D-7"}, {"name", std::string("Ara\0Depo", 8)}}.dump(), kV + "Depo adı" + kControl},
      {"erp_create_category", json{{"name", name201}}.dump(), kV + "Kategori adı 1 ile 200 karakter arasında olmalıdır."},
      // Invoices.
      {"erp_save_invoice", payload(invoice([&](json& p) { p["invoice_no"] = code65; })),
       kV + "Fatura numarası 1 ile 64 karakter arasında olmalıdır."},
      {"erp_save_invoice", payload(invoice([](json& p) { p["invoice_no"] = std::string("F\0-1", 4); })),
       kV + "Fatura numarası" + kControl},
      {"erp_save_invoice", payload(invoice([](json& p) { p["items"][0]["unit_price"] = kMax + 1; })),
       kV + "1. satırın birim fiyatı" + kMoney},
      {"erp_save_invoice", payload(invoice([](json& p) { p["items"][0]["quantity"] = 1e10; })),
       kV + "1. satırın miktarı" + kQuantity},
      {"erp_save_invoice", payload(invoice([](json& p) {
         // The line is copied before the list is emptied; a reference into the old list would no
         // longer be valid after the next statement.
         const json line = p["items"][0];
         p["items"] = json::array();
         // 1001 lines are one more than an invoice may have. Each line is valid by itself, so the
         // refusal can come from their number alone.
         for (int i = 0; i < 1001; ++i) p["items"].push_back(line);
       })),
       kV + "Bir fatura en fazla 1000 kalem içerebilir (1001 kalem gönderildi)."},
  };
  for (const auto& c : cases) {
    // Taken anew for each case, so a change is blamed on the command that made it and does not
    // make the cases after it fail too.
    const std::string before = dump();
    if (std::string_view(c.command) == "erp_bulk_create_products") {
      // An import answers its refused rows in its list.
      const std::string answer = ok(c.command, c.args);
      // No row was taken. Which field was refused, and in what words, is checked in the next test.
      EXPECT_TRUE(answer.starts_with(R"({"success_count":0,)")) << answer;
    } else {
      // The arguments are cut to 300 characters in the failure text, because the invoice with 1001
      // lines would bury the message.
      EXPECT_EQ(fails(c.command, c.args), c.error) << c.command << " " << c.args.substr(0, 300);
    }
    // Compared inside EXPECT_TRUE, so that a failure names the command and does not print two
    // whole dumps.
    EXPECT_TRUE(dump() == before) << "changed by " << c.command << " " << c.args.substr(0, 300);
    // The dashboard is read after each refusal, so a value that got in and broke its sums would
    // show up right at the case that sent it.
    ok("erp_get_dashboard_metrics");
  }
}

TEST_F(ValueBoundsTest, AnImportRowIsRefusedByTheSameRuleAsTheCard) {
  // The import reports each fault with the row, counted from 1, the field and the text, which is
  // the same sentence the card gives for a name of 201 characters.
  const std::string answer = ok("erp_bulk_create_products",
                                import(product({{"id", "p2"}, {"code", "K-2"}, {"name", repeated("ğ", 201)}})));
  EXPECT_NE(answer.find(R"({"row":1,"field":"name","text":"Ürün adı 1 ile 200 karakter arasında olmalıdır."})"),
            std::string::npos)
      << answer;
  const std::string stock = ok("erp_bulk_create_products", import(product({{"id", "p3"}, {"code", "K-3"},
                                                                             {"initial_stock", 1e308}})));
  // The expected text is put together from kLevel, so the import and the card cannot drift apart
  // in their wording without failing here.
  EXPECT_NE(stock.find(R"("field":"initial_stock","text":"Stok miktarı)" + kLevel + "\"}"), std::string::npos) << stock;
  const std::string off = ok("erp_bulk_create_products",
                             import(product({{"id", "p4"}, {"code", "K-4"}, {"warehouse_id", "wh-off"}})));
  // The card's refusal begins with "Kayıt Bulunamadı: "; in the import's list the text comes
  // without that prefix.
  EXPECT_NE(off.find(R"({"row":1,"field":"warehouse_id","text":"Depo bulunamadı: wh-off"})"), std::string::npos) << off;
}

// Balances stay within ±2^53: a posting that would take one further out is
// refused in words, one that brings it back goes through.
TEST_F(ValueBoundsTest, BalancesStayWithinTheirBound) {
  // The arguments differ in type and amount alone, so the two directions are posted between the
  // same two accounts.
  auto payment = [](const char* type, std::int64_t amount) {
    return json{{"payload",
                 {{"account_id", "acc-1"}, {"payment_type", type}, {"amount", amount}, {"cash_bank_account_id", "cb-01"},
                  {"bank_account_id", nullptr}, {"affect_cash", nullptr}, {"description", nullptr}}}}
        .dump();
  };
  // A collection lowers the account's balance: from 0 it goes to -2^53, exactly on the bound, and
  // is accepted.
  ok("erp_record_account_payment", payment("COLLECTION", kMax));
  const std::string before = dump();
  // The amount of 1 kuruş is valid by itself. It is the resulting balance, -2^53 - 1, that is out
  // of range, so a check of the amount would not be enough.
  const std::string refused = fails("erp_record_account_payment", payment("COLLECTION", 1));
  // The posting touches both the customer's account and the cash account, and either may be the
  // one that is refused first, so both messages are accepted.
  EXPECT_TRUE(refused == kV + "Cari bakiye" + kBalance || refused == kV + "Kasa/banka bakiyesi" + kBalance) << refused;
  EXPECT_TRUE(dump() == before);
  ok("erp_get_dashboard_metrics");
  ok("erp_record_account_payment", payment("PAYMENT", 1));
  // A payment works the other way: -2^53 + 1 is -(2^53 - 1), which also proves that the refused
  // collection left no trace in the balance.
  EXPECT_EQ(query_int("SELECT current_balance FROM accounts WHERE id = 'acc-1'"), -(kMax - 1));
}

// The counterpart of the refusals: were a limit drawn one too tight, the cases above would still
// pass and a valid entry would be turned away.
TEST_F(ValueBoundsTest, TheBoundsThemselvesAreAccepted) {
  // Id, code, name, barcode, price and opening stock are at their upper bounds together. The name
  // is 200 characters but 400 bytes.
  ok("erp_create_product", payload(product({{"id", repeated("p", 64)}, {"code", repeated("K", 64)},
                                            {"name", repeated("ğ", 200)}, {"barcodes", {repeated("8", 64)}},
                                            {"sale_price", kMax}, {"initial_stock", 1e9}})));
  // The smallest quantity that can be moved, taken from the product that SetUp created with a
  // stock of 5.
  ok("erp_execute_stock_transfer",
     json{{"fromWarehouseId", "wh-01"}, {"toWarehouseId", "wh-02"}, {"productId", "p1"}, {"quantity", 0.001}}.dump());
  ok("erp_record_expense", json{{"categoryId", "exp-diger"}, {"cashBankAccountId", "cb-01"}, {"amount", kMax}}.dump());
  // From an empty account: the source may go below zero.
  ok("erp_execute_virman",
     payload({{"from_account_id", "cb-02"}, {"to_account_id", "cb-03"}, {"amount", kMax}, {"notes", nullptr}}));
  // Limits and balances run in both directions, so one is tried at the top and the other at the
  // bottom of the range.
  ok("erp_create_account", payload(account({{"credit_limit", kMax}, {"initial_balance", -kMax}})));
  // At a unit price of 110 the line comes to 1.1 × 10^11 kuruş, far below 2^53, so the quantity is
  // at its bound while the total is not.
  ok("erp_save_invoice", payload(invoice([](json& p) { p["items"][0]["quantity"] = 1e9; })));
  // The largest accepted values are now all in the file, and the dashboard must still be able to
  // add them up.
  const std::string metrics = ok("erp_get_dashboard_metrics");
  EXPECT_NE(metrics.find("\"total_stock_quantity\""), std::string::npos) << metrics;
}

}  // namespace
}  // namespace pelvaro
