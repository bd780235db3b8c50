/*
 * Checks how a register's open sales are totalled, previewed and closed into a numbered Z report.
 * Sales are written straight into the database file, then the preview and close commands run by
 * name, and both their JSON answers and the stored rows are compared. A closing touches three
 * places that must agree: the row in z_reports, the register's counter in fiscal_counters and the
 * z_report_id stamped on each gathered sale. The failure tests therefore look at all three after a
 * refusal. The last two tests call the operations on a connection of their own, so that they can
 * change the time zone or hook into a running statement.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <nlohmann/json.hpp>

#include "db/pragmas.hpp"
#include "fiscal/end_of_day.hpp"
#include "fiscal/local_calendar.hpp"
#include "fiscal_fixture.hpp"
#include "platform/civil_time.hpp"
#include "platform/clock.hpp"
#include "support/zone_scope.hpp"
#include "support/core_fixture.hpp"

namespace pelvaro::fiscal {
namespace {

using nlohmann::json;
using test::FixtureSale;

// The helpers read the database beside the command answers, so a test can tell what a command
// reported from what it stored. Dates are taken from the clock at run time, because a closing is
// dated the day it is made and not the day of its sales.
class EndOfDayTest : public test::CoreFixture {
 protected:
  // Parsing drops the order of keys and the spacing, so comparisons through this helper are by
  // value. Where the exact text matters, a test keeps the string from ok() instead.
  json answer(std::string_view command, const std::string& args = "{}") { return json::parse(ok(command, args)); }
  std::string today() { return local_date_from_clock(); }
  // The date as it stands inside a report id: 2026-12-14 becomes 20261214.
  std::string today_compact() {
    std::string d = today();
    std::erase(d, '-');
    return d;
  }
  // Counts the sales carrying this report's id; an open sale holds NULL there and matches no id.
  std::int64_t stamped(const std::string& z_id) {
    return query_int("SELECT count(*) FROM sales WHERE z_report_id = '" + z_id + "'");
  }
  // The last Z number given out for a register, kept under a key such as K01-Z. The COALESCE wraps
  // the whole subquery, so a register without a counter row reads as 0 rather than NULL.
  std::int64_t z_counter(const std::string& code = "K01") {
    return query_int("SELECT COALESCE((SELECT last_sequence FROM fiscal_counters WHERE counter_key = '" + code +
                     "-Z'), 0)");
  }
  // Today's text of the example day: only the date line differs.
  std::string example_text_for_today() {
    // The fixture text must hold this date line exactly as spelled here. If it did not, find would
    // return npos and replace would throw, failing the test instead of comparing an undated text.
    std::string text = test::kExampleZReportText;
    const std::string from = "Mali Tarih      : 2026-12-14";
    text.replace(text.find(from), from.size(), "Mali Tarih      : " + today());
    return text;
  }
};

// As stored: compact, keys in field order.
const std::string kExampleBreakdownText =
    R"([{"vat_rate":1000,"vat_rate_percent":"%10","taxable_amount":9091,"vat_amount":909,"gross_amount":10000},)"
    R"({"vat_rate":2000,"vat_rate_percent":"%20","taxable_amount":11250,"vat_amount":2250,"gross_amount":13500}])";
// Parsed from the string above, which must stay declared first: globals of one source file are
// initialised in the order they are written.
const json kExampleBreakdown = json::parse(kExampleBreakdownText);

// Follows one register through preview, closing, a second closing with nothing to gather, and a
// fresh preview. The order matters, since each step's expected number and counter rest on the
// steps before it.
TEST_F(EndOfDayTest, PreviewThenCloseTheExampleDay) {
  const std::int64_t t0 = 1'797'260'000;
  test::insert_sales(path_, test::example_day_sales(t0));

  // A preview is no report yet: it has a fixed id, number 0 and no receipt text, and the checks at
  // its end show that it leaves neither a counter step nor a stored row.
  json x = answer("get_open_day_summary");
  EXPECT_EQ(x["id"], "X-K01-PREVIEW");
  EXPECT_EQ(x["z_no"], 0);
  EXPECT_EQ(x["status"], "OPEN");
  EXPECT_EQ(x["escpos_receipt"], "");
  EXPECT_EQ(x["fiscal_date"], today());
  EXPECT_EQ(x["start_time"], t0);
  EXPECT_EQ(x["end_time"], t0 + 1200);
  EXPECT_EQ(x["first_receipt_no"], "K012026000000001");
  EXPECT_EQ(x["last_receipt_no"], "K012026000000003");
  EXPECT_EQ(x["receipt_count"], 3);
  // The figures tie together: gross 25000 less discount 1500 is net 23500, which is also cash
  // 15000 plus card 8500. The VAT of 3159 is 909 + 2250 from the two breakdown rows, whose gross
  // amounts 10000 + 13500 give the net again, so the breakdown is net of discount too.
  EXPECT_EQ(x["total_cash"], 15000);
  EXPECT_EQ(x["total_card"], 8500);
  EXPECT_EQ(x["total_veresiye"], 0);
  EXPECT_EQ(x["total_gross"], 25000);
  EXPECT_EQ(x["total_discount"], 1500);
  EXPECT_EQ(x["total_net"], 23500);
  EXPECT_EQ(x["total_vat"], 3159);
  EXPECT_EQ(x["vat_breakdown"], kExampleBreakdown);
  EXPECT_EQ(z_counter(), 0);
  EXPECT_EQ(query_int("SELECT count(*) FROM z_reports"), 0);

  // Kept as raw text because the stored report is later compared with it character for character,
  // key order included.
  const std::string closed_text = ok("close_fiscal_day");
  json z = json::parse(closed_text);
  const std::string id = "Z-K01-" + today_compact() + "-0001";
  EXPECT_EQ(z["id"], id);
  EXPECT_EQ(z["z_no"], 1);
  EXPECT_EQ(z["status"], "CLOSED");
  EXPECT_EQ(z["start_time"], t0);
  EXPECT_GT(z["end_time"].get<std::int64_t>(), t0);
  // Both times must be the same value, so a closing cannot take them from two separate clock
  // readings that may differ by a second.
  EXPECT_EQ(z["created_at"], z["end_time"]);
  EXPECT_EQ(z["total_net"], 23500);
  EXPECT_EQ(z["vat_breakdown"], kExampleBreakdown);
  EXPECT_EQ(z["escpos_receipt"], example_text_for_today());
  EXPECT_EQ(stamped(id), 3);
  EXPECT_EQ(z_counter(), 1);
  // The stored row reads back as the very answer.
  EXPECT_EQ(ok("get_z_report_by_id", json{{"id", id}}.dump()), closed_text);
  // Reads the column itself, since a parsed answer would hide a change in key order or spacing of
  // the stored text.
  EXPECT_EQ(query_text("SELECT vat_breakdown_json FROM z_reports"), kExampleBreakdownText);

  // Closing again: the next number, nothing gathered.
  json again = answer("close_fiscal_day", R"({"registerCode":null})");
  // A null registerCode means the same as leaving it out: the closing goes to K01 and takes its
  // number 2. An empty day uses up a number as well.
  EXPECT_EQ(again["id"], "Z-K01-" + today_compact() + "-0002");
  EXPECT_EQ(again["receipt_count"], 0);
  EXPECT_EQ(again["first_receipt_no"], "-");
  EXPECT_EQ(again["last_receipt_no"], "-");
  EXPECT_EQ(again["total_gross"], 0);
  EXPECT_EQ(again["vat_breakdown"], json::array());
  // With no sale to mark the start, the period shrinks to a single moment instead of starting at
  // 0.
  EXPECT_EQ(again["start_time"], again["end_time"]);
  EXPECT_EQ(again["created_at"], again["end_time"]);
  EXPECT_NE(again["escpos_receipt"].get<std::string>().find("Mali Z No       : Z-0002\n"), std::string::npos);
  EXPECT_EQ(query_text("SELECT vat_breakdown_json FROM z_reports WHERE z_no = 2"), "[]");

  // The preview of the fresh day is empty and moves no counter.
  json empty = answer("get_open_day_summary");
  EXPECT_EQ(empty["receipt_count"], 0);
  EXPECT_EQ(empty["total_net"], 0);
  EXPECT_EQ(empty["first_receipt_no"], "-");
  EXPECT_EQ(empty["vat_breakdown"], json::array());
  EXPECT_EQ(empty["start_time"], empty["end_time"]);
  // Still 2 from the second closing; a preview that reserved a number would show 3 here.
  EXPECT_EQ(z_counter(), 2);
}

// The classes come from the ledger's table: the drawer's cash, the card
// terminal's methods, the bank's QR and transfers, the customer's credit; a
// text outside the table went to the terminal.
TEST(PaymentClassTest, ClassesOfTheLedgersTable) {
  // The inputs cover spaces around the word and lower case (" cash ", "veresiye") as well as the
  // empty text, which falls to the card class like other words outside the table.
  struct Case {
    const char* method;
    PaymentClass cls;
  } cases[] = {
      {"CASH", PaymentClass::Cash},        {" cash ", PaymentClass::Cash},      {"QR", PaymentClass::Bank},
      {"BANK", PaymentClass::Bank},        {"POS", PaymentClass::Card},         {"MIXED", PaymentClass::Card},
      {"credit_card", PaymentClass::Card}, {"CARD", PaymentClass::Card},        {"veresiye", PaymentClass::Veresiye},
      {"", PaymentClass::Card},            {"Kredi Kartı", PaymentClass::Card},
  };
  for (const auto& c : cases) EXPECT_EQ(classify_payment(c.method), c.cls) << c.method;
}

// Each class counts gross less discount. Card is 10000 - 1500 from CARD, 2000 from the free text
// and 300 from MIXED, 10800 in all; credit is 3000 - 100 = 2900; bank is 700 + 400 = 1100; cash is
// 250. Together they make 15050, the net total, so no sale is lost or counted twice between
// classes.
TEST_F(EndOfDayTest, TakingsPerPaymentClassAreNetOfDiscount) {
  test::insert_sales(path_, {
                                {.id = "a", .receipt_no = "R1", .total_gross = 10000, .total_discount = 1500,
                                 .payment_method = "CARD", .created_at = 1},
                                {.id = "b", .receipt_no = "R2", .total_gross = 2000, .payment_method = "Kredi Kartı",
                                 .created_at = 2},
                                {.id = "c", .receipt_no = "R3", .total_gross = 3000, .total_discount = 100,
                                 .payment_method = "VERESIYE", .created_at = 3},
                                {.id = "d", .receipt_no = "R4", .total_gross = 700, .payment_method = "QR",
                                 .created_at = 4},
                                {.id = "e", .receipt_no = "R5", .total_gross = 400, .payment_method = "BANK",
                                 .created_at = 5},
                                {.id = "f", .receipt_no = "R6", .total_gross = 300, .payment_method = "MIXED",
                                 .created_at = 6},
                                {.id = "g", .receipt_no = "R7", .total_gross = 250, .payment_method = "cash",
                                 .created_at = 7},
                            });
  // The cash figure is the drawer's; QR and BANK on their own line; the
  // terminal's methods (and an older build's free text) with the card.
  json x = answer("get_open_day_summary");
  EXPECT_EQ(x["total_card"], 10800);
  EXPECT_EQ(x["total_veresiye"], 2900);
  EXPECT_EQ(x["total_bank"], 1100);
  EXPECT_EQ(x["total_cash"], 250);
  EXPECT_EQ(x["total_gross"], 16650);
  EXPECT_EQ(x["total_discount"], 1600);
  EXPECT_EQ(x["total_net"], 15050);
}

// Shows which sales a closing gathers and in what order. The rows go in out of order on purpose,
// so that neither insertion order nor id alone could give the expected first and last receipts.
TEST_F(EndOfDayTest, RegistersStatusAndOrder) {
  test::insert_sales(path_, {
                                {.id = "k01", .receipt_no = "R1", .total_gross = 100, .created_at = 50},
                                {.id = "none", .receipt_no = "R2", .total_gross = 200, .created_at = 20,
                                 .register_code = std::nullopt},
                                {.id = "k02-b", .receipt_no = "R4", .total_gross = 400, .created_at = 30,
                                 .register_code = "K02"},
                                {.id = "k02-a", .receipt_no = "R3", .total_gross = 300, .created_at = 30,
                                 .register_code = "K02"},
                                {.id = "void", .receipt_no = "R5", .total_gross = 900, .created_at = 10,
                                 .status = "CANCELLED"},
                            });
  // K02 takes its own sales and those without a register, by time then id.
  json k02 = answer("close_fiscal_day", R"({"registerCode":"k02"})");
  // The code was passed in lower case and comes back as K02. R2 has time 20 and leads; R3 and R4
  // share time 30, so their ids decide, k02-a before k02-b, although k02-b was inserted first. The
  // gross is 200 + 300 + 400 = 900.
  EXPECT_EQ(k02["id"], "Z-K02-" + today_compact() + "-0001");
  EXPECT_EQ(k02["receipt_count"], 3);
  EXPECT_EQ(k02["first_receipt_no"], "R2");
  EXPECT_EQ(k02["last_receipt_no"], "R4");
  EXPECT_EQ(k02["total_gross"], 900);
  EXPECT_EQ(stamped(k02["id"]), 3);

  json k01 = answer("close_fiscal_day");
  // K01 starts at 1 although K02 has closed already: each register counts for itself. The sale
  // without a register was stamped by K02, so it is not gathered a second time here.
  EXPECT_EQ(k01["z_no"], 1);
  EXPECT_EQ(k01["receipt_count"], 1);
  EXPECT_EQ(k01["first_receipt_no"], "R1");
  // A cancelled sale stays unstamped; the COALESCE turns its NULL into a word that can be
  // compared.
  EXPECT_EQ(query_text("SELECT COALESCE(z_report_id, 'açık') FROM sales WHERE id = 'void'"), "açık");

  // The code is normalised before use: "k-2" loses its dash, is put in capitals and is filled with
  // a zero in front to three characters, giving 0K2. Id and register_code must both carry that
  // form.
  json other = answer("close_fiscal_day", R"({"registerCode":"k-2"})");
  EXPECT_EQ(other["id"], "Z-0K2-" + today_compact() + "-0001");
  EXPECT_EQ(other["register_code"], "0K2");
  EXPECT_EQ(other["receipt_count"], 0);
}

TEST_F(EndOfDayTest, BreakdownRowsPerRateAscending) {
  // Each line is rate, VAT and gross, with rates in hundredths of a percent. The sale's own total
  // is 1, far from the sum of its lines, which shows that the breakdown is built from the lines
  // and not from the sale's header.
  test::insert_sales(path_, {{.id = "a",
                              .receipt_no = "R1",
                              .total_gross = 1,
                              .created_at = 1,
                              .lines = {{2000, 20, 120}, {100, 1, 101}, {1000, 10, 110}, {150, 2, 102}, {0, 0, 50},
                                        {2000, 40, 240}}}});
  json x = answer("get_open_day_summary");
  // The two lines at 2000 merge into VAT 20 + 40 = 60 and gross 120 + 240 = 360, leaving 300
  // taxable. Rates 100 and 150 both print as %1, because the percent text drops the fraction, yet
  // they stay separate rows: grouping goes by the rate, not by its text.
  const json expected = json::parse(R"([
    {"vat_rate":0,"vat_rate_percent":"%0","taxable_amount":50,"vat_amount":0,"gross_amount":50},
    {"vat_rate":100,"vat_rate_percent":"%1","taxable_amount":100,"vat_amount":1,"gross_amount":101},
    {"vat_rate":150,"vat_rate_percent":"%1","taxable_amount":100,"vat_amount":2,"gross_amount":102},
    {"vat_rate":1000,"vat_rate_percent":"%10","taxable_amount":100,"vat_amount":10,"gross_amount":110},
    {"vat_rate":2000,"vat_rate_percent":"%20","taxable_amount":300,"vat_amount":60,"gross_amount":360}])");
  EXPECT_EQ(x["vat_breakdown"], expected);
}

// The empty first closing sets the counter to 1, so a rollback must return to that value and not
// merely to an absent row.
TEST_F(EndOfDayTest, FailureWhileStampingLeavesNoTrace) {
  ok("close_fiscal_day");  // Z 1, empty
  test::insert_sales(path_, test::example_day_sales());
  // RAISE(ABORT) undoes just the statement that met it and leaves the transaction open. The
  // counter step and the report row therefore vanish only if the closing rolls back as a whole.
  exec("CREATE TRIGGER refuse_stamp BEFORE UPDATE OF z_report_id ON sales "
       "WHEN NEW.id = 's-3' BEGIN SELECT RAISE(ABORT, 'damga reddedildi'); END;");
  EXPECT_EQ(fails("close_fiscal_day"), "SQLite Veritabanı Hatası: damga reddedildi");
  EXPECT_EQ(query_int("SELECT count(*) FROM z_reports"), 1);
  EXPECT_EQ(z_counter(), 1);
  EXPECT_EQ(query_int("SELECT count(*) FROM sales WHERE z_report_id IS NOT NULL"), 0);

  // Without the fault the same day closes under the very next number.
  exec("DROP TRIGGER refuse_stamp");
  json z = answer("close_fiscal_day");
  // Number 2 follows 1 directly, so the failed attempt left no gap in the numbering.
  EXPECT_EQ(z["z_no"], 2);
  EXPECT_EQ(stamped(z["id"]), 3);
}

TEST_F(EndOfDayTest, FailureAtTheInsertLeavesNoTrace) {
  test::insert_sales(path_, test::example_day_sales());
  const std::string taken = "Z-K01-" + today_compact() + "-0001";
  // Takes the id the closing is about to use, but under another register and number, so the clash
  // is on the id alone. K01's counter is untouched by this row and would still hand out 1.
  exec("INSERT INTO z_reports SELECT '" + taken +
       "', 9, 'K99', '2000-01-01', 0, 0, '-', '-', 0, 0, 0, 0, 0, 0, 0, 0, '[]', 'CLOSED', '', 0");
  EXPECT_EQ(fails("close_fiscal_day"), "SQLite Veritabanı Hatası: Bu kimlik ya da numara başka bir kayıtta zaten kullanılıyor (z_reports.id). Farklı bir değerle yeniden deneyin.");
  EXPECT_EQ(z_counter(), 0);
  EXPECT_EQ(query_int("SELECT count(*) FROM z_reports"), 1);
  EXPECT_EQ(query_int("SELECT count(*) FROM sales WHERE z_report_id IS NOT NULL"), 0);
}

TEST_F(EndOfDayTest, TotalsBeyondTheIntegerRangeAreRefused) {
  // This is 2^62. Each sale fits a signed 64-bit integer, but the two add up to 2^63, one past the
  // largest value, so the overflow arises in the summing and not in a stored amount.
  const std::int64_t half = INT64_MAX / 2 + 1;
  test::insert_sales(path_, {{.id = "a", .receipt_no = "R1", .total_gross = half, .created_at = 1},
                             {.id = "b", .receipt_no = "R2", .total_gross = half, .created_at = 2}});
  const std::string refusal =
      "Doğrulama Hatası: Gün sonu toplamları sayı sınırını aşıyor; satış tutarlarını kontrol edin.";
  EXPECT_EQ(fails("get_open_day_summary"), refusal);
  // The closing must refuse with the same text as the preview and do so without trace: no number
  // used, no report row, no stamp.
  EXPECT_EQ(fails("close_fiscal_day"), refusal);
  EXPECT_EQ(z_counter(), 0);
  EXPECT_EQ(query_int("SELECT count(*) FROM z_reports"), 0);
  EXPECT_EQ(query_int("SELECT count(*) FROM sales WHERE z_report_id IS NOT NULL"), 0);
}

// A direct connection on the file, for the operations themselves.
db::Connection open_direct(const std::string& path) {
  // The connection arrives wrapped in a result; the last line moves it out, handing ownership to
  // the caller.
  auto conn = db::Connection::open(path);
  EXPECT_TRUE(conn) << conn.error().display();
  (void)db::apply_connection_pragmas(*conn);
  return std::move(*conn);
}

// The fiscal date and the Z counter's year are the shop's (TZ, else
// Europe/Istanbul), whatever the machine's own zone: where it is already
// tomorrow, or still yesterday, the closing is dated that zone's day.
TEST_F(EndOfDayTest, TheFiscalDateIsTheShopsZones) {
  // Etc/GMT+12 is twelve hours behind UTC, as the sign in these names is reversed, and Kiritimati
  // is fourteen ahead. Being 26 hours apart, they never share a date: at 11:00 UTC on the 14th it
  // is the 15th in one and the 13th in the other. At least one of them thus differs from the
  // machine's own date whenever the test runs.
  test::insert_sales(path_, test::example_day_sales());
  db::Connection conn = open_direct(path_);
  int n = 0;
  for (const char* zone : std::initializer_list<const char*>{"Pacific/Kiritimati", "Etc/GMT+12", nullptr}) {
    const test::ZoneScope scope(zone);
    SCOPED_TRACE(zone ? zone : "TZ unset");
    // A new register per zone, K11 to K13, so each closing is the first of its counter and ends in
    // 0001, and each has its own fiscal_year to check.
    const std::string code = fmt::format("K{}", 11 + n++);
    const std::int64_t before = platform::unix_now();
    auto preview = open_day_summary(conn, code);
    auto z = close_day(conn, code);
    ASSERT_TRUE(preview && z);
    // Must be worked out while the zone scope is alive, as the conversion follows the zone in
    // force.
    const platform::CivilDate day = platform::local_from_unix(before).date;
    EXPECT_EQ(z->fiscal_date, platform::date_text(day));
    EXPECT_EQ(preview->fiscal_date, z->fiscal_date);
    EXPECT_EQ(z->id, fmt::format("Z-{}-{:04}{:02}{:02}-0001", code, day.year, day.month, day.day));
    EXPECT_EQ(query_int("SELECT fiscal_year FROM fiscal_counters WHERE counter_key = '" + code + "-Z'"), day.year);
  }
}

// A sale committed by another connection while the preview runs: the totals
// and the breakdown come from one snapshot, so neither shows it.
TEST_F(EndOfDayTest, PreviewReadsTotalsAndBreakdownFromOneSnapshot) {
  test::insert_sales(path_, test::example_day_sales());
  db::Connection conn = open_direct(path_);
  // Shared with the trace callback through its context pointer. The flag keeps the late sale to a
  // single insert, even if a matching statement starts more than once.
  struct Hook {
    std::string path;
    bool fired = false;
  } hook{path_};
  // SQLite calls this as a statement starts to run, before it yields rows. The first one reading
  // sale_items is the breakdown query, so the late sale is committed just before the breakdown is
  // read. The lambda captures nothing, which lets it pass as a plain C callback.
  auto on_statement = [](unsigned, void* ctx, void* stmt, void*) -> int {
    auto* h = static_cast<Hook*>(ctx);
    const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(stmt));
    if (!h->fired && sql && std::string_view(sql).find("FROM sale_items") != std::string_view::npos) {
      h->fired = true;
      test::insert_sales(h->path, {{.id = "late", .receipt_no = "R-late", .total_gross = 7000, .created_at = 1,
                                    .lines = {{1000, 636, 7000}}}});
    }
    return 0;
  };
  ASSERT_EQ(sqlite3_trace_v2(conn.raw(), SQLITE_TRACE_STMT, on_statement, &hook), SQLITE_OK);
  auto x = open_day_summary(conn, "K01");
  ASSERT_TRUE(x) << x.error().display();
  // The hook finds its moment by the words "FROM sale_items" in the SQL. Were that query reworded,
  // no sale would arrive and the checks below would pass without testing anything; this line stops
  // that.
  ASSERT_TRUE(hook.fired);
  EXPECT_EQ(x->receipt_count, 3);
  std::int64_t breakdown_gross = 0;
  for (const auto& b : x->vat_breakdown) breakdown_gross += b.gross_amount;
  // With the late sale in view the breakdown would come to 23500 + 7000 = 30500 beside a count of
  // 3.
  EXPECT_EQ(breakdown_gross, 23500);
  // The preview must end the read transaction that held its snapshot; left open, it would keep
  // this connection on the old state.
  EXPECT_FALSE(conn.in_transaction());
  // The late sale belongs to the next look.
  EXPECT_EQ(answer("get_open_day_summary")["receipt_count"], 4);
}

}  // namespace
}  // namespace pelvaro::fiscal
