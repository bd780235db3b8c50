#include "invoice_test_support.hpp"

namespace pelvaro {
namespace {

using nlohmann::json;
using test::InvoiceFixture;

TEST_F(InvoiceFixture, ListingNewestFirstWithNames) {
  EXPECT_EQ(ok("erp_list_invoices"), "[]");
  const auto old = save(invoice("SALE", "L-old", "acc-c", json::array({line("p1", 11800)}), 1000));
  exec("UPDATE invoices SET created_at = created_at - 20 WHERE id = '" + old + "'");
  const auto later_dated = save(invoice("PURCHASE", "L-new", "acc-s", json::array({line("p1", 100)}), 5000));
  exec("UPDATE invoices SET created_at = created_at - 10 WHERE id = '" + later_dated + "'");
  const auto same_day = save(invoice("SALE", "L-same", "acc-c", json::array({line("p2", 100)}), 1000));
  exec("UPDATE invoices SET gib_status = 'APPROVED', gib_uuid = 'u-1' WHERE id = '" + same_day + "'");

  const auto raw = ok("erp_list_invoices");
  const auto list = json::parse(raw);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0]["invoice_no"], "L-new");
  EXPECT_EQ(list[1]["invoice_no"], "L-same");
  EXPECT_EQ(list[2]["invoice_no"], "L-old");
  EXPECT_EQ(list[1]["gib_status"], "APPROVED");
  EXPECT_EQ(list[1]["gib_uuid"], "u-1");
  EXPECT_EQ(raw.substr(raw.rfind("\"account_id\"")),
            R"j("account_id":"acc-c","account_name":"Müşteri A","warehouse_id":"wh-02",)j"
            R"j("warehouse_name":"Hızlı Satış Rafı (Mağaza Önü)","issue_date":1000,"gross_total":11800,)j"
            R"j("discount_total":0,"taxable_total":10000,"tax_total":1800,"net_total":11800,"status":"APPROVED",)j"
            R"j("gib_status":"NOT_SENT","gib_uuid":null}])j");

  // An invoice whose account is gone drops out of the list; its lines still read.
  exec("PRAGMA foreign_keys = OFF; DELETE FROM accounts WHERE id = 'acc-s';");
  EXPECT_EQ(json::parse(ok("erp_list_invoices")).size(), 2u);
  EXPECT_EQ(json::parse(ok("erp_get_invoice_details", json{{"invoiceId", later_dated}}.dump())).size(), 1u);
}

TEST_F(InvoiceFixture, DetailsOrderSnapshotsAndFallbacks) {
  EXPECT_EQ(ok("erp_get_invoice_details", R"j({"invoiceId":"none"})j"), "[]");
  json items = json::array();
  for (int i = 0; i < 11; ++i) items.push_back(line("p1", 100));
  items[0]["title_snapshot"] = "Eski Ad";
  items[0]["code_snapshot"] = "ESKI";
  const auto id = save(invoice("SALE", "D-1", "acc-c", items));
  exec("UPDATE products SET name = 'Yeni Ad', code = 'YENI' WHERE id = 'p1'");
  exec("UPDATE invoice_items SET name_snapshot = NULL, code_snapshot = NULL WHERE id LIKE 'INVL-%-1-%'");

  const auto rows_raw = ok("erp_get_invoice_details", json{{"invoiceId", id}}.dump());
  const auto rows = json::parse(rows_raw);
  ASSERT_EQ(rows.size(), 11u);
  // Text order of the ids: position 10 sorts before position 2.
  auto position = [](const json& r) {
    const std::string s = r["id"];
    const auto a = s.find('-', 5) + 1;
    return s.substr(a, s.find('-', a) - a);
  };
  EXPECT_EQ(position(rows[0]), "0");
  EXPECT_EQ(position(rows[1]), "1");
  EXPECT_EQ(position(rows[2]), "10");
  EXPECT_EQ(position(rows[3]), "2");
  EXPECT_EQ(rows[0]["product_name"], "Eski Ad");
  EXPECT_EQ(rows[0]["product_code"], "ESKI");
  EXPECT_EQ(rows[1]["product_name"], "Yeni Ad");
  EXPECT_EQ(rows[1]["product_code"], "YENI");
  EXPECT_EQ(rows[0]["unit_code"], "ADET");
  EXPECT_EQ(rows_raw.substr(rows_raw.rfind("\"quantity\"")),
            R"j("quantity":1.0,"unit_price":100,"discount_rate":0,"tax_rate":1800,"taxable_amount":85,)j"
            R"j("tax_amount":15,"total_amount":100}])j");

  // Product gone and no snapshots: the generic texts.
  exec("PRAGMA foreign_keys = OFF; UPDATE invoice_items SET product_id = 'gone', name_snapshot = NULL, "
       "code_snapshot = NULL WHERE id LIKE 'INVL-%-2-%';");
  const auto again = json::parse(ok("erp_get_invoice_details", json{{"invoiceId", id}}.dump()));
  EXPECT_EQ(again[3]["product_code"], "URN-GEN");
  EXPECT_EQ(again[3]["product_name"], "Muhtelif Ürün");
  EXPECT_EQ(again[3]["unit_code"], "ADET");
}

}  // namespace
}  // namespace pelvaro
