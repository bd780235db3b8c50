// The figures a month of trade leaves in the dashboard and in the local API,
// read from the programs a shell runs: every number of their answers carries
// two decimals at most, the financial summary's differences are exact in
// kuruş, and the month is the shop's own at 23:59 on its last day and at
// 00:01 on the next first, in the zone TZ names (Istanbul when none).
#include <httplib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "cli_session.hpp"
#include "platform/clock.hpp"
#include "support/api_health.hpp"
#include "support/inspect_db.hpp"
#include "support/loopback_port.hpp"
#include "support/run_process.hpp"
#include "support/wall_clock.hpp"

namespace pelvaro {
namespace {

using json = nlohmann::ordered_json;

const std::string kToken = "month-figures-token-0123456789";

// `pelvaro-cli serve` on a free loopback port, under `clock` (a faketime
// time) and `zone` (a TZ value; null leaves TZ unset) when given.
class ServedApi {
 public:
  ServedApi(const std::string& db, const char* clock = nullptr, const char* zone = "Europe/Istanbul")
      : port_(test::unused_loopback_port()) {
    std::vector<std::string> argv = {PELVARO_CLI_PATH, "--db", db, "serve"};
    if (clock) argv = test::at_wall_clock(clock, argv);
    serve_.emplace(argv, std::map<std::string, std::string>{{"PELVARO_LOG", "off"},
                                                            {"PELVARO_HTTP_PORT", std::to_string(port_)},
                                                            {"PELVARO_LOCAL_API_TOKEN", kToken},
                                                            {"TZ", zone ? zone : "\x01unset"},
                                                            {"ASAN_OPTIONS", "verify_asan_link_order=0"}});
    up_ = test::wait_for_api_health(port_, std::chrono::seconds(30));
  }
  ~ServedApi() {
    if (serve_) serve_->stop();
  }
  bool up() const { return up_; }

  // The body of a GET that must answer 200.
  std::string get(const std::string& target) {
    httplib::Client client("127.0.0.1", port_);
    client.set_read_timeout(30, 0);
    client.set_url_encode(false);  // targets are sent exactly as written
    auto r = client.Get(target.c_str(), httplib::Headers{{"x-local-token", kToken}});
    EXPECT_TRUE(r) << target;
    if (!r) return {};
    EXPECT_EQ(r->status, 200) << target << ": " << r->body;
    return r->body;
  }

 private:
  std::uint16_t port_;
  bool up_ = false;
  std::optional<test::BackgroundProcess> serve_;
};

// Every number of an answer, as written, with the key it stands under (empty
// inside an array); the stock's stored quantities are left out when asked.
struct Number {
  std::string key, text;
};
std::vector<Number> numbers_of(const std::string& body) {
  static const std::regex number(R"re((?:"([A-Za-z_]+)":|[\[,])(-?[0-9]+(?:\.[0-9]+)?(?:[eE][-+]?[0-9]+)?)(?=[,}\]]))re");
  std::vector<Number> out;
  for (auto it = std::sregex_iterator(body.begin(), body.end(), number); it != std::sregex_iterator(); ++it) {
    out.push_back({(*it)[1].str(), (*it)[2].str()});
  }
  return out;
}

bool at_most_two_decimals(const std::string& text) {
  if (text.find_first_of("eE") != std::string::npos) return false;
  const auto dot = text.find('.');
  return dot == std::string::npos || text.size() - dot - 1 <= 2;
}

// A lira figure in kuruş; fails the test when it is no whole number of kuruş.
std::int64_t kurus(const json& lira) {
  const double k = lira.get<double>() * 100.0;
  EXPECT_NEAR(k, std::round(k), 1e-6) << lira;
  return std::llround(k);
}

class MonthFiguresCliTest : public test::CliSession {
 protected:
  // A till sale of one line; its VAT by the cart's rule (the VAT inside the
  // gross, to the nearest kuruş).
  void sell(const std::string& id, const std::string& method, const std::string& variant, std::int64_t unit,
            std::int64_t quantity, std::int64_t rate, const json& account) {
    const std::int64_t gross = unit * quantity;
    const auto vat = static_cast<std::int64_t>(std::llround(static_cast<double>(gross) * static_cast<double>(rate) /
                                                            static_cast<double>(10000 + rate)));
    ok("record_sale", one_line_sale(id, method, variant, id, "", unit, quantity, rate, vat, account,
                                    platform::unix_now())
                          .dump());
  }

  std::string invoice(const std::string& type, const std::string& no, const std::string& account, const json& items) {
    return ok("erp_save_invoice", json{{"payload",
                                        {{"invoice_type", type},
                                         {"invoice_no", no},
                                         {"account_id", account},
                                         {"warehouse_id", "wh-01"},
                                         {"issue_date", platform::unix_now()},
                                         {"items", items}}}}
                                      .dump());
  }
  static json line(const std::string& product, double quantity, std::int64_t price, std::int64_t discount,
                   std::int64_t rate) {
    return json{{"product_id", product}, {"quantity", quantity}, {"unit_price", price},
                {"discount_rate", discount}, {"tax_rate", rate}};
  }
};

TEST_F(MonthFiguresCliTest, EveryFigureOfTheReportsAndTheApiHasTwoDecimalsAtMost) {
  const std::string supplier = ok("erp_create_account", R"({"payload":{"account_type":"SUPPLIER","code":"T-1",)"
                                                        R"("name":"Çınar Tekstil","credit_limit":0}})");
  const std::string customer = ok("erp_create_account", R"({"payload":{"account_type":"CUSTOMER","code":"M-1",)"
                                                        R"("name":"Ayşe Yılmaz","credit_limit":5000000}})");
  const auto product = [&](const char* code, const char* name, const char* unit, int rate, int buy, int sell_at) {
    return ok("erp_create_product", json{{"payload",
                                          {{"product_type", "SIMPLE"},
                                           {"code", code},
                                           {"name", name},
                                           {"unit_id", unit},
                                           {"vat_rate", rate},
                                           {"purchase_price", buy},
                                           {"sale_price", sell_at},
                                           {"min_stock_level", 3},
                                           {"barcodes", json::array()}}}}
                                        .dump())
        .get<std::string>();
  };
  const std::string shirt = product("GM-1", "Gömlek", "unit-adet", 2000, 12345, 29999);
  const std::string linen = product("KM-1", "Keten Kumaş", "unit-mt", 1000, 3333, 7990);
  const std::string socks = product("CR-1", "Çorap", "unit-adet", 100, 777, 1999);

  // Fabric bought by the metre in pieces whose sum no double holds exactly,
  // discounts that leave odd kuruş, three VAT rates.
  const std::string purchase =
      invoice("PURCHASE", "A-1", supplier, {line(shirt, 7, 12345, 750, 2000), line(linen, 1.1, 3333, 0, 1000)});
  invoice("PURCHASE", "A-2", supplier, {line(linen, 2.2, 3333, 333, 1000), line(socks, 13, 777, 0, 100)});
  const std::string sale =
      invoice("SALE", "F-1", customer, {line(linen, 0.7, 7990, 1250, 1000), line(shirt, 1, 29999, 0, 2000)});
  sell("S1", "CASH", shirt, 29999, 2, 2000, nullptr);
  sell("S2", "CARD", linen, 7990, 3, 1000, nullptr);
  sell("S3", "QR", socks, 1999, 5, 100, nullptr);
  sell("S4", "VERESIYE", shirt, 29999, 1, 2000, customer);
  sell("S5", "CASH", "v-muhtelif", 1333, 1, 2000, nullptr);
  ok("erp_record_account_payment",
     json{{"payload", {{"account_id", customer}, {"payment_type", "COLLECTION"}, {"amount", 12345}}}}.dump());
  ok("erp_record_account_payment",
     json{{"payload",
           {{"account_id", supplier}, {"payment_type", "PAYMENT"}, {"amount", 33333}, {"cash_bank_account_id", "cb-02"}}}}
         .dump());
  ok("erp_record_expense", R"({"categoryId":"exp-kira","cashBankAccountId":"cb-01","amount":123456,"receiptNo":"K-1"})");
  ok("erp_record_expense", R"({"categoryId":"exp-kira","cashBankAccountId":"cb-02","amount":9999,"receiptNo":"K-2"})");
  ok("erp_execute_virman", R"({"payload":{"from_account_id":"cb-03","to_account_id":"cb-02","amount":10001}})");

  std::vector<std::pair<std::string, std::string>> answers;  // what, body
  {
    auto r = test::run_cli(path_, {"call", "erp_get_dashboard_metrics"});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    answers.emplace_back("erp_get_dashboard_metrics", r.out);
  }
  ServedApi api(path_);
  ASSERT_TRUE(api.up());
  const std::vector<std::string> routes = {
      "/api/v1/products",
      "/api/v1/products?warehouse_id=wh-01",
      "/api/v1/warehouse/wh-01/products/KM-1",
      "/api/v1/warehouse/wh-01/stock?q=k",
      "/api/v1/warehouse/wh-01/batch?product_codes=GM-1,KM-1,CR-1",
      "/api/v1/accounts",
      "/api/v1/accounts/" + customer,
      "/api/v1/accounts/" + supplier,
      "/api/v1/invoices",
      "/api/v1/invoices/" + sale,
      "/api/v1/invoices/" + purchase,
      "/api/v1/finance/accounts",
      "/api/v1/finance/expenses",
      "/api/v1/reports/vat-summary",
      "/api/v1/reports/financial-summary",
  };
  for (const auto& target : routes) answers.emplace_back(target, api.get(target));

  // The till's lines were sold without a barcode: none was stored, and a
  // blank code finds no product.
  EXPECT_EQ(test::inspect_int(path_, "SELECT count(*) FROM barcodes WHERE trim(barcode) = ''"), 0);
  EXPECT_EQ(api.get("/api/v1/warehouse/wh-01/products/%20"), R"({"found":false,"quantity":0.0,"warehouse_id":"wh-01"})");

  // The fabric's stock, 1.1 + 2.2 - 0.7 - 3 m, is -0.4 m wherever the API
  // says it, not the sum the doubles hold.
  EXPECT_EQ(json::parse(answers[3].second)["product"]["quantity"], -0.4) << answers[3].second;
  EXPECT_EQ(json::parse(api.get("/api/v1/warehouse/wh-01/stock?code=KM-1&only_qty=true"))["quantity"], -0.4);

  int checked = 0;
  for (const auto& [what, body] : answers) {
    for (const Number& n : numbers_of(body)) {
      ++checked;
      EXPECT_TRUE(at_most_two_decimals(n.text)) << what << ": \"" << n.key << "\":" << n.text << " in " << body;
    }
  }
  EXPECT_GT(checked, 150);

  // The summary's differences hold to the kuruş.
  const json f = json::parse(answers.back().second);
  EXPECT_EQ(kurus(f["gross_profit"]), kurus(f["net_revenue"]) - kurus(f["cogs"]));
  EXPECT_EQ(kurus(f["net_profit"]), kurus(f["gross_profit"]) - kurus(f["operating_expenses"]));
  EXPECT_EQ(kurus(f["operating_expenses"]), 123456 + 9999);
  EXPECT_EQ(kurus(f["net_current_difference"]), kurus(f["receivables_total"]) - kurus(f["payables_total"]));
  EXPECT_EQ(f["inventory_quantity"], json::parse(answers.front().second)["total_stock_quantity"]);
}

// At 23:59 on 31 January the month of the dashboard and of the API's reports
// is January, at 00:01 on 1 February it is February, in the shop's zone: the
// one TZ names, Istanbul when TZ is unset.
TEST_F(MonthFiguresCliTest, TheShopsZoneDecidesTheMonthOfTheDashboardAndTheReports) {
  struct Zone {
    const char* tz;          // null: unset
    std::int64_t last_day;   // 2026-01-31 23:59:00 there
  };
  const Zone zones[] = {
      {nullptr, 1769893140},             // +03:00
      {"Asia/Tokyo", 1769871540},        // +09:00
      {"America/New_York", 1769921940},  // -05:00
  };
  // An expense a minute before and a minute after each zone's midnight, each
  // of its own amount: 1 and 2 kuruş around Tokyo's, 10 and 20 around
  // Istanbul's, 100 and 200 around New York's.
  ASSERT_EQ(test::run_cli(path_, {"migrate"}).exit_code, 0);
  const std::int64_t amounts[] = {1, 2, 10, 20, 100, 200};
  std::size_t next = 0;
  for (const Zone& z : {zones[1], zones[0], zones[2]}) {
    for (const std::int64_t at : {z.last_day, z.last_day + 120}) {
      test::inspect_exec(path_, "INSERT INTO expenses (id, category_id, cash_bank_account_id, amount, expense_date, "
                                "created_at) VALUES ('e-" + std::to_string(at) + "', 'exp-kira', 'cb-01', " +
                                    std::to_string(amounts[next++]) + ", " + std::to_string(at) + ", 0)");
    }
  }
  struct Expect {
    std::int64_t january, february;  // what the zone's months hold
  };
  const Expect expected[] = {{1 + 2 + 10, 20 + 100 + 200}, {1, 2 + 10 + 20 + 100 + 200}, {1 + 2 + 10 + 20 + 100, 200}};
  for (std::size_t i = 0; i < std::size(zones); ++i) {
    const Zone& z = zones[i];
    const std::string name = z.tz ? z.tz : "TZ unset";
    struct Clock {
      std::int64_t at;
      const char* month;
      std::int64_t expenses;
    };
    for (const Clock c : {Clock{z.last_day, "2026-01", expected[i].january},
                          Clock{z.last_day + 120, "2026-02", expected[i].february}}) {
      const std::string clock = "@" + std::to_string(c.at);
      auto r = test::run_process(test::at_wall_clock(clock, {PELVARO_CLI_PATH, "--db", path_, "call",
                                                            "erp_get_dashboard_metrics"}),
                                 {{"TZ", z.tz ? z.tz : "\x01unset"}, {"PELVARO_LOG", "off"},
                                  {"ASAN_OPTIONS", "verify_asan_link_order=0"}});
      ASSERT_EQ(r.exit_code, 0) << name << " " << r.out << r.err;
      EXPECT_EQ(json::parse(r.out)["monthly_expenses_kurus"], c.expenses) << name << " " << c.month;

      ServedApi api(path_, clock.c_str(), z.tz);
      ASSERT_TRUE(api.up()) << name;
      const json f = json::parse(api.get("/api/v1/reports/financial-summary"));
      EXPECT_EQ(f["period"], c.month) << name;
      EXPECT_EQ(kurus(f["operating_expenses"]), c.expenses) << name << " " << c.month;
    }
  }
}

}  // namespace
}  // namespace pelvaro
