// The six accounting listings through the dispatcher, on a real database.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/core_fixture.hpp"

namespace pelvaro {
namespace {

using json = nlohmann::ordered_json;  // keeps the key order of the answer

// list() calls a listing that is expected to succeed and parses its answer; ids() reduces the rows
// to their ids in the order received, so comparing them checks filtering and sorting at once.
class AccountingListingsTest : public test::CoreFixture {
 protected:
  json list(std::string_view name, const std::string& args = "{}") {
    auto r = call(name, args);
    // EXPECT is used because ASSERT macros cannot stand in a function that returns a value. After
    // a failed call the null json returned below keeps the test running without parsing an error.
    EXPECT_TRUE(r) << name << " " << args << ": " << (r ? "" : r.error());
    return r ? json::parse(*r) : json();
  }
  static std::vector<std::string> ids(const json& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r["id"].get<std::string>());
    return out;
  }
};

// An empty listing must be [] and not null, which json::array() tells apart. A statement for an
// account without postings is likewise an empty list, not an error. The seeded categories come in
// id order.
TEST_F(AccountingListingsTest, EmptyShopAnswersEmptyListsAndTheSeeds) {
  EXPECT_EQ(list("erp_list_accounts"), json::array());
  EXPECT_EQ(list("erp_get_account_statement", R"({"accountId":"acc-retail-generic"})"), json::array());
  EXPECT_EQ(list("erp_list_expenses"), json::array());
  EXPECT_EQ(list("erp_list_cheques"), json::array());
  EXPECT_EQ(ids(list("erp_list_expense_categories")),
            (std::vector<std::string>{"exp-diger", "exp-elektrik", "exp-kargo", "exp-kira", "exp-muhasebe",
                                      "exp-personel"}));
  const json cash = list("erp_list_cash_bank_accounts");
  EXPECT_EQ(ids(cash), (std::vector<std::string>{"cb-02", "cb-01", "cb-03"}));  // BNK-01, KASA-01, POS-01
  // Comparing the dumped text also fixes the key order and the JSON types, for instance is_default
  // as true instead of 1.
  EXPECT_EQ(cash[1].dump(), R"({"id":"cb-01","account_type":"CASH","code":"KASA-01","name":"Merkez Nakit Kasa",)"
                            R"("currency":"TRY","balance":0,"is_default":true})");
}

TEST_F(AccountingListingsTest, AccountListFiltersAreFixedAndNamesSortByBytes) {
  // The is_active values 0 and 2 check that just 1 counts as active: s-2 is left out of the
  // default listing exactly like c-s.
  exec(R"sql(
    INSERT INTO accounts (id, account_type, code, name, phone, credit_limit, current_balance, is_active, created_at) VALUES
      ('c-a', 'CUSTOMER', 'C1', 'ahmet', NULL, 0, 0, 1, 10),
      ('c-z', 'CUSTOMER', 'C2', 'Zeynep', '555', 100, 250, 1, 11),
      ('c-s', 'CUSTOMER', 'C3', 'Şule', NULL, 0, 0, 0, 12),
      ('s-c', 'SUPPLIER', 'S1', 'Çınar Tekstil', NULL, 0, -700, 1, 13),
      ('s-2', 'SUPPLIER', 'S2', 'Beta', NULL, 0, 0, 2, 14);
  )sql");
  struct Case {
    std::string args;
    std::vector<std::string> ids;
  };
  // Only the exact texts CUSTOMER and SUPPLIER filter. Other strings, such as lower case, a
  // leading space or the quoted SQL fragment, are ignored and give the unfiltered list. The order
  // follows UTF-8 bytes: Beta, Zeynep, ahmet, Çınar, Şule, since capitals precede small ASCII
  // letters and those precede the multi-byte Ç and Ş.
  const std::vector<Case> cases = {
      {"{}", {"c-z", "c-a", "s-c"}},
      {R"({"includeInactive":false,"accountType":null})", {"c-z", "c-a", "s-c"}},
      {R"({"includeInactive":true})", {"s-2", "c-z", "c-a", "s-c", "c-s"}},
      {R"({"accountType":"SUPPLIER"})", {"s-c"}},
      {R"({"accountType":"SUPPLIER","includeInactive":true})", {"s-2", "s-c"}},
      {R"({"accountType":"CUSTOMER"})", {"c-z", "c-a"}},
      {R"({"accountType":"supplier"})", {"c-z", "c-a", "s-c"}},
      {R"({"accountType":" SUPPLIER"})", {"c-z", "c-a", "s-c"}},
      {R"({"accountType":""})", {"c-z", "c-a", "s-c"}},
      {R"({"accountType":"SUPPLIER' OR '1'='1"})", {"c-z", "c-a", "s-c"}},
      {R"({"accountType":"SUPPLIER' OR '1'='1","includeInactive":true})", {"s-2", "c-z", "c-a", "s-c", "c-s"}},
  };
  for (const auto& c : cases) EXPECT_EQ(ids(list("erp_list_accounts", c.args)), c.ids) << c.args;

  const json all = list("erp_list_accounts", R"({"includeInactive":true})");
  EXPECT_EQ(all[0]["is_active"], false);  // stored 2
  EXPECT_EQ(all[1].dump(), R"({"id":"c-z","account_type":"CUSTOMER","code":"C2","name":"Zeynep","tax_office":null,)"
                           R"("tax_number":null,"phone":"555","email":null,"address":null,"credit_limit":100,)"
                           R"("current_balance":250,"is_active":true,"created_at":11,"updated_at":null})");
  // The last change is listed beside the creation.
  exec("UPDATE accounts SET updated_at = 99 WHERE id = 'c-z'");
  // Index 0 is c-z because the capital Z of Zeynep sorts before the small a of ahmet.
  EXPECT_EQ(list("erp_list_accounts", R"({"accountType":"CUSTOMER"})")[0]["updated_at"], 99);

  // A value of the wrong JSON type is an argument error, in contrast to an unknown accountType
  // string, which is tolerated above.
  for (const char* bad : {R"({"includeInactive":"true"})", R"({"accountType":5})"}) {
    EXPECT_TRUE(fails("erp_list_accounts", bad).starts_with("Geçersiz argüman: `")) << bad;
  }
}

TEST_F(AccountingListingsTest, StatementComesByDateThenCreationAndIdIsNotTrimmed) {
  // The rows go in backwards so that insertion order cannot pass for sorting. t1 and t2 share the
  // date 200, and their created_at values 201 and 202 decide between them.
  exec(R"sql(
    INSERT INTO accounts (id, account_type, code, name, current_balance, created_at) VALUES ('a', 'CUSTOMER', 'A', 'A', 0, 0);
    INSERT INTO account_transactions (id, account_id, date, doc_type, debit, credit, balance_after, description,
                                      reference_id, created_at) VALUES
      ('t3', 'a', 300, 'TAHSİLAT', 0, 50, 150, NULL, 't3', 301),
      ('t2', 'a', 200, 'ÖDEME', 100, 0, 200, 'ikinci', NULL, 202),
      ('t1', 'a', 200, 'DEVİR', 100, 0, 100, 'Açılış Devir Bakiyesi', 'a', 201);
  )sql");
  const json rows = list("erp_get_account_statement", R"({"accountId":"a"})");
  EXPECT_EQ(ids(rows), (std::vector<std::string>{"t1", "t2", "t3"}));
  // created_at orders the statement but is not part of the answer, and missing texts come out as
  // null.
  EXPECT_EQ(rows[2].dump(), R"({"id":"t3","account_id":"a","date":300,"doc_type":"TAHSİLAT","debit":0,"credit":50,)"
                            R"("balance_after":150,"description":null,"reference_id":"t3"})");
  // The id is matched as given: "a " with a trailing space finds nothing and yields an empty list.
  // The expense listing's accountId, by contrast, is trimmed.
  EXPECT_EQ(list("erp_get_account_statement", R"({"accountId":"a "})"), json::array());
  // A missing accountId and an explicit null are refused alike, and the message names the
  // argument.
  EXPECT_TRUE(fails("erp_get_account_statement", "{}").starts_with("Geçersiz argüman: `accountId`"));
  EXPECT_TRUE(fails("erp_get_account_statement", R"({"accountId":null})").starts_with("Geçersiz argüman: `accountId`"));
}

// There are 5004 expenses in total, enough to show the upper limit. The bulk dates end at 5001 *
// 86400 = 432086400, so the two rows dated 900000000 are the newest and e-old, dated 100, is the
// oldest.
TEST_F(AccountingListingsTest, ExpenseLimitsFilterAndFallbackNames) {
  // 5001 expenses on cb-02, one day apart, plus three on cb-01.
  exec(R"sql(
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5001)
    INSERT INTO expenses (id, category_id, cash_bank_account_id, amount, expense_date, created_at)
      SELECT 'bulk-' || i, 'exp-kira', 'cb-02', i, i * 86400, i FROM n;
    INSERT INTO expenses (id, category_id, cash_bank_account_id, amount, expense_date, receipt_no, description,
                          created_at) VALUES
      ('e-old', 'exp-kargo', 'cb-01', 10, 100, 'F-1', NULL, 100),
      ('e-new', 'exp-kargo', 'cb-01', 20, 900000000, NULL, 'son', 5),
      ('e-later', 'exp-kargo', 'cb-01', 30, 900000000, NULL, NULL, 6);
  )sql");
  struct Case {
    std::string args;
    std::size_t count;
  };
  // The limit defaults to 200 when absent or null and is otherwise clamped to 1..5000: 0 and -5
  // give one row, 100000 gives 5000. An accountId of blanks alone means no filter, while a known
  // account without expenses gives an empty list.
  const std::vector<Case> cases = {
      {"{}", 200},
      {R"({"limit":null})", 200},
      {R"({"limit":0})", 1},
      {R"({"limit":-5})", 1},
      {R"({"limit":7})", 7},
      {R"({"limit":100000})", 5000},
      {R"({"accountId":"   ","limit":3})", 3},
      {R"({"accountId":" cb-01 "})", 3},
      {R"({"accountId":"cb-03"})", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(list("erp_list_expenses", c.args).size(), c.count) << c.args;

  const json mine = list("erp_list_expenses", R"({"accountId":"\tcb-01\u00a0"})");
  EXPECT_EQ(ids(mine), (std::vector<std::string>{"e-later", "e-new", "e-old"}));
  EXPECT_EQ(mine[2].dump(), R"({"id":"e-old","category_id":"exp-kargo","category_name":"Kargo & Lojistik",)"
                            R"("cash_bank_account_id":"cb-01","account_name":"Merkez Nakit Kasa","amount":10,)"
                            R"("expense_date":100,"receipt_no":"F-1","description":null})");
  // Sorting happens before the limit is applied: the two rows are the newest of all accounts, not
  // the first two stored.
  EXPECT_EQ(ids(list("erp_list_expenses", R"({"limit":2})")), (std::vector<std::string>{"e-later", "e-new"}));

  // Limits are not converted: a fraction or a numeric string is an error, whereas an integer out
  // of range is merely clamped.
  for (const char* bad : {R"({"limit":2.5})", R"({"limit":"5"})", R"({"accountId":1})"}) {
    EXPECT_TRUE(fails("erp_list_expenses", bad).starts_with("Geçersiz argüman: `")) << bad;
  }

  // Rows whose category or account is gone still list, under fallback names.
  exec("PRAGMA foreign_keys = OFF; DELETE FROM expense_categories WHERE id = 'exp-kargo';"
       "UPDATE expenses SET cash_bank_account_id = 'cb-gone' WHERE id = 'e-new';");
  // Foreign keys were switched off so that the references could be broken. Row 0 is e-later, which
  // lost only its category; row 1 is e-new, whose account id now points nowhere. The two fallbacks
  // are therefore independent, and the joins must not drop either row.
  const json orphans = list("erp_list_expenses", R"({"limit":2})");
  EXPECT_EQ(orphans[0]["category_name"], "Genel Gider");
  EXPECT_EQ(orphans[0]["account_name"], "Merkez Nakit Kasa");
  EXPECT_EQ(orphans[1]["account_name"], "Kasa");
}

TEST_F(AccountingListingsTest, CategoriesByIdAndChequesByDueDate) {
  // The new category's name would sort first and its id sorts last, which tells ordering by id
  // from ordering by name. The cheques share one created_at and are inserted out of order, so only
  // due_date can produce the expected sequence.
  exec(R"sql(
    INSERT INTO expense_categories (id, name, code) VALUES ('zz-last', 'AAA İlk Ad', NULL);
    INSERT INTO accounts (id, account_type, code, name, current_balance, created_at) VALUES
      ('cust', 'CUSTOMER', 'C', 'Müşteri', 0, 0);
    INSERT INTO cheques_promissory (id, doc_direction, doc_type, portfolio_no, due_date, amount, bank_name,
                                    branch_name, drawer, account_id, status, created_at) VALUES
      ('chk-3', 'OUTGOING', 'PROMISSORY', 'P-3', 3000, 300, 'Banka', NULL, NULL, NULL, 'CANCELLED', 1),
      ('chk-1', 'INCOMING', 'CHEQUE', 'P-1', 1000, 100, 'Ziraat', 'Merkez', 'Ali', 'cust', 'PORTFOLIO', 1),
      ('chk-2', 'INCOMING', 'CHEQUE', 'P-2', 2000, 200, 'Halk', NULL, NULL, 'cust', 'COLLECTED', 1);
  )sql");
  const json cats = list("erp_list_expense_categories");
  // Six seeded categories plus the new one. ASSERT is needed because back() and index 0 below rely
  // on rows being there.
  ASSERT_EQ(cats.size(), 7u);
  EXPECT_EQ(cats.back().dump(), R"({"id":"zz-last","name":"AAA İlk Ad","code":null})");
  EXPECT_EQ(cats[0].dump(), R"({"id":"exp-diger","name":"Diğer Genel Masraflar","code":"G-06"})");

  json cheques = list("erp_list_cheques");
  // The cancelled cheque is listed as well, so no status is filtered out.
  EXPECT_EQ(ids(cheques), (std::vector<std::string>{"chk-1", "chk-2", "chk-3"}));
  EXPECT_EQ(cheques[0].dump(), R"({"id":"chk-1","doc_direction":"INCOMING","doc_type":"CHEQUE","portfolio_no":"P-1",)"
                               R"("due_date":1000,"amount":100,"bank_name":"Ziraat","branch_name":"Merkez",)"
                               R"("drawer":"Ali","account_id":"cust","account_name":"Müşteri","status":"PORTFOLIO"})");
  // A cheque may have no account at all; then both the id and the name are null.
  EXPECT_TRUE(cheques[2]["account_id"].is_null());
  EXPECT_TRUE(cheques[2]["account_name"].is_null());

  // A cheque whose account row is gone keeps its id but has no name.
  exec("PRAGMA foreign_keys = OFF; DELETE FROM accounts WHERE id = 'cust';");
  cheques = list("erp_list_cheques");
  EXPECT_EQ(cheques[0]["account_id"], "cust");
  EXPECT_TRUE(cheques[0]["account_name"].is_null());
}

// A value of an unexpected storage type makes the listing fail as a whole instead of skipping the
// row or converting the value. The account 'a' is perfectly readable, yet the bad row 'b' beside
// it costs the entire answer.
TEST_F(AccountingListingsTest, AnUnreadableRowFailsTheWholeListing) {
  exec(R"sql(
    INSERT INTO accounts (id, account_type, code, name, current_balance, created_at) VALUES ('a', 'CUSTOMER', 'A', 'A', 0, 0);
  )sql");
  struct Case {
    const char* setup;
    const char* command;
    const char* args;
    const char* error;
  };
  // SQLite column affinity lets these values in: 1.5 cannot become an integer without loss, 'yok'
  // and 'dün' are not numbers, and blobs are never converted. The index in each message is the
  // zero-based position in the listing's columns, for example id 0, account_id 1, date 2, doc_type
  // 3, debit 4. Changing the column order of a listing changes these texts.
  const Case cases[] = {
      {"INSERT INTO accounts (id, account_type, code, name, credit_limit, current_balance, created_at) VALUES "
       "('b', 'CUSTOMER', 'B', 'B', 1.5, 0, 0)",
       "erp_list_accounts", "{}", "Invalid column type Real at index: 9, name: credit_limit"},
      {"INSERT INTO account_transactions (id, account_id, date, doc_type, debit, credit, balance_after, created_at) "
       "VALUES ('t', 'a', 1, 'X', 'yok', 0, 0, 1)",
       "erp_get_account_statement", R"({"accountId":"a"})", "Invalid column type Text at index: 4, name: debit"},
      {"UPDATE cash_bank_accounts SET name = x'4b' WHERE id = 'cb-03'", "erp_list_cash_bank_accounts", "{}",
       "Invalid column type Blob at index: 3, name: name"},
      {"INSERT INTO expenses (id, category_id, cash_bank_account_id, amount, expense_date, created_at) VALUES "
       "('e', 'exp-kira', 'cb-01', 5, 'dün', 1)",
       "erp_list_expenses", "{}", "Invalid column type Text at index: 6, name: expense_date"},
      {"UPDATE expense_categories SET code = x'37' WHERE id = 'exp-kira'", "erp_list_expense_categories", "{}",
       "Invalid column type Blob at index: 2, name: code"},
      {"INSERT INTO cheques_promissory (id, doc_direction, doc_type, portfolio_no, due_date, amount, bank_name, "
       "status, created_at) VALUES ('k', 'INCOMING', 'CHEQUE', 'P', 1, 5, x'42', 'PORTFOLIO', 1)",
       "erp_list_cheques", "{}", "Invalid column type Blob at index: 6, name: bank_name"},
  };
  for (const auto& c : cases) {
    // The damage is not undone between cases. That works because each case spoils a table whose
    // listing no other case calls.
    exec(c.setup);
    EXPECT_EQ(fails(c.command, c.args), std::string("SQLite Veritabanı Hatası: ") + c.error) << c.command;
  }
}

}  // namespace
}  // namespace pelvaro
