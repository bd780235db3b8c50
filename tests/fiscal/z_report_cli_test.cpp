// The day closing as the shell runs it: pelvaro-cli under a fixed clock and
// the shop's time zone.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "fiscal_fixture.hpp"
#include "support/run_process.hpp"
#include "support/wall_clock.hpp"
#include "support/temp_dir.hpp"

namespace pelvaro::fiscal {
namespace {

using nlohmann::json;

test::ProcessResult cli_at(const std::string& when, const std::string& db, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {PELVARO_CLI_PATH, "--db", db};
  argv.insert(argv.end(), args.begin(), args.end());
  argv = test::at_wall_clock(when, argv);
  // faketime preloads its library; a sanitizer build must not object to it.
  return test::run_process(
      argv, {{"TZ", "Europe/Istanbul"}, {"PELVARO_LOG", "off"}, {"ASAN_OPTIONS", "verify_asan_link_order=0"}});
}

json answer(const test::ProcessResult& r) {
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  return json::parse(r.out, nullptr, /*allow_exceptions=*/false);
}

TEST(ZReportCliTest, ClosingTheExampleDayUnderAFixedClock) {
  test::TempDir dir;
  const std::string db = dir.file("pelvaro.db");
  ASSERT_EQ(test::run_cli(db, {"migrate"}).exit_code, 0);
  // The receipts of the evening of 14 December 2026, Istanbul time.
  test::insert_sales(db, test::example_day_sales(1'797'260'000));
  const std::string evening = "2026-12-14 22:30:00";

  json x = answer(cli_at(evening, db, {"call", "get_open_day_summary"}));
  EXPECT_EQ(x["id"], "X-K01-PREVIEW");
  EXPECT_EQ(x["fiscal_date"], "2026-12-14");
  EXPECT_EQ(x["status"], "OPEN");
  EXPECT_EQ(x["receipt_count"], 3);

  json z = answer(cli_at(evening, db, {"call", "close_fiscal_day", R"({"registerCode":"K01"})"}));
  EXPECT_EQ(z["id"], "Z-K01-20261214-0001");
  EXPECT_EQ(z["fiscal_date"], "2026-12-14");
  EXPECT_EQ(z["escpos_receipt"], test::kExampleZReportText);
  // 22:30 in Istanbul is 19:30 UTC.
  EXPECT_GE(z["end_time"].get<std::int64_t>(), 1'797'276'600);
  EXPECT_LT(z["end_time"].get<std::int64_t>(), 1'797'276'600 + 60);

  // Past local midnight (still the 14th in UTC) the next closing is the 15th's.
  json next = answer(cli_at("2026-12-15 00:30:00", db, {"call", "close_fiscal_day"}));
  EXPECT_EQ(next["id"], "Z-K01-20261215-0002");
  EXPECT_EQ(next["receipt_count"], 0);

  json listed = answer(cli_at(evening, db, {"call", "list_z_reports"}));
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[1], z);
}

TEST(ZReportCliTest, InvoiceYearFollowsLocalTimeOnNewYearsEve) {
  test::TempDir dir;
  const std::string db = dir.file("pelvaro.db");
  // 00:30 on 1 January 2027 in Istanbul is still 2026 in UTC.
  auto r = cli_at("2027-01-01 00:30:00", db, {"call", "get_next_invoice_number"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "\"K012027000000001\"\n");
}

}  // namespace
}  // namespace pelvaro::fiscal
