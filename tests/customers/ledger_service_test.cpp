/*
 * Exercises the customer ledger through the service functions and reads the results back with
 * plain SQL. Rows that set a scene go straight into the tables, while credit sales and collections
 * run inside state().write; the entry, outbox event, journal and till are then checked together.
 * Tests of refusals take a footprint of the tables before the call and expect the same one after
 * it. Amounts are whole kuruş; a DEBIT raises what a customer owes and a CREDIT lowers it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

#include "customers/ledger_service.hpp"
#include "customers/manager_pin.hpp"
#include "support/db_fixture.hpp"

namespace pelvaro::customers {
namespace {

using test::DbFixture;

class LedgerTest : public DbFixture {
 protected:
  void SetUp() override {
    DbFixture::SetUp();
    // The manager PIN lives in the process environment, so one exported in the shell or left by an
    // earlier test would otherwise decide the limit tests.
    unsetenv(kManagerPinVariable);
  }
  void TearDown() override {
    unsetenv(kManagerPinVariable);
    DbFixture::TearDown();
  }
  // Writes a ledger row past the service, so neither the amount nor the credit limit is checked.
  // The values are pasted into the SQL, so ids must not contain a single quote.
  void entry(const std::string& id, const std::string& customer, const char* type, std::int64_t amount,
             std::int64_t at = 1700000000) {
    exec("INSERT INTO customer_ledger_entries (id, customer_id, entry_type, amount, description, created_at) VALUES ('" +
         id + "', '" + customer + "', '" + type + "', " + std::to_string(amount) + ", 'el', " + std::to_string(at) + ")");
  }
  void customer(const std::string& id, std::int64_t limit, int active = 1, const std::string& name = "Test") {
    exec("INSERT INTO customers (id, name, credit_limit, is_active, created_at) VALUES ('" + id + "', '" + name + "', " +
         std::to_string(limit) + ", " + std::to_string(active) + ", 1)");
  }
  db::DbResult<CustomerLedgerEntry> sale(const std::string& id, std::int64_t amount,
                                         std::optional<std::string> pin = std::nullopt,
                                         std::optional<std::string> ref = std::nullopt) {
    return state().write([=](db::Connection& c) {
      // The lambda holds its own copy of pin, so the string_view made from it stays valid for the
      // whole call. No PIN and an empty PIN remain different: nullopt means none was offered, an
      // empty one counts as wrong once the limit is passed.
      return record_credit_sale(c, id, amount, "veresiye", ref, pin ? std::optional<std::string_view>(*pin) : std::nullopt);
    });
  }
  db::DbResult<CustomerLedgerEntry> pay(const std::string& id, std::int64_t amount,
                                        std::optional<std::string> ref = std::nullopt) {
    return state().write([=](db::Connection& c) { return record_customer_collection(c, id, amount, "tahsilat", ref); });
  }
  std::int64_t balance(const std::string& id) {
    // A failed read is recorded but does not stop the test. Since -1 is also a possible balance,
    // one kuruş in the customer's favour, only the recorded failure tells the two apart.
    auto b = pooled_customer_balance(state(), id);
    EXPECT_TRUE(b) << b.error().display();
    return b.value_or(-1);
  }
  // Rows in every table a ledger write may touch.
  std::string footprint() {
    // Joins three row counts and the account balances into one text, so a single comparison
    // notices an added row as well as a balance changed without one. In SQLite || with a NULL
    // gives NULL, so at least one account must exist.
    return query_text(
        "SELECT (SELECT COUNT(*) FROM customer_ledger_entries) || '/' || (SELECT COUNT(*) FROM outbox_events) || '/' || "
        "(SELECT COUNT(*) FROM cash_bank_transactions) || '/' || (SELECT group_concat(balance) FROM cash_bank_accounts)");
  }
};

TEST_F(LedgerTest, FreshDatabaseListsTheSeededCustomers) {
  auto list = pooled_customers(state());
  ASSERT_TRUE(list) << list.error().display();
  ASSERT_EQ(list->size(), 3u);
  // Byte order of the names: Kerem, Meryem, Zadever.
  EXPECT_EQ((*list)[0].id, "cust-003");
  EXPECT_EQ((*list)[1].id, "cust-001");
  EXPECT_EQ((*list)[2].id, "cust-002");
  for (const auto& c : *list) {
    EXPECT_EQ(c.current_balance, 0);
    EXPECT_TRUE(c.is_active);
  }
  EXPECT_EQ((*list)[0].credit_limit, 0);
  EXPECT_FALSE((*list)[0].tax_number);
  EXPECT_EQ((*list)[2].credit_limit, 500000);
}

TEST_F(LedgerTest, BalanceStatementAndOrdering) {
  entry("e1", "cust-001", "DEBIT", 15000, 100);
  entry("e2", "cust-001", "DEBIT", 5000, 200);
  entry("e3", "cust-001", "CREDIT", 12000, 300);
  // e5 goes in before e4 with the same time, so a statement that broke ties by latest insertion
  // would put e4 first and fail the check below.
  entry("e5", "cust-002", "CREDIT", 5000, 300);
  entry("e4", "cust-002", "DEBIT", 1, 300);
  // 15000 + 5000 - 12000 leaves 8000 owed, and 1 - 5000 leaves -4999, a credit in the customer's
  // favour. An id without entries reads as 0, not as an error.
  EXPECT_EQ(balance("cust-001"), 8000);
  EXPECT_EQ(balance("cust-002"), -4999);
  EXPECT_EQ(balance("nobody"), 0);

  auto st = pooled_customer_statement(state(), "cust-001", kDefaultStatementLimit);
  ASSERT_TRUE(st);
  ASSERT_EQ(st->size(), 3u);
  EXPECT_EQ((*st)[0].id, "e3");
  EXPECT_EQ((*st)[0].entry_type, "CREDIT");
  EXPECT_EQ((*st)[2].id, "e1");
  EXPECT_FALSE((*st)[0].reference_id);
  auto same_time = pooled_customer_statement(state(), "cust-002", 50);
  ASSERT_TRUE(same_time);
  ASSERT_EQ(same_time->size(), 2u);
  EXPECT_EQ((*same_time)[0].id, "e5");  // equal times: descending id
  EXPECT_TRUE(pooled_customer_statement(state(), "cust-001", 0)->empty());
  // The largest unsigned value does not fit SQLite's signed 64-bit integers; it must still return
  // all three entries, while a limit of 0 returns none.
  EXPECT_EQ(pooled_customer_statement(state(), "cust-001", UINT64_MAX)->size(), 3u);
  EXPECT_TRUE(pooled_customer_statement(state(), "nobody", 50)->empty());

  auto list = pooled_customers(state());
  ASSERT_TRUE(list);
  for (const auto& c : *list) {
    const std::int64_t expect = c.id == "cust-001" ? 8000 : c.id == "cust-002" ? -4999 : 0;
    EXPECT_EQ(c.current_balance, expect) << c.id;
  }
}

TEST_F(LedgerTest, CreateCustomer) {
  auto made = state().write([](db::Connection& c) { return insert_customer(c, NewCustomer{"Çiğdem Yıldız", {}, {}, -5}); });
  ASSERT_TRUE(made) << made.error().display();
  std::smatch m;
  // The digits in the id must equal created_at, so both have to come from the same clock reading.
  // The hex digits can tell apart customers made at the same moment.
  ASSERT_TRUE(std::regex_match(made->id, m, std::regex("cust_(\\d+)_([0-9a-f]{8})"))) << made->id;
  EXPECT_EQ(std::to_string(made->created_at), m[1].str());
  EXPECT_EQ(made->current_balance, 0);
  EXPECT_TRUE(made->is_active);
  EXPECT_EQ(made->credit_limit, -5);
  EXPECT_FALSE(made->phone);
  EXPECT_FALSE(made->tax_number);
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM customers WHERE phone IS NULL AND tax_number IS NULL AND id = '" + made->id + "'"), 1);

  // Names beginning with Ç sort after Z.
  auto list = pooled_customers(state());
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 4u);
  // In UTF-8 Ç starts with the byte 0xC3, above 0x5A for Z, so byte order puts this name last. A
  // Turkish collation would place it between C and D and break this check.
  EXPECT_EQ(list->back().id, made->id);
  EXPECT_EQ(list->back().current_balance, 0);
}

TEST_F(LedgerTest, CreditSaleWritesEntryAndEventTogether) {
  const auto before = footprint();
  auto e = sale("cust-001", 150, std::nullopt, std::string("FIS-7"));
  ASSERT_TRUE(e) << e.error().display();
  std::smatch m;
  ASSERT_TRUE(std::regex_match(e->id, m, std::regex("ledg_(\\d+)_[0-9a-f]{8}"))) << e->id;
  EXPECT_EQ(std::to_string(e->created_at), m[1].str());
  EXPECT_EQ(e->entry_type, "DEBIT");
  EXPECT_EQ(e->customer_id, "cust-001");
  EXPECT_EQ(e->reference_id, "FIS-7");
  EXPECT_NE(footprint(), before);
  EXPECT_EQ(balance("cust-001"), 150);

  const std::string where = " FROM outbox_events WHERE idempotency_key = 'LEDGER:" + e->id + "'";
  const std::string ts = std::to_string(e->created_at);
  // The payload is compared as text, with its keys in alphabetical order and no blanks, so a new
  // field or another key order changes this string.
  EXPECT_EQ(query_text("SELECT payload" + where),
            "{\"amount\":150,\"created_at\":" + ts + ",\"customer_id\":\"cust-001\",\"description\":\"veresiye\","
            "\"entry_id\":\"" + e->id + "\",\"entry_type\":\"DEBIT\",\"reference_id\":\"FIS-7\"}");
  // A NULL would turn the whole joined text into NULL, so last_error and synced_at are tested with
  // IS NULL and give the closing 11, one digit each.
  EXPECT_EQ(query_text("SELECT aggregate_type || '|' || aggregate_id || '|' || status || '|' || retry_count || '|' || "
                       "created_at || '|' || (last_error IS NULL) || (synced_at IS NULL)" + where),
            "CUSTOMER_LEDGER|cust-001|PENDING|0|" + ts + "|11");
  EXPECT_TRUE(std::regex_match(query_text("SELECT event_id" + where), std::regex("evt_" + ts + "_[0-9a-f]{8}")));

  // No reference: NULL in the row, null in the payload and the result.
  auto bare = sale("cust-001", 1);
  ASSERT_TRUE(bare);
  EXPECT_FALSE(bare->reference_id);
  EXPECT_EQ(query_int("SELECT reference_id IS NULL FROM customer_ledger_entries WHERE id = '" + bare->id + "'"), 1);
  EXPECT_NE(query_text("SELECT payload FROM outbox_events WHERE aggregate_id = 'cust-001' AND payload LIKE '%" + bare->id +
                       "%'").find("\"reference_id\":null}"),
            std::string::npos);
  EXPECT_NE(bare->id, e->id);
}

// Both sides reach the journal: the credit 120 ← 600, its payment
// 100 ← 120, so 120 reads what the card owes.
TEST_F(LedgerTest, CreditAndPaymentBothPost) {
  auto credit = sale("cust-001", 50000, std::nullopt, std::string("FIS-9"));
  ASSERT_TRUE(credit) << credit.error().display();
  EXPECT_EQ(query_text("SELECT e.doc_type || ' ' || group_concat(l.account_code || ':' || l.debit || ':' || l.credit, "
                       "' ') FROM journal_entries e JOIN journal_entry_lines l ON l.entry_id = e.id "
                       "WHERE e.reference_id = 'FIS-9' GROUP BY e.id"),
            "SATIS 120.01:50000:0 600.01:0:50000");
  ASSERT_TRUE(pay("cust-001", 30000));
  EXPECT_EQ(balance("cust-001"), 20000);
  // 50000 sold less 30000 paid leaves 20000 on 120.01, the same as the customer's balance. With
  // 30000 on 100.01 and -50000 on 600.01 the whole journal sums to 0.
  EXPECT_EQ(query_int("SELECT SUM(debit) - SUM(credit) FROM journal_entry_lines WHERE account_code = '120.01'"), 20000);
  EXPECT_EQ(query_int("SELECT SUM(debit) - SUM(credit) FROM journal_entry_lines WHERE account_code = '100.01'"), 30000);
  EXPECT_EQ(query_int("SELECT SUM(debit) - SUM(credit) FROM journal_entry_lines"), 0);
}

TEST_F(LedgerTest, CreditSaleChecksAndLimits) {
  customer("c-off", 1000000, 0);
  customer("c-neg", -150);
  customer("c-neg50", -50);
  customer("c-flat", 100000);
  entry("x1", "c-flat", "DEBIT", 99999);
  customer("c-paid", 0);
  entry("x2", "c-paid", "CREDIT", 5000);
  customer("c-huge", INT64_MAX);
  // Ten below the largest 64-bit value, so a sale of 11 passes it by one. The limit is that
  // largest value, so the overflow has to be caught before balance and limit are compared.
  entry("x3", "c-huge", "DEBIT", INT64_MAX - 10);

  // The three cases that use this text would end at a balance of 1 kuruş. Amounts are divided by
  // 100 and cut toward zero for display, so limit and balance both read 0 TL although the sale is
  // over the limit.
  const std::string over0 =
      "Doğrulama Hatası: LIMIT_EXCEEDED: Müşteri kredi limiti yetersiz! Limit: 0 TL, Oluşacak Bakiye: 0 TL. Devam etmek için "
      "yönetici PIN kodu gereklidir.";
  struct Case {
    const char* what;
    std::string customer;
    std::int64_t amount;
    std::string error;  // empty: allowed
  };
  // The messages show the order of the checks: amount, customer lookup, active flag, limit. For
  // c-flat 99999 + 150 is 100149 and reads 1001 TL, while 99999 + 1 meets the limit of 100000
  // exactly and passes. For c-neg -150 reads -1 TL, where rounding down would give -2. For c-paid
  // -5000 + 5001 is 1, over a limit of 0. The allowed sales come last because they stay in the
  // ledger and change the balances.
  const Case cases[] = {
      {"zero amount before the lookup", "nobody", 0, "Doğrulama Hatası: Veresiye tutarı 0'dan büyük olmalıdır"},
      {"negative amount", "c-off", -5, "Doğrulama Hatası: Veresiye tutarı 0'dan büyük olmalıdır"},
      {"unknown customer", "nobody", 10, "Kayıt Bulunamadı: Müşteri bulunamadı: nobody"},
      {"empty id", "", 10, "Kayıt Bulunamadı: Müşteri bulunamadı: "},
      {"inactive", "c-off", 10, "Doğrulama Hatası: Pasif müşteriye veresiye satışı yapılamaz"},
      {"limit 0, one kuruş", "cust-003", 1, over0},
      {"truncated lira", "c-flat", 150,
       "Doğrulama Hatası: LIMIT_EXCEEDED: Müşteri kredi limiti yetersiz! Limit: 1000 TL, Oluşacak Bakiye: 1001 TL. Devam etmek "
       "için yönetici PIN kodu gereklidir."},
      {"negative limit shown toward zero", "c-neg", 1,
       "Doğrulama Hatası: LIMIT_EXCEEDED: Müşteri kredi limiti yetersiz! Limit: -1 TL, Oluşacak Bakiye: 0 TL. Devam etmek için "
       "yönetici PIN kodu gereklidir."},
      {"limit -50 shows 0", "c-neg50", 1, over0},
      {"credit in favour, one over", "c-paid", 5001, over0},
      {"overflowing balance", "c-huge", 11,
       "Doğrulama Hatası: LIMIT_EXCEEDED: Bakiye hesaplama taşması (overflow) nedeniyle işlem reddedildi."},
      {"exactly the limit", "c-flat", 1, ""},
      {"credit in favour used up", "c-paid", 5000, ""},
  };
  for (const auto& c : cases) {
    const auto before = footprint();
    auto r = sale(c.customer, c.amount);
    if (c.error.empty()) {
      EXPECT_TRUE(r) << c.what << ": " << r.error().display();
    } else {
      ASSERT_FALSE(r) << c.what;
      EXPECT_EQ(r.error().display(), c.error) << c.what;
      EXPECT_EQ(footprint(), before) << c.what;
    }
  }
}

TEST_F(LedgerTest, ManagerPinOverride) {
  const std::string need_pin_prefix = "Doğrulama Hatası: LIMIT_EXCEEDED: Müşteri kredi limiti yetersiz!";
  const std::string bad_pin =
      "Doğrulama Hatası: LIMIT_EXCEEDED: Geçersiz veya yapılandırılmamış yetki PIN kodu! Limit aşımına izin verilmedi.";
  struct Case {
    const char* what;
    std::optional<std::string> env;  // none: unset
    std::optional<std::string> given;
    std::int64_t amount;
    std::string error;  // empty: allowed; a prefix when it ends in "!"
  };
  // The PIN matters only once the limit is passed: from a balance of 0, a sale of 100 meets the
  // limit of 100 and goes through despite the wrong PIN. In the other cases the customer already
  // owes 100, so selling 1 gives 101. Blanks around the PIN are ignored on both sides.
  const Case cases[] = {
      {"within the limit, wrong PIN not looked at", "4821", "0000", 100, ""},
      {"over, PIN configured, none given", "4821", std::nullopt, 1, need_pin_prefix},
      {"over, none configured, none given", std::nullopt, std::nullopt, 1, need_pin_prefix},
      {"over, variable unset", std::nullopt, "4821", 1, bad_pin},
      {"over, variable blank", "   ", "4821", 1, bad_pin},
      {"over, wrong PIN", "4821", "4822", 1, bad_pin},
      {"over, prefix of the PIN", "4821", "482", 1, bad_pin},
      {"over, empty PIN", "4821", "", 1, bad_pin},
      {"over, right PIN", "4821", "4821", 1, ""},
      {"configured with blanks", " 4821\t", "4821", 1, ""},
      {"given with blanks", "4821", "  4821 ", 1, ""},
  };
  customer("c-pin", 100);
  for (const auto& c : cases) {
    if (c.env) setenv(kManagerPinVariable, c.env->c_str(), 1); else unsetenv(kManagerPinVariable);
    exec("DELETE FROM customer_ledger_entries WHERE customer_id = 'c-pin'");
    // rfind(text, 0) == 0 tests whether the label starts with text, so the labels steer the test.
    // A new case that needs the customer already at the limit must begin with over, config or
    // given, or it starts from a balance of 0.
    if (std::string(c.what).rfind("over", 0) == 0 || std::string(c.what).rfind("config", 0) == 0 ||
        std::string(c.what).rfind("given", 0) == 0)
      entry("base", "c-pin", "DEBIT", 100);
    const auto before = footprint();
    auto r = sale("c-pin", c.amount, c.given);
    if (c.error.empty()) {
      ASSERT_TRUE(r) << c.what << ": " << r.error().display();
      EXPECT_EQ(r->entry_type, "DEBIT") << c.what;
    } else {
      ASSERT_FALSE(r) << c.what;
      EXPECT_EQ(r.error().display().substr(0, c.error.size()), c.error) << c.what;
      EXPECT_EQ(footprint(), before) << c.what;
    }
  }
}

// Runs without the fixture and its TearDown, so it clears the variable itself. Two empty strings
// must not match, or a blank PIN could be met with an empty one.
TEST(ManagerPin, ComparisonAndConfiguration) {
  EXPECT_TRUE(manager_pin_matches("1234", "1234"));
  EXPECT_TRUE(manager_pin_matches(" 1234\n", "1234"));
  EXPECT_FALSE(manager_pin_matches("1235", "1234"));
  EXPECT_FALSE(manager_pin_matches("12345", "1234"));
  EXPECT_FALSE(manager_pin_matches("", ""));
  setenv(kManagerPinVariable, "\xff\xfe", 1);  // not UTF-8
  EXPECT_FALSE(configured_manager_pin());
  // The no-break and ideographic spaces take several bytes each in UTF-8, so trimming has to work
  // on whole characters and leave the dotless ı inside intact.
  setenv(kManagerPinVariable, "\u00a0 pın \u3000", 1);  // Unicode blanks trimmed
  auto pin = configured_manager_pin();
  ASSERT_TRUE(pin);
  EXPECT_EQ(pin->view(), "pın");
  unsetenv(kManagerPinVariable);
  EXPECT_FALSE(configured_manager_pin());
}

TEST_F(LedgerTest, PaymentBooksCashAndEvent) {
  entry("d1", "cust-001", "DEBIT", 3000);
  auto p = pay("cust-001", 5000);
  ASSERT_TRUE(p) << p.error().display();
  EXPECT_EQ(p->entry_type, "CREDIT");
  EXPECT_FALSE(p->reference_id);
  EXPECT_EQ(balance("cust-001"), -2000);
  EXPECT_EQ(query_int("SELECT balance FROM cash_bank_accounts WHERE id = 'cb-01'"), 5000);
  // There is no WHERE, so the payment must be the only cash movement so far. With no reference
  // given, the cash row carries the ledger entry's id, while the entry itself and the event
  // payload keep none.
  EXPECT_EQ(query_text("SELECT account_id || '|' || trans_type || '|' || amount || '|' || balance_after || '|' || "
                       "reference_id || '|' || description || '|' || created_at FROM cash_bank_transactions"),
            "cb-01|INCOME|5000|5000|" + p->id + "|tahsilat|" + std::to_string(p->created_at));
  EXPECT_TRUE(std::regex_match(query_text("SELECT id FROM cash_bank_transactions"), std::regex(R"(cbt-\d+-[0-9a-f]{8})")));
  // The journal's side: the till's cash ← the receivables.
  EXPECT_EQ(query_text("SELECT e.doc_type || ' ' || group_concat(l.account_code || ':' || l.debit || ':' || l.credit, "
                       "' ') FROM journal_entries e JOIN journal_entry_lines l ON l.entry_id = e.id "
                       "WHERE e.reference_id = '" + p->id + "' GROUP BY e.id"),
            "TAHSILAT 100.01:5000:0 120.01:0:5000");
  EXPECT_EQ(query_text("SELECT payload FROM outbox_events WHERE idempotency_key = 'LEDGER:" + p->id + "'"),
            "{\"amount\":5000,\"created_at\":" + std::to_string(p->created_at) +
                ",\"customer_id\":\"cust-001\",\"description\":\"tahsilat\",\"entry_id\":\"" + p->id +
                "\",\"entry_type\":\"CREDIT\",\"reference_id\":null}");

  auto second = pay("cust-001", 1, std::string("MAKBUZ-1"));
  ASSERT_TRUE(second);
  EXPECT_EQ(query_text("SELECT reference_id FROM cash_bank_transactions WHERE amount = 1"), "MAKBUZ-1");
  EXPECT_EQ(query_int("SELECT balance FROM cash_bank_accounts WHERE id = 'cb-01'"), 5001);
  EXPECT_NE(second->id, p->id);
}

TEST_F(LedgerTest, PaymentRefusalsWriteNothing) {
  exec("UPDATE customers SET is_active = 0 WHERE id = 'cust-002'");
  EXPECT_TRUE(pay("cust-002", 10));  // inactive customers may still pay
  struct Case { std::string customer; std::int64_t amount; std::string error; };
  // The customer nobody with an amount of 0 gets the amount message, so the amount is checked
  // before the customer is looked up.
  const Case cases[] = {
      {"nobody", 0, "Doğrulama Hatası: Tahsilat tutarı 0'dan büyük olmalıdır"},
      {"cust-001", -1, "Doğrulama Hatası: Tahsilat tutarı 0'dan büyük olmalıdır"},
      {"nobody", 100, "Kayıt Bulunamadı: Müşteri bulunamadı: nobody"},
  };
  for (const auto& c : cases) {
    const auto before = footprint();
    auto r = pay(c.customer, c.amount);
    ASSERT_FALSE(r) << c.error;
    EXPECT_EQ(r.error().display(), c.error);
    EXPECT_EQ(footprint(), before) << c.error;
  }
}

TEST_F(LedgerTest, PaymentCashAccountChoice) {
  struct Case {
    const char* what;
    const char* setup;
    const char* booked;  // nullptr: refused, nothing written
  };
  // The account must be of type CASH: in the first case cb-01 is still the default and is passed
  // over all the same. Among CASH accounts a default wins over an older one (k2 from time 9 over
  // cb-01 from time 1); with no default the earliest created_at wins (k0 from time 1 over cb-01
  // from time 5).
  const Case cases[] = {
      {"no CASH account", "UPDATE cash_bank_accounts SET account_type = 'BANK' WHERE id = 'cb-01'", nullptr},
      {"the later one is default",
       "UPDATE cash_bank_accounts SET is_default = 0, created_at = 1; "
       "INSERT INTO cash_bank_accounts (id, account_type, code, name, is_default, created_at) VALUES ('k2', 'CASH', 'K2', 'K2', 1, 9)",
       "k2"},
      {"neither default: the older",
       "UPDATE cash_bank_accounts SET is_default = 0, created_at = 5; "
       "INSERT INTO cash_bank_accounts (id, account_type, code, name, is_default, created_at) VALUES ('k0', 'CASH', 'K0', 'K0', 0, 1)",
       "k0"},
  };
  for (const auto& c : cases) {
    // Undoes the case before: added accounts go, balances return to 0 and cb-01 is again the only
    // default and the only CASH account. The comparison id = 'cb-01' yields 1 or 0 in SQLite and
    // serves as the flag.
    exec("DELETE FROM outbox_events; DELETE FROM customer_ledger_entries; DELETE FROM cash_bank_transactions; "
         "DELETE FROM cash_bank_accounts WHERE id LIKE 'k%'; "
         "UPDATE cash_bank_accounts SET balance = 0, created_at = 1, is_default = (id = 'cb-01'), "
         "account_type = CASE id WHEN 'cb-01' THEN 'CASH' WHEN 'cb-02' THEN 'BANK' ELSE 'POS' END");
    exec(c.setup);
    if (!c.booked) {
      // The card's balance would fall with the money landing nowhere.
      const std::string before = footprint();
      // The reset leaves the journal alone and the footprint does not include it, so its entries
      // are counted here and compared after the refusal.
      const std::int64_t entries = query_int("SELECT COUNT(*) FROM journal_entries");
      auto p = pay("cust-001", 100);
      ASSERT_FALSE(p) << c.what;
      EXPECT_EQ(p.error().display(),
                "Doğrulama Hatası: Nakit tahsilatının gireceği nakit kasa hesabı bulunamadı; tahsilat kaydedilmedi.");
      EXPECT_EQ(footprint(), before) << c.what;
      EXPECT_EQ(query_int("SELECT COUNT(*) FROM journal_entries"), entries) << c.what;
      continue;
    }
    auto p = pay("cust-001", 100);
    ASSERT_TRUE(p) << c.what << ": " << p.error().display();
    EXPECT_EQ(query_int("SELECT COUNT(*) FROM outbox_events"), 1) << c.what;
    EXPECT_EQ(balance("cust-001"), -100) << c.what;
    EXPECT_EQ(query_text("SELECT account_id FROM cash_bank_transactions"), c.booked) << c.what;
    EXPECT_EQ(query_int(std::string("SELECT balance FROM cash_bank_accounts WHERE id = '") + c.booked + "'"), 100) << c.what;
    EXPECT_EQ(query_int("SELECT balance_after FROM cash_bank_transactions"), 100) << c.what;
  }

  // A balance that would pass the largest amount is refused whole: the till
  // never records money it did not add.
  exec("DELETE FROM outbox_events; DELETE FROM customer_ledger_entries; DELETE FROM cash_bank_transactions; "
       "DELETE FROM cash_bank_accounts WHERE id LIKE 'k%'; "
       "UPDATE cash_bank_accounts SET balance = 9223372036854775800, is_default = 1 WHERE id = 'cb-01'");
  // The till is 7 below the largest 64-bit value, 9223372036854775807, so its new balance could
  // not be stored. The ledger entry and its event must not remain either.
  auto over = pay("cust-001", 100);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().display(), "Doğrulama Hatası: Kasa/banka bakiye taşması");
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM customer_ledger_entries") + query_int("SELECT COUNT(*) FROM outbox_events") +
                query_int("SELECT COUNT(*) FROM cash_bank_transactions"),
            0);
  EXPECT_EQ(query_int("SELECT balance FROM cash_bank_accounts WHERE id = 'cb-01'"), 9223372036854775800);
}

}  // namespace
}  // namespace pelvaro::customers
