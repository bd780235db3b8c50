// Every road a document leaves the shop by, for buyers that are a person, a
// company or nobody, lines at 0, 1, 10 and 20 %, gifts at 100 %, lines too
// small to bear VAT, line and cart discounts and 1, 11 and 1 000 lines: each
// document is valid UBL 2.1, adds up (its discounts as line allowances), has
// its lines in entry order, names a person for every TCKN, carries the
// exemption of every subtotal without VAT, the date of its sale or invoice,
// line VAT within a kuruş of base × rate and per-rate VAT within a kuruş of
// the rate's base × rate, the payment means of the method paid with, and the
// buyer the account or the arguments name.
#include <gtest/gtest.h>

#include <cmath>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "invoice_test_support.hpp"
#include "invoicing/earchive_document.hpp"
#include "json/json.hpp"
#include "sales/sale_support.hpp"
#include "sales/vat_calculator.hpp"
#include "ubl_check.hpp"

namespace pelvaro {
namespace {

using nlohmann::json;

constexpr std::int64_t kSoldAt = 1700000000;  // 2023-11-14 22:13 UTC, 2023-11-15 01:13 in Istanbul
constexpr std::int64_t kRates[] = {0, 100, 1000, 2000};

// Who the document should name.
struct Buyer {
  const char* scheme_and_id;  // "TCKN\">11111111111"
  const char* name;
  bool as_party;        // PartyName, else Person (first and family name)
  const char* street;   // nullptr: no address at all
};

const Buyer kNobody{"TCKN\">11111111111", "Nihai Tüketici", false, nullptr};
const Buyer kPerson{"TCKN\">12345678901", "Ayşe Yılmaz", false, "Bağdat Cad. No: 5"};
const Buyer kCompany{"VKN\">1234567890", "Mavi & Yeşil Tekstil A.Ş.", true, "Atatürk Cad. No: 3"};

struct Expected {
  std::string what;
  Buyer buyer;
  const char* means;
  std::string date;
  bool sale_time = true;  // the sale's time of day (a back-office invoice: the issue's)
  std::size_t lines = 0;
  bool discounted = true;
};

double amount_of(pugi::xml_node n, const char* child) { return std::stod(n.child(child).text().get()); }

// What the points the accountant checks say of one document.
void expect_document(const std::string& xml, const Expected& e) {
  SCOPED_TRACE(e.what);
  test::expect_totals_add_up(xml);
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(xml.c_str()));
  const pugi::xml_node inv = doc.child("Invoice");
  EXPECT_STREQ(inv.child("cbc:IssueDate").text().get(), e.date.c_str());
  if (e.sale_time) {
    EXPECT_STREQ(inv.child("cbc:IssueTime").text().get(), invoicing::sale_issue_moment(kSoldAt).time.c_str());
  }
  EXPECT_STREQ(inv.child("cac:PaymentMeans").child("cbc:PaymentMeansCode").text().get(), e.means);
  EXPECT_NE(xml.find("509 Sıra No"), std::string::npos);

  // Every subtotal without VAT names exemption 351, whatever its rate; no
  // other names one.
  for (pugi::xpath_node n : inv.select_nodes("//cac:TaxSubtotal")) {
    const pugi::xml_node sub = n.node();
    const pugi::xml_node category = sub.child("cac:TaxCategory");
    const bool zero = test::kurus_of(sub.child("cbc:TaxAmount").text().get()) == 0;
    const bool zero_rate = std::string(sub.child("cbc:Percent").text().get()) == "0.0";
    EXPECT_EQ(std::string(category.child("cbc:TaxExemptionReasonCode").text().get()), zero ? "351" : "");
    EXPECT_EQ(std::string(category.child("cbc:TaxExemptionReason").text().get()),
              !zero ? "" : zero_rate ? "KDV oranı %0" : "Hesaplanan KDV tutarı 0,00 TL");
  }

  // Per rate, the document's VAT within a kuruş of its base × rate.
  for (pugi::xml_node sub = inv.child("cac:TaxTotal").child("cac:TaxSubtotal"); sub;
       sub = sub.next_sibling("cac:TaxSubtotal")) {
    const double base = amount_of(sub, "cbc:TaxableAmount"), tax = amount_of(sub, "cbc:TaxAmount");
    EXPECT_LT(std::fabs(tax - base * amount_of(sub, "cbc:Percent") / 100.0), 0.01) << sub.child("cbc:Percent").text().get();
  }

  // Each line's VAT within a kuruş of its base × rate; the lines numbered
  // and named in the order they were entered.
  std::size_t lines = 0;
  for (pugi::xml_node line = inv.child("cac:InvoiceLine"); line; line = line.next_sibling("cac:InvoiceLine")) {
    const pugi::xml_node sub = line.child("cac:TaxTotal").child("cac:TaxSubtotal");
    const double base = amount_of(sub, "cbc:TaxableAmount"), tax = amount_of(sub, "cbc:TaxAmount");
    const double rate = amount_of(sub, "cbc:Percent") / 100.0;
    EXPECT_LE(std::fabs(tax - base * rate), 0.01 + 1e-9) << "line " << line.child("cbc:ID").text().get();
    EXPECT_EQ(std::string(line.child("cbc:ID").text().get()), std::to_string(lines + 1));
    EXPECT_EQ(std::string(line.child("cac:Item").child("cbc:Name").text().get()).find(fmt::format("Ürün {} ", lines)), 0u)
        << line.child("cac:Item").child("cbc:Name").text().get();
    ++lines;
  }
  EXPECT_GT(lines, 0u);
  EXPECT_EQ(lines, e.lines);
  // Discounts stand on the lines, and the total names them.
  EXPECT_EQ(static_cast<bool>(inv.child("cac:LegalMonetaryTotal").child("cbc:AllowanceTotalAmount")), e.discounted);

  // The buyer as held: no made-up address.
  const pugi::xml_node party = inv.child("cac:AccountingCustomerParty").child("cac:Party");
  const std::string id = party.child("cac:PartyIdentification").child("cbc:ID").attribute("schemeID").value() +
                         std::string("\">") + party.child("cac:PartyIdentification").child("cbc:ID").text().get();
  EXPECT_EQ(id, e.buyer.scheme_and_id);
  if (e.buyer.as_party) {
    EXPECT_STREQ(party.child("cac:PartyName").child("cbc:Name").text().get(), e.buyer.name);
    EXPECT_FALSE(party.child("cac:Person"));
  } else {
    const pugi::xml_node person = party.child("cac:Person");
    EXPECT_EQ(std::string(person.child("cbc:FirstName").text().get()) + " " + person.child("cbc:FamilyName").text().get(),
              e.buyer.name);
    EXPECT_FALSE(party.child("cac:PartyName"));
  }
  const pugi::xml_node address = party.child("cac:PostalAddress");
  if (e.buyer.street) {
    EXPECT_STREQ(address.child("cbc:StreetName").text().get(), e.buyer.street);
  } else {
    EXPECT_FALSE(address);
  }
  EXPECT_FALSE(address.child("cbc:CityName"));
  EXPECT_FALSE(address.child("cbc:CitySubdivisionName"));
}

class DocumentRoads : public test::SaleFixture {
 protected:
  void SetUp() override {
    SaleFixture::SetUp();
    ok("save_seller_identity", R"({"identity":)" + pelvaro::json::to_json(test::shop_identity()) + "}");
    // One variant a rate, stock enough for every sale.
    for (std::int64_t rate : kRates) {
      exec(fmt::format("INSERT INTO product_variants (id, template_id, sku, attribute_values, stock_quantity, "
                       "created_at) VALUES ('r{0}', 't1', 'SKU-R{0}', '{{}}', 1000000, 0);"
                       "INSERT INTO warehouse_stocks (id, warehouse_id, product_id, variant_id, quantity, updated_at) "
                       "VALUES ('ws-r{0}', 'wh-01', 't1', 'r{0}', 1000000, 0)",
                       rate));
    }
    exec("INSERT INTO accounts (id, account_type, code, name, tax_number, address, created_at) VALUES "
         "('acc-person', 'CUSTOMER', 'K-P', 'Ayşe Yılmaz', '12345678901', 'Bağdat Cad. No: 5', 1), "
         "('acc-company', 'CUSTOMER', 'K-C', 'Mavi & Yeşil Tekstil A.Ş.', '1234567890', 'Atatürk Cad. No: 3', 1)");
    exec("UPDATE accounts SET tax_office = 'Kadıköy' WHERE id = 'acc-company'");
  }

  // A cart of `count` lines over the four rates, every fifth with a line
  // discount, now and then a gift (a 100 % line discount) or a 0,40 TL item
  // at 1 % (too small to bear a kuruş of VAT), and a cart discount; recorded
  // as the till records it.
  std::string sell(const std::string& receipt, std::size_t count, std::int64_t cart_discount, const std::string& method,
                   std::optional<std::string> account) {
    std::vector<CartLineInput> lines;
    for (std::size_t i = 0; i < count; ++i) {
      const bool tiny = i % 17 == 5;
      const std::int64_t rate = tiny ? 100 : kRates[i % 4];
      const std::int64_t price = tiny ? 40 : 1999 + static_cast<std::int64_t>((i * 7919) % 48250);
      const std::int64_t qty = tiny ? 1 : 1 + static_cast<std::int64_t>(i % 3);
      const std::int64_t discount = i % 13 == 7 ? price * qty : i % 5 == 0 ? price / 7 : 0;
      lines.push_back({fmt::format("{}-{}", receipt, i), fmt::format("r{}", rate), fmt::format("SKU-R{}", rate),
                       fmt::format("Ürün {} & <{}>", i, rate), price, qty, rate, discount});
    }
    auto totals = sales::calculate_cart_totals(lines, cart_discount);
    EXPECT_TRUE(totals) << totals.error().display();
    SaleRecord s = cart_sale(receipt, *totals, method);
    s.account_id = std::move(account);
    s.created_at = kSoldAt;
    ok("record_sale", args(s));
    return s.id;
  }

  std::string sent(const std::string& sale, const std::string& no, json extra) {
    extra["saleId"] = sale;
    extra["invoiceNo"] = no;
    const json r = json::parse(ok("send_earchive_invoice", extra.dump()));
    return query_text("SELECT ubl_xml FROM earchive_invoices WHERE invoice_uuid = '" +
                      r["invoice_uuid"].get<std::string>() + "'");
  }

  std::string issued(const std::string& invoice_id) {
    return json::parse(ok("erp_issue_gib_invoice", json{{"invoiceId", invoice_id}}.dump()))["ubl_xml"];
  }
};

TEST_F(DocumentRoads, EveryRoadEveryBuyerEveryRate) {
  const test::IstanbulTime zone;
  const std::string sold_on = invoicing::sale_issue_moment(kSoldAt).date;
  ASSERT_EQ(sold_on, "2023-11-15");
  const json person{{"customerTitle", "Ayşe Yılmaz"}, {"customerTaxId", "12345678901"}};
  const json company{{"customerTitle", "Mavi & Yeşil Tekstil A.Ş."}, {"customerTaxId", "1234567890"}};
  const Buyer person_sent{kPerson.scheme_and_id, kPerson.name, false, nullptr};
  const Buyer company_sent{kCompany.scheme_and_id, kCompany.name, true, nullptr};

  std::vector<std::string> docs;
  std::vector<Expected> expected;
  const auto add = [&](std::string xml, Expected e) {
    docs.push_back(std::move(xml));
    expected.push_back(std::move(e));
  };
  // The line count of the sale or invoice just written.
  const auto lines_of = [&](const std::string& invoice_id) {
    return static_cast<std::size_t>(query_int("SELECT count(*) FROM invoice_items WHERE invoice_id = '" + invoice_id + "'"));
  };

  // e-Archive of a till sale, online and queued while offline.
  const auto earchive = [&](const std::string& receipt, std::size_t count, std::int64_t cart, const std::string& method,
                            std::optional<std::string> account, const std::string& no, json extra, std::string what,
                            const Buyer& buyer, const char* means) {
    const std::string sale = sell(receipt, count, cart, method, std::move(account));
    add(sent(sale, no, std::move(extra)), {std::move(what), buyer, means, sold_on, true, count});
  };
  earchive("EA-1", 1000, 5000, "CASH", std::nullopt, "EA2023000000001", json::object(),
           "e-Archive, 1 000 lines, nobody, cash", kNobody, "10");
  earchive("EA-2", 9, 333, "CARD", std::nullopt, "EA2023000000002", person, "e-Archive, person sent, card", person_sent,
           "48");
  earchive("EA-3", 8, 1, "QR", std::nullopt, "EA2023000000003", company, "e-Archive, company sent, QR", company_sent,
           "42");
  earchive("EA-4", 7, 250, "VERESIYE", "acc-company", "EA2023000000004", json::object(),
           "e-Archive, on the company's account, no title", kCompany, "1");
  earchive("EA-5", 6, 0, "QR", std::nullopt, "EA2023000000005", {{"simulateOffline", true}},
           "e-Archive queued offline, QR", kNobody, "42");
  earchive("EA-6", 5, 99, "VERESIYE", "acc-person", "EA2023000000006", {{"simulateOffline", true}},
           "e-Archive queued offline, on the person's account", kPerson, "1");
  earchive("EA-7", 1, 0, "CASH", std::nullopt, "EA2023000000007", json::object(), "e-Archive, one line, nobody",
           kNobody, "10");
  earchive("EA-8", 11, 777, "CARD", std::nullopt, "EA2023000000008", person, "e-Archive, 11 lines, person sent",
           person_sent, "48");

  // GİB issue of a sale's retail invoice.
  const auto retail = [&](const std::string& receipt, std::size_t count, std::int64_t cart, const std::string& method,
                          std::optional<std::string> account, std::string what, const Buyer& buyer, const char* means) {
    const std::string id = "INV-" + sell(receipt, count, cart, method, std::move(account));
    add(issued(id), {std::move(what), buyer, means, sold_on, true, lines_of(id)});
  };
  retail("GS-1", 12, 5000, "CARD", std::nullopt, "GİB, retail invoice, card", kNobody, "48");
  retail("GS-2", 1000, 12345, "VERESIYE", "acc-person", "GİB, retail invoice, 1 000 lines, person's account", kPerson,
         "1");
  retail("GS-3", 4, 0, "VERESIYE", "acc-company", "GİB, retail invoice, company's account", kCompany, "1");
  retail("GS-4", 4, 10, "CASH", std::nullopt, "GİB, retail invoice, cash", kNobody, "10");
  retail("GS-5", 11, 0, "CASH", std::nullopt, "GİB, retail invoice, 11 lines", kNobody, "10");
  retail("GS-6", 1, 0, "CARD", std::nullopt, "GİB, retail invoice, one line", kNobody, "48");

  // Past-sales invoicing of a sale whose documents were never written, then GİB.
  const std::string past = sell("PS-1", 16, 700, "QR", std::nullopt);
  exec("DELETE FROM earchive_invoices WHERE sale_id = '" + past + "'; DELETE FROM invoice_items WHERE invoice_id = 'INV-" +
       past + "'; DELETE FROM journal_entry_lines WHERE entry_id IN (SELECT id FROM journal_entries WHERE reference_id = "
       "'INV-" + past + "'); DELETE FROM journal_entries WHERE reference_id = 'INV-" + past +
       "'; DELETE FROM invoices WHERE id = 'INV-" + past + "'");
  ok("erp_sync_past_sales");
  add(issued("INV-" + past), {"past sale, GİB", kNobody, "42", sold_on, true, 16});

  // Back-office invoices (of a simple product: a model's line names its
  // variant): every rate, line discounts, gifts and tiny lines, each buyer
  // kind; and one of 1 000 lines at 20 %, where rounding each line's VAT
  // would drift far from the rate's.
  const auto line = [](std::size_t i, std::int64_t price, double qty, std::int64_t disc, std::int64_t tax) {
    return json{{"product_id", "sp1"}, {"variant_id", nullptr}, {"quantity", qty}, {"unit_price", price},
                {"discount_rate", disc}, {"tax_rate", tax}, {"title_snapshot", fmt::format("Ürün {} & <{}>", i, tax)},
                {"code_snapshot", nullptr}, {"barcode_snapshot", nullptr}};
  };
  json items = json::array();
  for (std::size_t i = 0; i < 24; ++i) {
    if (i % 11 == 4) {
      items.push_back(line(i, 40, 1, 0, 100));  // 0,40 TL at 1 %: no kuruş of VAT
    } else {
      items.push_back(line(i, 999 + static_cast<std::int64_t>(i) * 1337, 1 + static_cast<double>(i % 4) * 0.5,
                           i % 7 == 5 ? 10000 : i % 3 == 0 ? 1250 : 0, kRates[i % 4]));
    }
  }
  json thousand = json::array();
  for (std::size_t i = 0; i < 1000; ++i)
    thousand.push_back(line(i, 1017 + static_cast<std::int64_t>(i % 37) * 3, 1, i % 9 == 0 ? 500 : 0, 2000));
  const std::int64_t dated = 1735732800;  // 2025-01-01 15:00 in Istanbul
  int n = 0;
  const auto back_office = [&](const char* account, const Buyer& buyer, const json& lines, std::string what) {
    const json payload{{"invoice_type", "SALE"}, {"invoice_no", fmt::format("BO-{}", ++n)}, {"account_id", account},
                       {"warehouse_id", "wh-01"}, {"issue_date", dated + n},           {"due_date", nullptr},
                       {"notes", nullptr},       {"items", lines}};
    const std::string id = json::parse(ok("erp_save_invoice", json{{"payload", payload}}.dump())).get<std::string>();
    add(issued(id), {std::move(what), buyer, "1", "2025-01-01", false, lines.size()});
  };
  back_office("acc-retail-generic", kNobody, items, "back office, nobody");
  back_office("acc-person", kPerson, items, "back office, person");
  back_office("acc-company", kCompany, items, "back office, company");
  back_office("acc-company", kCompany, thousand, "back office, 1 000 lines at 20 %");
  back_office("acc-person", kPerson, json(std::vector<json>(items.begin(), items.begin() + 11)),
              "back office, 11 lines");

  ASSERT_EQ(docs.size(), expected.size());
  for (std::size_t i = 0; i < docs.size(); ++i) expect_document(docs[i], expected[i]);
  test::expect_schema_valid(docs);
}

}  // namespace
}  // namespace pelvaro
