// One calendar for a sale at the edges of the shop's day: pelvaro-cli under a
// fixed clock, with TZ unset (a machine whose own zone is UTC: the shop is in
// Istanbul) and with TZ naming the shop's zone elsewhere. The receipt number,
// the e-Archive document's number and date, the journal entry and the Z
// report agree on the day and the year.
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include "json/json.hpp"
#include "json/types/sale_types.hpp"
#include "support/inspect_db.hpp"
#include "support/run_process.hpp"
#include "support/temp_dir.hpp"
#include "support/wall_clock.hpp"

namespace pelvaro::fiscal {
namespace {

using nlohmann::json;

constexpr const char* kUnset = "\x01unset";

struct Moment {
  const char* what;
  const char* tz;         // kUnset: no TZ
  std::int64_t at;        // Unix seconds
  std::int32_t year;      // the shop's local year and day at that moment
  const char* day;
};

const Moment kMoments[] = {
    // 2026-12-31 21:30 UTC: 00:30 on New Year's Day in Istanbul.
    {"00:30 Istanbul, TZ unset", kUnset, 1'798'752'600, 2027, "2027-01-01"},
    // 2026-12-31 20:30 UTC: 23:30 on New Year's Eve in Istanbul.
    {"23:30 Istanbul, TZ unset", kUnset, 1'798'749'000, 2026, "2026-12-31"},
    {"00:30 Istanbul, TZ set", "Europe/Istanbul", 1'798'752'600, 2027, "2027-01-01"},
    // 2027-01-01 04:30 UTC: 23:30 on New Year's Eve in New York.
    {"23:30 New York", "America/New_York", 1'798'777'800, 2026, "2026-12-31"},
    // 2027-01-01 05:30 UTC: 00:30 on New Year's Day in New York.
    {"00:30 New York", "America/New_York", 1'798'781'400, 2027, "2027-01-01"},
};

test::ProcessResult cli_at(const Moment& m, const std::string& db, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {PELVARO_CLI_PATH, "--db", db};
  argv.insert(argv.end(), args.begin(), args.end());
  return test::run_process(test::at_wall_clock("@" + std::to_string(m.at), argv),
                           {{"TZ", m.tz}, {"PELVARO_LOG", "off"}, {"ASAN_OPTIONS", "verify_asan_link_order=0"}});
}

json answer(const test::ProcessResult& r) {
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  return json::parse(r.out, nullptr, /*allow_exceptions=*/false);
}

// A one-line cash sale as the till sends it: stamped with the till's clock.
std::string sale_args(const std::string& id, const std::string& receipt, std::int64_t at) {
  SaleRecord s;
  s.id = id;
  s.receipt_no = receipt;
  s.total_gross = 1200;
  s.total_vat = 200;
  s.payment_method = "CASH";
  s.created_at = at;
  s.items = {SaleItemRecord{id + "-1", "v1", "8690000000011", "Gömlek", 1, 1200, 2000, 200, 1200}};
  return R"({"sale":)" + pelvaro::json::to_json(s) + "}";
}

const std::string kSellerArgs =
    R"({"identity":{"legal_name":"Deniz Giyim Tekstil Ltd. Şti.","tax_number":"4830012345","tax_office":"Kadıköy",)"
    R"("address":"Moda Cad. No: 5","district":"Kadıköy","city":"İstanbul","country":"Türkiye","phone":"",)"
    R"("email":"","mersis_no":""}})";

void seed_catalog(const std::string& db) {
  test::inspect_exec(db, R"sql(
    INSERT INTO product_templates (id, model_code, name, base_price, tax_rate, attributes, created_at)
      VALUES ('t1', 'M1', 'Gömlek', 1200, 2000, '[]', 0);
    INSERT INTO products (id, product_type, code, name, unit_id, vat_rate, sale_price, created_at)
      VALUES ('t1', 'VARIANT', 'M1', 'Gömlek', 'unit-adet', 2000, 1200, 0);
    INSERT INTO product_variants (id, template_id, sku, attribute_values, stock_quantity, created_at)
      VALUES ('v1', 't1', 'M1-S', '{}', 100, 0);
    INSERT INTO warehouse_stocks (id, warehouse_id, product_id, variant_id, quantity, updated_at)
      VALUES ('ws1', 'wh-01', 't1', 'v1', 100, 0);
  )sql");
}

TEST(ShopCalendarCliTest, ReceiptDocumentJournalAndZAgreeOnTheDay) {
  for (const Moment& m : kMoments) {
    SCOPED_TRACE(m.what);
    test::TempDir dir;
    const std::string db = dir.file("pelvaro.db");
    ASSERT_EQ(test::run_cli(db, {"migrate"}).exit_code, 0);
    seed_catalog(db);
    answer(cli_at(m, db, {"call", "save_seller_identity", kSellerArgs}));

    // The page asks for the number without a year of its own.
    const json number = answer(cli_at(m, db, {"call", "get_next_invoice_number", R"({"registerCode":"K01"})"}));
    const std::string receipt = number.get<std::string>();
    EXPECT_EQ(receipt, fmt::format("K01{}000000001", m.year));
    answer(cli_at(m, db, {"call", "record_sale", sale_args("S-1", receipt, m.at)}));
    const json sent = answer(cli_at(m, db, {"call", "send_earchive_invoice",
                                            json{{"saleId", "S-1"}, {"invoiceNo", receipt}}.dump()}));

    const std::string xml = test::inspect_text(
        db, "SELECT ubl_xml FROM earchive_invoices WHERE invoice_uuid = '" + sent["invoice_uuid"].get<std::string>() +
                "'");
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(xml.c_str()));
    EXPECT_EQ(std::string(doc.child("Invoice").child("cbc:ID").text().get()), receipt);
    EXPECT_STREQ(doc.child("Invoice").child("cbc:IssueDate").text().get(), m.day);
    EXPECT_EQ(test::inspect_text(db, "SELECT entry_no FROM journal_entries WHERE reference_id = 'INV-S-1'"),
              fmt::format("YEV-{}-00001", m.year));

    const json z = answer(cli_at(m, db, {"call", "close_fiscal_day", R"({"registerCode":"K01"})"}));
    EXPECT_EQ(z["fiscal_date"], m.day);
    EXPECT_EQ(z["receipt_count"], 1);
    EXPECT_EQ(test::inspect_int(db, "SELECT fiscal_year FROM fiscal_counters WHERE counter_key = 'K01-Z'"), m.year);
  }
}

// A number drawn on New Year's Eve and left unused (its sale refused) numbers
// no sale of New Year's Day: the sale is refused in Turkish and writes
// nothing; the number drawn then is the new year's first.
TEST(ShopCalendarCliTest, ANumberOfLastYearNumbersNoSaleOfTheNew) {
  test::TempDir dir;
  const std::string db = dir.file("pelvaro.db");
  ASSERT_EQ(test::run_cli(db, {"migrate"}).exit_code, 0);
  seed_catalog(db);
  const Moment eve{"23:59 Istanbul", kUnset, 1'798'750'740, 2026, "2026-12-31"};
  const Moment night{"00:01 Istanbul", kUnset, 1'798'750'860, 2027, "2027-01-01"};

  const std::string held = answer(cli_at(eve, db, {"call", "get_next_invoice_number"})).get<std::string>();
  ASSERT_EQ(held, "K012026000000001");
  const auto refused = cli_at(night, db, {"call", "record_sale", sale_args("S-1", held, night.at)});
  EXPECT_NE(refused.exit_code, 0);
  EXPECT_NE((refused.out + refused.err).find("Fiş numarası 2026 yılına ait; 2027 yılındaki satış bu numarayla "
                                             "kaydedilemez."),
            std::string::npos)
      << refused.out << refused.err;
  EXPECT_EQ(test::inspect_int(db, "SELECT count(*) FROM sales"), 0);
  EXPECT_EQ(test::inspect_int(db, "SELECT count(*) FROM journal_entries"), 0);

  const std::string fresh = answer(cli_at(night, db, {"call", "get_next_invoice_number"})).get<std::string>();
  EXPECT_EQ(fresh, "K012027000000001");
  answer(cli_at(night, db, {"call", "record_sale", sale_args("S-1", fresh, night.at)}));
  EXPECT_EQ(test::inspect_text(db, "SELECT receipt_no FROM sales"), fresh);
}

}  // namespace
}  // namespace pelvaro::fiscal
