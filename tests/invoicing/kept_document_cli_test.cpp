// An approved back-office invoice has one document: downloaded ("XML İndir"
// issues it again) a day later, after the shop's settings and the buyer's
// account changed, it is the same bytes under the same number and UUID.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "support/inspect_db.hpp"
#include "support/run_process.hpp"
#include "support/temp_dir.hpp"
#include "support/wall_clock.hpp"

namespace pelvaro {
namespace {

using nlohmann::json;

// Runs one command in its own process with the wall clock set to the given Unix second, so the
// database file is what carries state from one call to the next. The zone is fixed because local
// dates depend on it. The ASan option lets a sanitized build start when another library is loaded
// ahead of the ASan runtime.
test::ProcessResult cli_at(std::int64_t at, const std::string& db, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {PELVARO_CLI_PATH, "--db", db};
  argv.insert(argv.end(), args.begin(), args.end());
  return test::run_process(test::at_wall_clock("@" + std::to_string(at), argv),
                           {{"TZ", "Europe/Istanbul"}, {"PELVARO_LOG", "off"}, {"ASAN_OPTIONS", "verify_asan_link_order=0"}});
}

// With exceptions off, output that is not JSON gives a discarded value instead of throwing; a
// failing exit code is reported with both output streams.
json answer(const test::ProcessResult& r) {
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  return json::parse(r.out, nullptr, /*allow_exceptions=*/false);
}

// Builds the argument of save_seller_identity. Only the name and tax number vary between the two
// sellers, and the rest stays equal.
std::string seller(const char* name, const char* tax_number) {
  return json{{"identity",
               {{"legal_name", name}, {"tax_number", tax_number}, {"tax_office", "Kadıköy"},
                {"address", "Moda Cad. No: 5"}, {"district", "Kadıköy"}, {"city", "İstanbul"}, {"country", "Türkiye"},
                {"phone", ""}, {"email", ""}, {"mersis_no", ""}}}}
      .dump();
}

TEST(KeptDocumentCliTest, AnApprovedInvoiceIsTheSameBytesADayLaterAndAfterASellerChange) {
  test::TempDir dir;
  const std::string db = dir.file("pelvaro.db");
  // The test inserts no unit or warehouse of its own: unit-adet and wh-01 have to be there once
  // migrate has run.
  ASSERT_EQ(test::run_cli(db, {"migrate"}).exit_code, 0);
  test::inspect_exec(db,
                     "INSERT INTO products (id, product_type, code, name, unit_id, vat_rate, sale_price, created_at) "
                     "VALUES ('p1', 'SIMPLE', 'KOD-1', 'Gömlek', 'unit-adet', 2000, 10000, 0);"
                     "INSERT INTO accounts (id, account_type, code, name, tax_number, address, created_at) VALUES "
                     "('acc-b', 'CUSTOMER', 'K-B', 'Ayşe Yılmaz', '12345678901', 'Bağdat Cad. No: 5', 1)");
  const std::int64_t day = 1'797'260'000;  // 2026-12-14 16:53 in Istanbul
  answer(cli_at(day, db, {"call", "save_seller_identity", seller("Deniz Giyim Ltd. Şti.", "4830012345")}));
  json items = json::array();
  // The three lines differ in quantity (1, 2, 3) and price (10000, 10001, 10002), and only the
  // middle one has a discount, so the document compared has unequal lines.
  for (int i = 0; i < 3; ++i)
    items.push_back({{"product_id", "p1"}, {"variant_id", nullptr}, {"quantity", 1 + i}, {"unit_price", 10000 + i},
                     {"discount_rate", i == 1 ? 1000 : 0}, {"tax_rate", 2000}, {"title_snapshot", nullptr},
                     {"code_snapshot", nullptr}, {"barcode_snapshot", nullptr}});
  const json payload{{"invoice_type", "SALE"}, {"invoice_no", "BO-1"}, {"account_id", "acc-b"},
                     {"warehouse_id", "wh-01"}, {"issue_date", day}, {"due_date", nullptr},
                     {"notes", nullptr}, {"items", items}};
  const std::string id = answer(cli_at(day, db, {"call", "erp_save_invoice", json{{"payload", payload}}.dump()}));
  const std::string issue = json{{"invoiceId", id}}.dump();

  const json first = answer(cli_at(day, db, {"call", "erp_issue_gib_invoice", issue}));
  // An hour later, with nothing changed, is the plain repeat; the call a day later adds the
  // changed settings and buyer.
  const json same_day = answer(cli_at(day + 3600, db, {"call", "erp_issue_gib_invoice", issue}));
  // A day later, under another seller's settings and a renamed buyer.
  answer(cli_at(day + 86400, db, {"call", "save_seller_identity", seller("Yeni Unvan A.Ş.", "9990001112")}));
  // Changes the buyer's stored name and address directly, so a document built anew from the
  // account row would differ from the first.
  test::inspect_exec(db, "UPDATE accounts SET name = 'Ayşe Kaya', address = 'Yeni Adres' WHERE id = 'acc-b'");
  const json next_day = answer(cli_at(day + 86400, db, {"call", "erp_issue_gib_invoice", issue}));

  const std::string xml = first["ubl_xml"];
  // Makes sure the first document names the original seller; the byte comparison below then proves
  // that this name outlives the change of settings.
  ASSERT_NE(xml.find("Deniz Giyim"), std::string::npos);
  for (const json* again : {&same_day, &next_day}) {
    EXPECT_EQ((*again)["ubl_xml"], xml);
    EXPECT_EQ((*again)["invoice_no"], first["invoice_no"]);
    EXPECT_EQ((*again)["gib_uuid"], first["gib_uuid"]);
    EXPECT_EQ((*again)["qr_code_url"], first["qr_code_url"]);
    EXPECT_EQ((*again)["journal_entry"], first["journal_entry"]);
  }
  // The save's entry, its reversal and the entry under the issued number;
  // issuing again posts nothing more.
  EXPECT_EQ(test::inspect_int(db, "SELECT count(*) FROM journal_entries WHERE reference_id = '" + id + "'"), 3);
}

}  // namespace
}  // namespace pelvaro
