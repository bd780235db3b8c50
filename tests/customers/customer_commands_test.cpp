/*
 * Calls the customer commands by name with JSON arguments and compares replies, error texts and
 * the rows left in the database. Most calls run inside the test process through the core fixture;
 * the last test starts the command-line program on the same database file instead. The manager PIN
 * lives in the process environment, so it is cleared around each test and set only by tests that
 * need it. Refusals are checked by taking a footprint of the ledger tables before and after.
 */
#include <gtest/gtest.h>

#include <spdlog/sinks/ostream_sink.h>

#include <cstdlib>
#include <regex>
#include <sstream>

#include "customers/manager_pin.hpp"
#include "platform/log.hpp"
#include "support/core_fixture.hpp"
#include "support/run_process.hpp"

namespace pelvaro {
namespace {

using test::CoreFixture;

class CustomerCommandsTest : public CoreFixture {
 protected:
  void SetUp() override {
    // Cleared first, so a PIN exported in the shell that runs the tests can't turn an expected
    // refusal into a sale.
    unsetenv(customers::kManagerPinVariable);
    CoreFixture::SetUp();
  }
  void TearDown() override {
    // The environment outlives the fixture; a PIN left here would still be set for later code in
    // the same process.
    unsetenv(customers::kManagerPinVariable);
    CoreFixture::TearDown();
  }
  // Rows of every table a ledger command may touch.
  std::string footprint() {
    // Row counts alone would miss a changed cash balance, so the balances are joined in as well.
    // Equal strings before and after a call mean it added no row and moved no cash.
    return query_text(
        "SELECT (SELECT COUNT(*) FROM customer_ledger_entries) || '/' || (SELECT COUNT(*) FROM outbox_events) || '/' || "
        "(SELECT COUNT(*) FROM cash_bank_transactions) || '/' || (SELECT group_concat(balance) FROM cash_bank_accounts)");
  }
};

TEST_F(CustomerCommandsTest, ListCreateAndArgumentErrors) {
  const std::string list = ok("list_customers");
  // Records that don't fit this shape are skipped, so a changed field, order or non-zero balance
  // shows up below as a missing id.
  std::regex seeded(R"re(\{"id":"(cust-00\d)","name":"[^"]+","phone":"\d{11}","tax_number":(null|"\d{10}"),"credit_limit":(\d+),"is_active":true,"current_balance":0,"created_at":\d+\})re");
  std::vector<std::string> ids;
  for (auto it = std::sregex_iterator(list.begin(), list.end(), seeded); it != std::sregex_iterator(); ++it)
    ids.push_back((*it)[1]);
  // The order is part of the check, and it is not the order of the ids.
  EXPECT_EQ(ids, (std::vector<std::string>{"cust-003", "cust-001", "cust-002"})) << list;

  const std::string made = ok("create_customer", R"({"customer":{"name":"Ayşe Kaya","credit_limit":25000}})");
  // The match keeps iterators into the searched string, so that string must stay alive while the
  // groups are read.
  std::smatch m;
  ASSERT_TRUE(std::regex_match(made, m, std::regex(R"re(\{"id":"cust_(\d+)_[0-9a-f]{8}","name":"Ayşe Kaya","phone":null,"tax_number":null,"credit_limit":25000,"is_active":true,"current_balance":0,"created_at":(\d+)\})re"))) << made;
  // The number inside the id must equal created_at, so one clock reading has to serve both.
  EXPECT_EQ(m[1], m[2]);
  // The array form of the record is accepted too.
  ok("create_customer", R"({"customer":["Bora",null,"123",0]})");
  // Three seeded customers plus the two made here.
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM customers"), 5);

  struct Case { const char* name; const char* args; const char* error; };
  // Phone and tax number may be left out, as above, but name and credit_limit may not. A negative
  // limit must be refused rather than wrap round to a huge unsigned number.
  const Case cases[] = {
      {"create_customer", R"({"customer":{"credit_limit":1}})",
       "Geçersiz argüman: `customer` alanında `name` eksik"},
      {"create_customer", R"({"customer":{"name":"x"}})",
       "Geçersiz argüman: `customer` alanında `credit_limit` eksik"},
      {"get_customer_balance", "{}",
       "Geçersiz argüman: `customerId` eksik (get_customer_balance komutu bu değeri bekliyor)"},
      {"get_customer_statement", R"({"customerId":"cust-001","limit":-1})",
       "Geçersiz argüman: `limit` alanında 0 ile 18446744073709551615 arasında bir tam sayı bekleniyordu, -1 geldi"},
  };
  for (const auto& c : cases) EXPECT_EQ(fails(c.name, c.args), c.error) << c.name << " " << c.args;
}

TEST_F(CustomerCommandsTest, StatementDefaultsToFiftyNewestFirst) {
  // Sixty entries of 100, every third a CREDIT: 20 credits and 40 debits. i / 2 is integer
  // division, so e58 and e59 share created_at 29 and test the tie. The padded ids sort as text in
  // the order of insertion.
  exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60) "
       "INSERT INTO customer_ledger_entries (id, customer_id, entry_type, amount, description, created_at) "
       "SELECT printf('e%02d', i), 'cust-002', CASE WHEN i % 3 = 0 THEN 'CREDIT' ELSE 'DEBIT' END, 100, 'd', i / 2 FROM n");
  // Each entry is a flat object, so opening braces count entries.
  auto count = [](const std::string& json) { return std::count(json.begin(), json.end(), '{'); };
  // An explicit null must act like a missing limit.
  for (const char* args : {R"({"customerId":"cust-002"})", R"({"customerId":"cust-002","limit":null})"}) {
    const std::string st = ok("get_customer_statement", args);
    EXPECT_EQ(count(st), 50) << args;
    // created_at 30 holds only e60; then 29: e59 before e58.
    EXPECT_EQ(st.rfind(R"([{"id":"e60","customer_id":"cust-002","entry_type":"CREDIT","amount":100,"reference_id":null,"description":"d","created_at":30},{"id":"e59")", 0), 0u) << st;
  }
  // Fifty is only the default, not a cap: a limit above the row count returns all 60.
  EXPECT_EQ(count(ok("get_customer_statement", R"({"customerId":"cust-002","limit":70})")), 60);
  // Zero means no entries, not "no limit".
  EXPECT_EQ(ok("get_customer_statement", R"({"customerId":"cust-002","limit":0})"), "[]");
  // Reading an unknown customer gives an empty result, unlike a payment, which fails for one.
  EXPECT_EQ(ok("get_customer_statement", R"({"customerId":"nobody"})"), "[]");
  // Debits add to what is owed and credits reduce it: 4000 - 2000 = 2000.
  EXPECT_EQ(ok("get_customer_balance", R"({"customerId":"cust-002"})"), std::to_string(40 * 100 - 20 * 100));
  EXPECT_EQ(ok("get_customer_balance", R"({"customerId":"nobody"})"), "0");
}

TEST_F(CustomerCommandsTest, CreditSaleLimitAndManagerPin) {
  // cust-001: limit 100000 kuruş, balance 99999 after this.
  ok("record_veresiye_sale", R"({"customerId":"cust-001","amountKurus":99999,"description":"önceki"})");
  // The closing brace is left off so that each call below can append its own PIN field.
  const std::string over = R"({"customerId":"cust-001","amountKurus":150,"description":"fazla")";
  const auto before = footprint();
  // 99999 + 150 = 100149 kuruş, over the limit by 149; the message shows whole lira only, hence
  // 1001.
  EXPECT_EQ(fails("record_veresiye_sale", over + "}"),
            "Doğrulama Hatası: LIMIT_EXCEEDED: Müşteri kredi limiti yetersiz! Limit: 1000 TL, Oluşacak Bakiye: 1001 TL. Devam "
            "etmek için yönetici PIN kodu gereklidir.");
  const std::string bad_pin =
      "Doğrulama Hatası: LIMIT_EXCEEDED: Geçersiz veya yapılandırılmamış yetki PIN kodu! Limit aşımına izin verilmedi.";
  EXPECT_EQ(fails("record_veresiye_sale", over + R"(,"managerPin":"5806"})"), bad_pin);  // no PIN configured
  // Set after a call has already run without it, so the sale below passes only if the variable is
  // read again for each call.
  setenv(customers::kManagerPinVariable, "5806", 1);
  EXPECT_EQ(fails("record_veresiye_sale", over + R"(,"managerPin":"5807"})"), bad_pin);
  EXPECT_EQ(footprint(), before);

  const std::string entry = ok("record_veresiye_sale", over + R"(,"managerPin":"5806","referenceId":"FIS-9"})");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(entry, m, std::regex(R"re(\{"id":"(ledg_\d+_[0-9a-f]{8})","customer_id":"cust-001","entry_type":"DEBIT","amount":150,"reference_id":"FIS-9","description":"fazla","created_at":(\d+)\})re"))) << entry;
  // The outbox key is built from the entry's id, which ties the event to this sale. The payload
  // has its keys in alphabetical order and must repeat the id and time of the reply.
  EXPECT_EQ(query_text("SELECT payload FROM outbox_events WHERE idempotency_key = 'LEDGER:" + m[1].str() + "'"),
            R"({"amount":150,"created_at":)" + m[2].str() +
                R"(,"customer_id":"cust-001","description":"fazla","entry_id":")" + m[1].str() +
                R"(","entry_type":"DEBIT","reference_id":"FIS-9"})");
  EXPECT_EQ(ok("get_customer_balance", R"({"customerId":"cust-001"})"), "100149");
}

TEST_F(CustomerCommandsTest, PaymentRaisesDefaultCash) {
  const std::string entry = ok("record_customer_payment", R"({"customerId":"cust-003","amountKurus":5000,"description":"tahsilat"})");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(entry, m, std::regex(R"re(\{"id":"(ledg_\d+_[0-9a-f]{8})","customer_id":"cust-003","entry_type":"CREDIT","amount":5000,"reference_id":null,"description":"tahsilat","created_at":\d+\})re"))) << entry;
  // The call names no cash account, so the money goes to cb-01, which started at 0.
  EXPECT_EQ(query_int("SELECT balance FROM cash_bank_accounts WHERE id = 'cb-01'"), 5000);
  // The cash movement refers back to the ledger entry by id. A null in any column would make the
  // whole joined text null and fail the comparison.
  EXPECT_EQ(query_text("SELECT account_id || '|' || trans_type || '|' || amount || '|' || reference_id FROM cash_bank_transactions"),
            "cb-01|INCOME|5000|" + m[1].str());
  // Nothing was owed, so the payment leaves -5000. The sale that follows brings the balance to 0,
  // equal to the limit, which still passes.
  EXPECT_EQ(ok("get_customer_balance", R"({"customerId":"cust-003"})"), "-5000");
  // The credit in favour lets a credit sale through at limit 0.
  ok("record_veresiye_sale", R"({"customerId":"cust-003","amountKurus":5000,"description":"x"})");

  const auto before = footprint();
  EXPECT_EQ(fails("record_customer_payment", R"({"customerId":"yok","amountKurus":100,"description":"x"})"),
            "Kayıt Bulunamadı: Müşteri bulunamadı: yok");
  EXPECT_EQ(footprint(), before);
}

// After calls carrying a PIN (right, wrong, blank-padded, over and within
// the limit), no captured log line holds it.
TEST_F(CustomerCommandsTest, ManagerPinNeverReachesTheLog) {
  const std::string pin = "739164";
  // The configured value is padded too; searching for the bare digits finds the PIN in either
  // form.
  setenv(customers::kManagerPinVariable, (" " + pin).c_str(), 1);
  std::ostringstream captured;
  // The sink writes to the local stream by reference, so it must be detached from the loggers
  // before this test ends.
  auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(captured);
  sink->set_level(spdlog::level::trace);
  // The loggers these calls write to, made now so the sink reaches them.
  for (const char* target : {"pelvaro_pos", "pelvaro_pos::customers::ledger_service"}) (void)platform::logger(target);
  // Keeps each logger with its former level, to be put back after the calls.
  std::vector<std::pair<std::shared_ptr<spdlog::logger>, spdlog::level::level_enum>> touched;
  // Reaches registered loggers only, which is why the two above are created beforehand.
  spdlog::apply_all([&](std::shared_ptr<spdlog::logger> l) {
    touched.emplace_back(l, l->level());
    l->sinks().push_back(sink);
    l->set_level(spdlog::level::trace);
  });

  // Replies are ignored, as only the log matters here. Customer cust-003 has limit 0, so its sales
  // need the PIN, while those of cust-002 fit the limit and carry it needlessly.
  for (const std::string& given : {pin, pin + "0", "  " + pin + " ", std::string("000000")}) {
    (void)call("record_veresiye_sale",
               R"({"customerId":"cust-003","amountKurus":10,"description":"d","managerPin":")" + given + "\"}");
    (void)call("record_veresiye_sale",
               R"({"customerId":"cust-002","amountKurus":10,"description":"d","managerPin":")" + given + "\"}");
  }
  (void)call("record_veresiye_sale", R"({"customerId":"yok","amountKurus":10,"description":"d","managerPin":")" + pin + "\"}");

  // Loggers are shared by the whole process; without this, later tests would log at trace level
  // into a destroyed stream.
  for (auto& [l, level] : touched) {
    auto& sinks = l->sinks();
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink), sinks.end());
    l->set_level(level);
  }
  const std::string text = captured.str();
  // Finding one line from a written sale and one from a refused approval proves the capture
  // worked; an empty text would pass the PIN check without testing anything.
  EXPECT_NE(text.find("Veresiye kaydı yazıldı"), std::string::npos) << "nothing was captured";
  EXPECT_NE(text.find("yönetici onayı reddedildi"), std::string::npos);
  EXPECT_EQ(text.find(pin), std::string::npos) << text;
}

// The shell path: the PIN comes from the environment of the running host.
TEST_F(CustomerCommandsTest, CliCreditSaleWithPin) {
  // With limit 0, a single kuruş is enough to need approval.
  const std::string args = R"({"customerId":"cust-003","amountKurus":1,"description":"cli","managerPin":"4242"})";
  auto refused = test::run_cli(path_, {"call", "record_veresiye_sale", args});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_NE(refused.out.find("LIMIT_EXCEEDED: Geçersiz veya yapılandırılmamış yetki PIN kodu!"), std::string::npos)
      << refused.out << refused.err;
  // The same arguments pass once the process is given the variable, so the PIN in the arguments
  // alone is never enough.
  auto passed = test::run_cli(path_, {"call", "record_veresiye_sale", args}, {{"PELVARO_MANAGER_PIN", "4242"}});
  EXPECT_EQ(passed.exit_code, 0) << passed.out << passed.err;
  EXPECT_NE(passed.out.find(R"("entry_type":"DEBIT","amount":1)"), std::string::npos) << passed.out;
  // Neither output stream may repeat the PIN, even when the sale succeeds.
  EXPECT_EQ(passed.out.find("4242"), std::string::npos);
  EXPECT_EQ(passed.err.find("4242"), std::string::npos);
}

}  // namespace
}  // namespace pelvaro
