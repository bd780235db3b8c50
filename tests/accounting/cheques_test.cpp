// Cheques and promissory notes: recording and status changes with their
// cash postings.
#include <gtest/gtest.h>

#include <regex>

#include "support/core_fixture.hpp"

namespace pelvaro {
namespace {

// Adds a customer and shorthand for recording cheques, changing their status and reading back what
// was stored. The helpers paste their arguments straight into JSON or SQL, so callers pass text
// that is already valid there.
class ChequesTest : public test::CoreFixture {
 protected:
  // The base SetUp must run first, because the insert needs the database it prepares. The customer
  // starts at zero, so later balances come from the test's own steps.
  void SetUp() override {
    CoreFixture::SetUp();
    exec("INSERT INTO accounts (id, account_type, code, name, current_balance, created_at) VALUES "
         "('cust', 'CUSTOMER', 'C', 'Müşteri', 0, 0)");
  }
  // `fields` has to end with the brace that closes the payload; the one added here closes the
  // arguments. The due date, amount and bank name are already filled in, so callers give just what
  // their case is about.
  core::Outcome create(const std::string& fields, std::int64_t amount = 50000) {
    return call("erp_create_cheque", R"({"payload":{"due_date":1800000000,"amount":)" + std::to_string(amount) +
                                         R"(,"bank_name":"Ziraat",)" + fields + "}");
  }
  // The answer is the new id as a JSON string, and substr drops its two quotes. A failure is
  // reported but does not stop the test; the caller then goes on with an empty id.
  std::string created(const std::string& fields, std::int64_t amount = 50000) {
    auto r = create(fields, amount);
    EXPECT_TRUE(r) << (r ? "" : r.error());
    return r ? r->substr(1, r->size() - 2) : std::string();
  }
  // `extra` is raw JSON placed after the status, so it must start with a comma or be empty.
  core::Outcome set_status(const std::string& id, const std::string& status, const std::string& extra = "") {
    return call("erp_update_cheque_status", R"({"id":")" + id + R"(","newStatus":")" + status + "\"" + extra + "}");
  }
  // `columns` may be any SQL expression that yields one text, such as several columns joined with
  // ||.
  std::string cheque(const std::string& id, const std::string& columns) {
    return query_text("SELECT " + columns + " FROM cheques_promissory WHERE id = '" + id + "'");
  }
  std::int64_t balance(const std::string& id) {
    return query_int("SELECT balance FROM cash_bank_accounts WHERE id = '" + id + "'");
  }
  std::int64_t movements() { return query_int("SELECT count(*) FROM cash_bank_transactions"); }
};

TEST_F(ChequesTest, RecordingNormalisesKindsAndStoresThePortfolio) {
  struct Case {
    const char* direction;
    const char* type;
    const char* stored;
  };
  // Kinds are trimmed and matched without regard to case, and what is not recognised falls back
  // instead of being refused: "outgoin" is stored as INCOMING and "senet" as CHEQUE.
  const Case cases[] = {
      {"  outgoing ", "promissory", "OUTGOING|PROMISSORY"},
      {"INCOMING", "CHEQUE", "INCOMING|CHEQUE"},
      {"outgoin", "", "INCOMING|CHEQUE"},
      {"", "senet", "INCOMING|CHEQUE"},
  };
  int n = 0;
  for (const auto& c : cases) {
    // The portfolio number is sent with spaces around it and the account id as blanks alone; the
    // first must be stored trimmed and the second as NULL.
    const std::string id = created(std::string(R"("doc_direction":")") + c.direction + R"(","doc_type":")" + c.type +
                                   R"(","portfolio_no":"  P-)" + std::to_string(++n) + R"( ","account_id":"  "})");
    EXPECT_TRUE(std::regex_match(id, std::regex(R"(chk-\d+-[0-9a-f]{8})"))) << id;
    EXPECT_EQ(cheque(id, "doc_direction || '|' || doc_type"), c.stored) << c.direction << "/" << c.type;
    EXPECT_EQ(cheque(id, "portfolio_no || '|' || status || '|' || COALESCE(account_id, 'NULL') || '|' || "
                         "COALESCE(branch_name, 'NULL') || '|' || COALESCE(account_number, 'NULL')"),
              "P-" + std::to_string(n) + "|PORTFOLIO|NULL|NULL|NULL");
  }
  // The branch name keeps its spaces while the account id loses them, which it must in order to
  // match the customer's row.
  const std::string full = created(R"("doc_direction":"INCOMING","doc_type":"CHEQUE","portfolio_no":"P-9",)"
                                   R"("branch_name":" Merkez ","drawer":"Ali","account_id":" cust "})");
  EXPECT_EQ(cheque(full, "branch_name || '|' || drawer || '|' || account_id || '|' || due_date || '|' || amount"),
            " Merkez |Ali|cust|1800000000|50000");
  // Taking a document, even one for a customer, moves no cash; that waits until it is settled.
  EXPECT_EQ(movements(), 0);
}

TEST_F(ChequesTest, RecordingRefusals) {
  // Takes the number P-1, so that " P-1 " below clashes with it once trimmed.
  created(R"("doc_direction":"INCOMING","doc_type":"CHEQUE","portfolio_no":"P-1"})");
  struct Case {
    std::string fields;
    std::int64_t amount;
    std::string message;
  };
  const std::vector<Case> cases = {
      {R"("doc_direction":"INCOMING","doc_type":"CHEQUE","portfolio_no":"P-2")", 0,
       "Çek tutarı sıfırdan büyük olmalıdır"},
      {R"("doc_direction":"INCOMING","doc_type":"CHEQUE","portfolio_no":" P-1 ")", 100,
       "Doğrulama Hatası: Bu portföy numarası başka bir çek/senette kayıtlı: P-1"},
      {R"("doc_direction":"INCOMING","doc_type":"CHEQUE","portfolio_no":"P-3","account_id":"yok")", 100,
       "Kayıt Bulunamadı: Cari hesap bulunamadı: yok"},
  };
  for (const auto& c : cases) {
    // The cases leave out the payload's closing brace, so it is added here.
    auto r = create(c.fields + "}", c.amount);
    ASSERT_FALSE(r) << c.fields;
    EXPECT_EQ(r.error(), c.message);
  }
  // Just the first document remains; none of the refusals left a row.
  EXPECT_EQ(query_int("SELECT count(*) FROM cheques_promissory"), 1);
  // A payload without its required fields is refused while the arguments are read. Only the start
  // of the message is compared, so the wording of the detail may change.
  EXPECT_TRUE(fails("erp_create_cheque", R"({"payload":{"doc_direction":"INCOMING"}})").starts_with("Geçersiz argüman: `payload`"));
}

// COLLECTED and PAID count as settled, the other statuses here as open. Cash moves when a change
// crosses from one side to the other, and not when it stays on the same side.
TEST_F(ChequesTest, StatusChangesPostAcrossTheSettledLine) {
  const std::string in = created(R"("doc_direction":"INCOMING","doc_type":"CHEQUE","portfolio_no":"IN-1"})");
  const std::string out =
      created(R"("doc_direction":"OUTGOING","doc_type":"PROMISSORY","portfolio_no":"OUT-1"})", 20000);
  struct Case {
    std::string id;
    std::string status;  // as sent
    std::string extra;
    std::string stored;
    const char* account;  // where money moves; nullptr: no movement
    std::int64_t balance_after;
    const char* trans_type;
    const char* text;
  };
  // The cases are one chain, each starting from the status the previous one left, so they cannot
  // be reordered. The incoming cheque brings 50000 into cb-02 and BOUNCED takes it out again. PAID
  // without an account then uses the default cb-01, PAID to COLLECTED moves nothing, and ENDORSED
  // empties cb-01. An unknown account such as "yok" is not refused where no money moves.
  const std::vector<Case> cases = {
      {in, "COLLECTED", R"(,"cashBankAccountId":" cb-02 ")", "COLLECTED", "cb-02", 50000, "INCOME",
       "Çek/Senet Tahsilat Girişi"},
      // The reversal leaves the account the money came into, whatever is asked now.
      {in, "BOUNCED", R"(,"cashBankAccountId":"cb-01")", "BOUNCED", "cb-02", 0, "EXPENSE", "Çek/Senet Tahsilat İptali"},
      {in, "bounced", R"(,"cashBankAccountId":"yok")", "BOUNCED", nullptr, 0, "", ""},
      {in, "  paid ", "", "PAID", "cb-01", 50000, "INCOME", "Çek/Senet Tahsilat Girişi"},
      {in, "COLLECTED", R"(,"cashBankAccountId":"yok")", "COLLECTED", nullptr, 0, "", ""},
      {in, "ENDORSED", R"(,"cashBankAccountId":null)", "ENDORSED", "cb-01", 0, "EXPENSE", "Çek/Senet Tahsilat İptali"},
      {in, "PORTFOLIO", R"(,"cashBankAccountId":"yok")", "PORTFOLIO", nullptr, 0, "", ""},
      {out, "PAID", R"(,"cashBankAccountId":"cb-03")", "PAID", "cb-03", -20000, "EXPENSE", "Çek/Senet Ödeme Çıkışı"},
      {out, "CANCELLED", R"(,"cashBankAccountId":"cb-03")", "CANCELLED", "cb-03", 0, "INCOME",
       "Çek/Senet Ödeme İptali"},
  };
  for (const auto& c : cases) {
    const auto before = movements();
    auto r = set_status(c.id, c.status, c.extra);
    ASSERT_TRUE(r) << c.status << ": " << r.error();
    EXPECT_EQ(*r, "\"" + c.id + "\"");
    EXPECT_EQ(cheque(c.id, "status"), c.stored);
    // Exactly one movement for a crossing and none otherwise; the count would also catch a posting
    // to an unexpected account.
    EXPECT_EQ(movements(), before + (c.account ? 1 : 0)) << c.status << c.extra;
    if (!c.account) continue;
    EXPECT_EQ(balance(c.account), c.balance_after) << c.status;
    // The newest row by rowid is the movement just written. The last term compares the id with
    // 'cbt-', the row's own created_at and the id's final nine characters, a hyphen and eight hex
    // digits; it reads 1 when the id carries the same time as the row.
    const std::string last = query_text(
        "SELECT id || '|' || account_id || '|' || trans_type || '|' || amount || '|' || balance_after || '|' || "
        "reference_id || '|' || description || '|' || (id = 'cbt-' || created_at || substr(id, -9)) "
        "FROM cash_bank_transactions ORDER BY rowid DESC LIMIT 1");
    const std::string amount = c.id == in ? "50000" : "20000";
    // The pipes are escaped because a bare | means "or" in a regex, and the closing 1 is the
    // result of the id comparison.
    EXPECT_TRUE(std::regex_match(last, std::regex("cbt-\\d+-[0-9a-f]{8}\\|" + std::string(c.account) + "\\|" +
                                                  c.trans_type + "\\|" + amount + "\\|" +
                                                  std::to_string(c.balance_after) + "\\|" + c.id + "\\|" + c.text +
                                                  "\\|1")))
        << last;
  }
}

// A document for an account stands on its statement and in the journal:
// the customer's debt falls when the cheque is taken, its collection moves
// the bank, a bounce gives the debt back; a note given lowers the
// supplier's claim and its payment takes the money out.
TEST_F(ChequesTest, DocumentsReachTheCurrentAccountAndTheJournal) {
  // A positive balance is what the customer owes and a negative one what is owed to the supplier.
  // Both are set to the amount of the document that follows, so each should come to exactly zero.
  exec("UPDATE accounts SET current_balance = 50000 WHERE id = 'cust';"
       "INSERT INTO accounts (id, account_type, code, name, current_balance, created_at) VALUES "
       "('supp', 'SUPPLIER', 'S', 'Tedarikçi', -40000, 0)");
  const auto account = [this](const char* id) {
    return query_int(std::string("SELECT current_balance FROM accounts WHERE id = '") + id + "'");
  };
  // Writes a document's journal as one text: the kind and its code:debit:credit lines for each
  // entry, with entries in the order they were stored and " / " between them.
  const auto entries = [this](const std::string& id) {
    return query_text("SELECT group_concat(e, ' / ') FROM (SELECT e.doc_type || ' ' || group_concat(l.account_code || "
                      "':' || l.debit || ':' || l.credit, ' ') AS e FROM journal_entries e JOIN journal_entry_lines l "
                      "ON l.entry_id = e.id WHERE e.reference_id = '" + id + "' GROUP BY e.id ORDER BY e.rowid)");
  };
  const std::string in = created(R"("doc_direction":"INCOMING","doc_type":"CHEQUE","portfolio_no":"C-1","account_id":"cust"})");
  EXPECT_EQ(account("cust"), 0);
  // Taking the cheque credits the customer with 50000, which brings the 50000 owed down to a
  // balance_after of 0.
  EXPECT_EQ(query_text("SELECT doc_type || '|' || debit || '|' || credit || '|' || balance_after || '|' || description "
                       "FROM account_transactions WHERE reference_id = '" + in + "'"),
            "ÇEK/SENET|0|50000|0|Çek/Senet Girişi: C-1");
  ASSERT_TRUE(set_status(in, "COLLECTED", R"(,"cashBankAccountId":"cb-02")"));
  EXPECT_EQ(balance("cb-02"), 50000);
  // Collecting leaves the customer alone, since the debt already fell when the cheque was taken; a
  // second posting here would count it twice.
  EXPECT_EQ(account("cust"), 0);
  ASSERT_TRUE(set_status(in, "BOUNCED"));
  EXPECT_EQ(balance("cb-02"), 0);
  EXPECT_EQ(account("cust"), 50000);
  // Four entries for three steps, because a bounce after collection undoes both earlier ones:
  // first the bank goes back to 101.01, then 101.01 goes back to the customer's 120.01.
  EXPECT_EQ(entries(in),
            "TAHSILAT 101.01:50000:0 120.01:0:50000 / TAHSILAT 102.01:50000:0 101.01:0:50000 / "
            "MAHSUP 101.01:50000:0 102.01:0:50000 / MAHSUP 120.01:50000:0 101.01:0:50000");

  const std::string out = created(R"("doc_direction":"OUTGOING","doc_type":"PROMISSORY","portfolio_no":"S-1",)"
                                  R"("account_id":"supp"})",
                                  40000);
  // The note debits the supplier with 40000, so -40000 becomes 0 before any cash has left.
  EXPECT_EQ(account("supp"), 0);
  ASSERT_TRUE(set_status(out, "PAID", R"(,"cashBankAccountId":"cb-02")"));
  EXPECT_EQ(balance("cb-02"), -40000);
  // Giving the note moves the claim from 320.01 to 103.01, and paying it clears 103.01 against the
  // bank.
  EXPECT_EQ(entries(out), "TEDIYE 320.01:40000:0 103.01:0:40000 / TEDIYE 103.01:40000:0 102.01:0:40000");

  // A document without an account stands in 101 against the clearing
  // account: its collection never takes 101 below zero.
  const std::string loose = created(R"("doc_direction":"INCOMING","doc_type":"CHEQUE","portfolio_no":"C-2"})", 400000);
  // With no account there is no statement to post to, yet the journal below must still hold both
  // entries.
  EXPECT_EQ(query_int("SELECT count(*) FROM account_transactions WHERE reference_id = '" + loose + "'"), 0);
  ASSERT_TRUE(set_status(loose, "COLLECTED", R"(,"cashBankAccountId":"cb-02")"));
  EXPECT_EQ(entries(loose), "TAHSILAT 101.01:400000:0 399.01:0:400000 / TAHSILAT 102.01:400000:0 101.01:0:400000");
  // Summed over both incoming documents: what came into 101.01 has left it again.
  EXPECT_EQ(query_int("SELECT SUM(debit) - SUM(credit) FROM journal_entry_lines WHERE account_code = '101.01'"), 0);
}

// An endorsement passes the cheque on: 320 ← 101 on the supplier it goes to
// (its claim falls), or the clearing account without one; leaving the
// endorsement takes it back on the same account.
TEST_F(ChequesTest, EndorsementLowersTheSuppliersClaim) {
  exec("INSERT INTO accounts (id, account_type, code, name, current_balance, created_at) VALUES "
       "('supp', 'SUPPLIER', 'S', 'Tedarikçi', -80000, 0)");
  const auto account = [this](const char* id) {
    return query_int(std::string("SELECT current_balance FROM accounts WHERE id = '") + id + "'");
  };
  // The net debit of one journal account. COALESCE gives 0 while the account has no lines yet, as
  // for 399.01 in the first case.
  const auto journal = [this](const char* code) {
    return query_int(std::string("SELECT COALESCE(SUM(debit) - SUM(credit), 0) FROM journal_entry_lines WHERE "
                                 "account_code = '") + code + "'");
  };
  const std::string chq = created(R"("doc_direction":"INCOMING","doc_type":"CHEQUE","portfolio_no":"E-1","account_id":"cust"})");
  struct Case {
    const char* status;
    const char* extra;
    std::int64_t supplier;
    std::int64_t j101, j320, j399, j120;
  };
  // Again a chain of steps, checked by running totals. The first takes the supplier from -80000 to
  // -30000 and moves 50000 from 101.01 to 320.01. The steps back to PORTFOLIO name no endorsee, so
  // the supplier or the clearing account 399.01 must come from what was recorded. The third step
  // shows that an earlier endorsee is not reused, and the final bounce brings the four journal
  // accounts to zero.
  const Case cases[] = {
      {"ENDORSED", R"(,"endorseeAccountId":" supp ")", -30000, 0, 50000, 0, -50000},
      {"PORTFOLIO", "", -80000, 50000, 0, 0, -50000},
      {"ENDORSED", "", -80000, 0, 0, 50000, -50000},
      {"PORTFOLIO", "", -80000, 50000, 0, 0, -50000},
      {"ENDORSED", R"(,"endorseeAccountId":"supp")", -30000, 0, 50000, 0, -50000},
      // Bounced back from the supplier: the supplier's claim and the customer's debt return.
      {"BOUNCED", "", -80000, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    auto r = set_status(chq, c.status, c.extra);
    ASSERT_TRUE(r) << c.status << ": " << r.error();
    EXPECT_EQ(account("supp"), c.supplier) << c.status << c.extra;
    EXPECT_EQ(journal("101.01"), c.j101) << c.status << c.extra;
    EXPECT_EQ(journal("320.01"), c.j320) << c.status << c.extra;
    EXPECT_EQ(journal("399.01"), c.j399) << c.status << c.extra;
    EXPECT_EQ(journal("120.01"), c.j120) << c.status << c.extra;
  }
  // The customer went to -50000 when the cheque was taken and returns to 0 with the bounce.
  EXPECT_EQ(account("cust"), 0);
  // Passing a cheque on is settled between accounts and the journal, so no till or bank is
  // touched.
  EXPECT_EQ(movements(), 0);
  // An outgoing note is not endorsed, an unknown endorsee is said in words.
  const std::string note = created(R"("doc_direction":"OUTGOING","doc_type":"PROMISSORY","portfolio_no":"E-2"})");
  EXPECT_EQ(fails("erp_update_cheque_status", R"({"id":")" + note + R"(","newStatus":"ENDORSED"})"),
            "Doğrulama Hatası: Yalnızca alınan çek/senet ciro edilebilir");
  const std::string other = created(R"("doc_direction":"INCOMING","doc_type":"CHEQUE","portfolio_no":"E-3"})");
  EXPECT_EQ(fails("erp_update_cheque_status", R"({"id":")" + other + R"(","newStatus":"ENDORSED","endorseeAccountId":"yok"})"),
            "Kayıt Bulunamadı: Cari hesap bulunamadı: yok");
  // Both refusals must leave the documents in the portfolio.
  EXPECT_EQ(cheque(note, "status") + cheque(other, "status"), "PORTFOLIOPORTFOLIO");
}

TEST_F(ChequesTest, RefusedChangesLeaveTheOldStatus) {
  const std::string id = created(R"("doc_direction":"INCOMING","doc_type":"CHEQUE","portfolio_no":"P-1"})");
  struct Case {
    std::string id;
    std::string status;
    std::string extra;
    std::string message;
  };
  // The status is echoed just as it was sent, spaces included. The document id is not trimmed, so
  // one with a trailing space is not found, but the cash account id is, so the message names cb-99
  // without its spaces.
  const std::vector<Case> cases = {
      {id, " Tahsil ", "", "Geçersiz çek/senet durumu:  Tahsil "},
      {"chk-yok", "PAID", "", "Kayıt Bulunamadı: Çek/senet bulunamadı: chk-yok"},
      {id + " ", "PAID", "", "Kayıt Bulunamadı: Çek/senet bulunamadı: " + id + " "},
      {id, "PAID", R"(,"cashBankAccountId":"  cb-99 ")",
       "Doğrulama Hatası: Seçilen kasa/banka hesabı bulunamadı: cb-99"},
  };
  for (const auto& c : cases) {
    auto r = set_status(c.id, c.status, c.extra);
    ASSERT_FALSE(r) << c.status;
    EXPECT_EQ(r.error(), c.message);
  }
  // A failing movement write undoes the status change too.
  exec("CREATE TRIGGER no_movement BEFORE INSERT ON cash_bank_transactions "
       "BEGIN SELECT RAISE(ABORT, 'hareket yazılamadı'); END;");
  // No account is named, so the default cb-01 would receive the money; the trigger then aborts the
  // insert of its movement.
  auto r = set_status(id, "COLLECTED");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "SQLite Veritabanı Hatası: hareket yazılamadı");
  // The status, the balance and the movement have to stand or fall together: a status kept without
  // its movement would show a collected cheque with no money behind it.
  EXPECT_EQ(cheque(id, "status"), "PORTFOLIO");
  EXPECT_EQ(balance("cb-01"), 0);
  EXPECT_EQ(movements(), 0);
}

// Settling needs a money account: without one named or flagged the cheque
// stays in the portfolio (and in 101), said in words.
TEST_F(ChequesTest, WithoutADefaultAccountSettlingIsRefused) {
  const std::string id = created(R"("doc_direction":"INCOMING","doc_type":"CHEQUE","portfolio_no":"P-1"})");
  const std::string note = created(R"("doc_direction":"OUTGOING","doc_type":"PROMISSORY","portfolio_no":"P-2"})");
  // With no default account left, a change that settles has nothing to fall back on.
  exec("UPDATE cash_bank_accounts SET is_default = 0");
  // An account id of blanks counts as none given, so the answer asks for an account instead of
  // reporting an unknown one.
  EXPECT_EQ(fails("erp_update_cheque_status", R"({"id":")" + id + R"(","newStatus":"COLLECTED","cashBankAccountId":"   "})"),
            "Doğrulama Hatası: Tahsilatın gireceği kasa/banka hesabı seçilmelidir");
  // An outgoing note gets its own wording, since here the money would leave.
  EXPECT_EQ(fails("erp_update_cheque_status", R"({"id":")" + note + R"(","newStatus":"PAID"})"),
            "Doğrulama Hatası: Ödemenin çıkacağı kasa/banka hesabı seçilmelidir");
  EXPECT_EQ(cheque(id, "status") + cheque(note, "status"), "PORTFOLIOPORTFOLIO");
  EXPECT_EQ(movements(), 0);
  EXPECT_EQ(query_int("SELECT SUM(balance) FROM cash_bank_accounts"), 0);
}

}  // namespace
}  // namespace pelvaro
