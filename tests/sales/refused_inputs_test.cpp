// What a sale or an invoice may not carry: ids with control characters,
// empty or longer than 64 characters, item names over 200 characters, more
// than 1 000 lines, a quantity below 0,001, a warehouse that is not there or
// no longer active. Each is refused in Turkish and the database is left as
// it was, down to the last byte of its dump.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

#include "sale_support.hpp"
#include "support/inspect_db.hpp"

namespace pelvaro {
namespace {

using nlohmann::json;

// Sends commands built from a valid sale or invoice with one thing changed, so that an answer can
// be traced to that change. The refused cases compare the error text and a dump of the database;
// the accepted ones look up the stored rows.
class RefusedInputsTest : public test::SaleFixture {
 protected:
  // The base set-up runs first, because the new row refers to its branch. This warehouse exists
  // but is inactive, which lets a case tell "not active" from "not there".
  void SetUp() override {
    SaleFixture::SetUp();
    exec("INSERT INTO warehouses (id, branch_id, code, name, is_default, is_active, created_at) "
         "VALUES ('wh-off', 'branch-01', 'D-09', 'Kapanan Depo', 0, 0, 0)");
  }

  // A two-line cash sale, as the till sends it, changed by `change`.
  static std::string sale(const std::function<void(SaleRecord&)>& change) {
    // Each call starts from a new record, so a change made for one case does not reach the next.
    SaleRecord s = two_line_sale("R-1");
    change(s);
    return args(s);
  }

  // A one-line sales invoice of the simple product to a current account,
  // changed by `change`.
  static std::string invoice(const std::function<void(json&)>& change) {
    // The line names a simple product, so variant_id is null. The snapshots are null as well, and
    // a case fills in the one it is about.
    json line = {{"product_id", "sp1"},   {"variant_id", nullptr},    {"quantity", 1},
                 {"unit_price", 110},     {"discount_rate", 0},       {"tax_rate", 1000},
                 {"title_snapshot", nullptr}, {"code_snapshot", nullptr}, {"barcode_snapshot", nullptr}};
    json p = {{"invoice_type", "SALE"}, {"invoice_no", "F-1"},    {"account_id", "acc-free"},
              {"warehouse_id", "wh-02"}, {"issue_date", 1735732800}, {"due_date", nullptr},
              {"notes", nullptr},        {"items", json::array({line})}};
    // The change runs once the items are in place, so it can reach into p["items"][0] as well as
    // the header fields.
    change(p);
    // The command takes the invoice under the key "payload", so the wrapper is added after the
    // change.
    return json{{"payload", p}}.dump();
  }
};

// The count is in pieces, not bytes: 65 times "ş" is 65 characters but 130 bytes in UTF-8. That
// lets the cases show that limits are counted in characters.
std::string repeated(std::string_view piece, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += piece;
  return out;
}

TEST_F(RefusedInputsTest, EachIsRefusedInTurkishAndNothingIsWritten) {
  struct Case {
    const char* command;
    std::string args;
    std::string error;
  };
  // The shared parts of the expected messages. Comparison is on the full text, so a changed word
  // in an answer fails every case that uses that part.
  const std::string v = "Doğrulama Hatası: ";
  const std::string control = " kontrol karakteri (satır sonu, sekme vb.) içeremez.";
  const std::string id_size = " 1 ile 64 karakter arasında olmalıdır.";
  const std::vector<Case> cases = {
      {"record_sale", sale([](SaleRecord& s) { s.receipt_no = std::string("R-\0-X", 5); }), v + "Fiş numarası" + control},
      {"record_sale", sale([](SaleRecord& s) { s.receipt_no = "R-1\n\tX"; }), v + "Fiş numarası" + control},
      {"record_sale", sale([](SaleRecord& s) { s.receipt_no = "R-1\u2028X"; }), v + "Fiş numarası" + control},
      {"record_sale", sale([](SaleRecord& s) { s.items[0].id = "L\u20291"; }), v + "1. satış kaleminin kimliği" + control},
      {"record_sale", sale([](SaleRecord& s) { s.receipt_no = repeated("9", 65); }),
       v + "Fiş numarası en fazla 64 karakter olabilir."},
      {"record_sale", sale([](SaleRecord& s) { s.id = std::string("S-\0", 3); }), v + "Satış kimliği" + control},
      {"record_sale", sale([](SaleRecord& s) { s.id = "S\x7f"; }), v + "Satış kimliği" + control},
      {"record_sale", sale([](SaleRecord& s) { s.id = "S\u0085"; }), v + "Satış kimliği" + control},
      {"record_sale", sale([](SaleRecord& s) { s.id = ""; }), v + "Satış kimliği" + id_size},
      {"record_sale", sale([](SaleRecord& s) { s.id = repeated("ş", 65); }), v + "Satış kimliği" + id_size},
      {"record_sale", sale([](SaleRecord& s) { s.items[1].id = ""; }), v + "2. satış kaleminin kimliği" + id_size},
      {"record_sale", sale([](SaleRecord& s) { s.items[0].id = repeated("a", 65); }),
       v + "1. satış kaleminin kimliği" + id_size},
      {"record_sale", sale([](SaleRecord& s) { s.items[0].id = "L\t1"; }), v + "1. satış kaleminin kimliği" + control},
      {"record_sale", sale([](SaleRecord& s) { s.items[1].item_name = repeated("ğ", 201); }),
       v + "2. satış kaleminin ürün adı en fazla 200 karakter olabilir."},
      {"record_sale", sale([](SaleRecord& s) { s.items.resize(1001, s.items[0]); }),
       v + "Bir satış en fazla 1000 kalem içerebilir (1001 kalem gönderildi)."},
      {"record_sale", sale([](SaleRecord& s) { s.payment_method = "BITCOIN"; }), v + "Bilinmeyen ödeme yöntemi: BITCOIN"},
      {"record_sale", sale([](SaleRecord& s) { s.payment_method = ""; }), v + "Bilinmeyen ödeme yöntemi: "},
      {"record_sale", sale([](SaleRecord& s) { s.payment_method = "Nakit"; }), v + "Bilinmeyen ödeme yöntemi: Nakit"},
      {"erp_save_invoice", invoice([](json& p) { p["items"][0]["quantity"] = 1e-9; }),
       v + "1. satır: Miktar en az 0,001 olmalıdır."},
      {"erp_save_invoice", invoice([](json& p) { p["items"][0]["title_snapshot"] = repeated("ü", 201); }),
       v + "1. satır: Ürün adı en fazla 200 karakter olabilir."},
      {"erp_save_invoice", invoice([](json& p) { p["warehouse_id"] = "wh-yok"; }),
       "Kayıt Bulunamadı: Depo bulunamadı: wh-yok"},
      {"erp_save_invoice", invoice([](json& p) { p["warehouse_id"] = "wh-off"; }),
       "Kayıt Bulunamadı: Depo bulunamadı: wh-off"},
  };
  // One dump is taken before all the cases and one after. A write by any of them shows up as a
  // difference, though not which case made it.
  const std::string before = test::inspect_dump(path_);
  // The arguments are cut to 300 characters in the failure text, because the sale with 1001 lines
  // would flood it.
  for (const auto& c : cases) EXPECT_EQ(fails(c.command, c.args), c.error) << c.command << " " << c.args.substr(0, 300);
  EXPECT_EQ(test::inspect_dump(path_), before);
}

// The limits themselves are allowed: 64-character ids, a 200-character
// name, 1 000 lines, a quantity of 0,001, no warehouse (the default one).
TEST_F(RefusedInputsTest, TheLimitsThemselvesAreAccepted) {
  // Several limits are reached in one sale, each exactly one step below a refused case: 64 against
  // 65 characters for ids, 200 against 201 for a name.
  SaleRecord s = two_line_sale("R-1");
  // This id takes 128 bytes, so a limit counted in bytes would refuse it.
  s.id = repeated("ş", 64);
  s.receipt_no = repeated("9", 64);
  s.items[0].id = repeated("a", 64);
  s.items[1].item_name = repeated("ğ", 200);
  ok("record_sale", args(s));
  // The query uses the full id; had it been stored cut short, no line would match.
  EXPECT_EQ(query_int("SELECT count(*) FROM sale_items WHERE sale_id = '" + s.id + "'"), 2);

  SaleRecord big = amount_sale("R-2", 1000, "CASH");
  // The copies carry the first line's id, so the loop below gives each its own.
  big.items.resize(1000, big.items[0]);
  for (std::size_t i = 0; i < big.items.size(); ++i) {
    big.items[i].id = "R-2-" + std::to_string(i);
    // A thousand lines of 1 add up to the 1000 the sale was made with.
    big.items[i].unit_price = 1;
    big.items[i].line_total = 1;
  }
  ok("record_sale", args(big));
  EXPECT_EQ(query_int("SELECT count(*) FROM sale_items WHERE sale_id = 'S-R-2'"), 1000);

  ok("erp_save_invoice", invoice([](json& p) {
       p["warehouse_id"] = "";
       p["items"][0]["quantity"] = 0.001;
     }));
  // An empty warehouse id must be stored as the default warehouse, wh-01, and the quantity must
  // come back as 0.001 without being rounded away.
  EXPECT_EQ(query_text("SELECT warehouse_id || '|' || (SELECT quantity FROM invoice_items WHERE invoice_id = i.id) "
                       "FROM invoices i WHERE invoice_no = 'F-1'"),
            "wh-01|0.001");
}

}  // namespace
}  // namespace pelvaro
