/*
 * Checks how saved invoices are read back: the full list, one page of it with search figures, and
 * the lines of a single invoice. The tests save through the real command, then edit rows by SQL to
 * reach states that saving alone does not give, such as shifted creation times, cleared snapshots
 * or a deleted account. Some checks parse the reply, others compare its raw text, because parsing
 * into nlohmann::json loses the order of the keys.
 */
#include "invoice_test_support.hpp"

namespace pelvaro {
namespace {

using nlohmann::json;
using test::InvoiceFixture;

TEST_F(InvoiceFixture, ListingNewestFirstWithNames) {
  EXPECT_EQ(ok("erp_list_invoices"), "[]");
  const auto old = save(invoice("SALE", "L-old", "acc-c", json::array({line("p1", 11800)}), 1000));
  // Saves made within the same second could tie on created_at, so the times are pushed apart by
  // hand. The expected order is then issue date first, newest on top, and creation time between
  // equal dates: L-new (5000), L-same, L-old (both 1000).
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
  // The last "account_id" in the text belongs to the last row, L-old, so this compares the tail of
  // that row with its key order and its null, written as they are sent.
  EXPECT_EQ(raw.substr(raw.rfind("\"account_id\"")),
            R"j("account_id":"acc-c","account_name":"Müşteri A","warehouse_id":"wh-02",)j"
            R"j("warehouse_name":"Hızlı Satış Rafı (Mağaza Önü)","issue_date":1000,"gross_total":11800,)j"
            R"j("discount_total":0,"taxable_total":10000,"tax_total":1800,"net_total":11800,"status":"APPROVED",)j"
            R"j("gib_status":"NOT_SENT","gib_uuid":null}])j");

  // An invoice whose account is gone drops out of the list; its lines still read.
  exec("PRAGMA foreign_keys = OFF; DELETE FROM accounts WHERE id = 'acc-s';");
  // Foreign keys had to be off for the delete, since an invoice still refers to the account. Two
  // of the three invoices remain listed.
  EXPECT_EQ(json::parse(ok("erp_list_invoices")).size(), 2u);
  EXPECT_EQ(json::parse(ok("erp_get_invoice_details", json{{"invoiceId", later_dated}}.dump())).size(), 1u);
}

// Asked with a limit the list answers one page: the rows of the type and
// search from the offset in the list's order, the number of matches, and the
// search's figures over both types; the full list stays as it was.
TEST_F(InvoiceFixture, APageOfTheListWithItsTypeSearchAndFigures) {
  for (int i = 0; i < 7; ++i) {
    // Positions 2 and 5 become purchases and the other five sales. With prices of 100 × (i + 1)
    // the sales come to 1900 and the purchases to 900, and the rising issue date puts P-6 first.
    const bool sale = i % 3 != 2;
    save(invoice(sale ? "SALE" : "PURCHASE", "P-" + std::to_string(i), sale ? "acc-c" : "acc-s",
                 json::array({line("p1", 100 * (i + 1))}), 1000 + i));
  }
  const auto full = json::parse(ok("erp_list_invoices"));
  ASSERT_EQ(full.size(), 7u);
  auto numbers = [](const json& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r["invoice_no"]);
    return out;
  };
  struct Case {
    json args;
    // total counts the rows that match both type and search, before limit and offset. The four
    // figures below follow the search but ignore the type, so a PURCHASE page still reports five
    // sales. A limit of 0 gives the counts with no rows.
    std::uint64_t total;
    std::vector<std::string> rows;
    std::int64_t sales, sale_total, purchases, purchase_total;
  };
  const std::vector<Case> cases = {
      {{{"limit", 3}}, 7, {"P-6", "P-5", "P-4"}, 5, 100 * (1 + 2 + 4 + 5 + 7), 2, 100 * (3 + 6)},
      {{{"limit", 3}, {"offset", 5}}, 7, {"P-1", "P-0"}, 5, 1900, 2, 900},
      {{{"limit", 10}, {"invoiceType", "PURCHASE"}}, 2, {"P-5", "P-2"}, 5, 1900, 2, 900},
      {{{"limit", 1}, {"offset", 1}, {"invoiceType", "SALE"}}, 5, {"P-4"}, 5, 1900, 2, 900},
      // Folded search, any case: the account's name "Müşteri A", the number.
      {{{"limit", 10}, {"search", " MÜŞTERİ "}}, 5, {"P-6", "P-4", "P-3", "P-1", "P-0"}, 5, 1900, 0, 0},
      {{{"limit", 1}, {"offset", 1}, {"search", "p-"}, {"invoiceType", "PURCHASE"}}, 2, {"P-2"}, 5, 1900, 2, 900},
      {{{"limit", 10}, {"search", "yok-böyle"}}, 0, {}, 0, 0, 0, 0},
      {{{"limit", 0}}, 7, {}, 5, 1900, 2, 900},
  };
  for (const Case& c : cases) {
    const auto page = json::parse(ok("erp_list_invoices", c.args.dump()));
    EXPECT_EQ(page["total"], c.total) << c.args;
    EXPECT_EQ(numbers(page["rows"]), c.rows) << c.args;
    EXPECT_EQ(page["sale_count"], c.sales) << c.args;
    EXPECT_EQ(page["sale_total"], c.sale_total) << c.args;
    EXPECT_EQ(page["purchase_count"], c.purchases) << c.args;
    EXPECT_EQ(page["purchase_total"], c.purchase_total) << c.args;
  }
  // A page's rows are the full list's rows.
  EXPECT_EQ(json::parse(ok("erp_list_invoices", R"j({"limit":2,"offset":3})j"))["rows"],
            json(std::vector<json>(full.begin() + 3, full.begin() + 5)));
}

TEST_F(InvoiceFixture, DetailsOrderSnapshotsAndFallbacks) {
  EXPECT_EQ(ok("erp_get_invoice_details", R"j({"invoiceId":"none"})j"), "[]");
  json items = json::array();
  for (int i = 0; i < 11; ++i) items.push_back(line("p1", 100));
  items[0]["title_snapshot"] = "Eski Ad";
  items[0]["code_snapshot"] = "ESKI";
  const auto id = save(invoice("SALE", "D-1", "acc-c", items));
  exec("UPDATE products SET name = 'Yeni Ad', code = 'YENI' WHERE id = 'p1'");
  // Position 1 loses its snapshots and position 0 keeps its own, so after the rename row 0 must
  // show the old texts and row 1 the product's new ones.
  exec("UPDATE invoice_items SET name_snapshot = NULL, code_snapshot = NULL WHERE id LIKE 'INVL-%-1-%'");

  const auto rows_raw = ok("erp_get_invoice_details", json{{"invoiceId", id}}.dump());
  const auto rows = json::parse(rows_raw);
  ASSERT_EQ(rows.size(), 11u);
  // The order the lines were entered in, though position 10's id sorts
  // before position 2's as text.
  auto position = [](const json& r) {
    // An id has the shape INVL-x-10-y. The search starts after the five characters of "INVL-",
    // finds the dash that ends x, and cuts out the text up to the next dash, here "10".
    const std::string s = r["id"];
    const auto a = s.find('-', 5) + 1;
    return s.substr(a, s.find('-', a) - a);
  };
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(position(rows[i]), std::to_string(i));
  EXPECT_EQ(rows[0]["product_name"], "Eski Ad");
  EXPECT_EQ(rows[0]["product_code"], "ESKI");
  EXPECT_EQ(rows[1]["product_name"], "Yeni Ad");
  EXPECT_EQ(rows[1]["product_code"], "YENI");
  EXPECT_EQ(rows[0]["unit_code"], "ADET");
  // The raw tail also pins the number formats: quantity is written as 1.0, amounts as integers. A
  // line of 100 with 18 % VAT included splits into 84.75, rounded to 85, and the remaining 15.
  EXPECT_EQ(rows_raw.substr(rows_raw.rfind("\"quantity\"")),
            R"j("quantity":1.0,"unit_price":100,"discount_rate":0,"tax_rate":1800,"taxable_amount":85,)j"
            R"j("tax_amount":15,"total_amount":100}])j");

  // Product gone and no snapshots: the generic texts.
  exec("PRAGMA foreign_keys = OFF; UPDATE invoice_items SET product_id = 'gone', name_snapshot = NULL, "
       "code_snapshot = NULL WHERE id LIKE 'INVL-%-2-%';");
  const auto again = json::parse(ok("erp_get_invoice_details", json{{"invoiceId", id}}.dump()));
  EXPECT_EQ(again[2]["product_code"], "URN-GEN");
  EXPECT_EQ(again[2]["product_name"], "Muhtelif Ürün");
  EXPECT_EQ(again[2]["unit_code"], "ADET");
}

}  // namespace
}  // namespace pelvaro
