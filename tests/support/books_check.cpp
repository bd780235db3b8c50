/*
 * Checks stored balances and document amounts against the journal lines with SQL of its own.
 * books_baseline() notes how far apart the two sides are, the balances, each year's highest entry
 * number and the highest rowids. expect_books_kept() runs the same queries later and reports
 * whatever does not follow from those notes. The rowids separate rows written before the baseline
 * from those after it, so the baseline has to be taken before the commands under test run.
 */
#include "support/books_check.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "db/try.hpp"
#include "queries/runner.hpp"
#include "support/inspect_db.hpp"

namespace pelvaro::test {
namespace {

// One row per journal line, left unsummed because wide_sum() does the adding. A debit of 500 and a
// credit of 200 on the account give 500 and -200, so 300; an account with more credit than debit
// comes out negative.
std::string journal(const char* code) {
  return std::string("SELECT debit - credit FROM journal_entry_lines WHERE account_code = '") + code + "'";
}

// Each side of an equality is the sum of a query's one column, added in
// 128 bits: a test may hold balances near the 64-bit edge.
struct Equality {
  // Shown in failures and also the key in BooksBaseline::differences, so it must differ from the
  // other names.
  const char* name;
  std::string records;
  std::string journal;
};

// Each entry pairs the records with the journal account that should equal them. An account without
// a type counts as a customer through COALESCE, since NULL != 'SUPPLIER' would drop its row. UNION
// ALL keeps equal amounts apart where UNION would merge them. The last entry sets all journal
// lines against 0, which is the trial balance.
const std::vector<Equality>& equalities() {
  static const std::vector<Equality> all = {
      {"100 nakit kasalar", "SELECT balance FROM cash_bank_accounts WHERE account_type NOT IN ('BANK', 'POS')",
       journal("100.01")},
      {"101 portföydeki alınan çek/senetler",
       "SELECT amount FROM cheques_promissory WHERE doc_direction = 'INCOMING' AND status = 'PORTFOLIO'",
       journal("101.01")},
      {"102 bankalar", "SELECT balance FROM cash_bank_accounts WHERE account_type = 'BANK'", journal("102.01")},
      {"108 POS hesapları", "SELECT balance FROM cash_bank_accounts WHERE account_type = 'POS'", journal("108.01")},
      {"120 müşteri carileri ve kartları",
       "SELECT current_balance FROM accounts WHERE COALESCE(account_type, '') != 'SUPPLIER' UNION ALL "
       "SELECT CASE entry_type WHEN 'DEBIT' THEN amount WHEN 'CREDIT' THEN -amount ELSE 0 END "
       "FROM customer_ledger_entries",
       journal("120.01")},
      {"320 tedarikçi carileri", "SELECT current_balance FROM accounts WHERE account_type = 'SUPPLIER'",
       journal("320.01")},
      {"mizan (borç - alacak)", "SELECT 0", "SELECT debit - credit FROM journal_entry_lines"},
  };
  return all;
}

// Reads single values and adds them here, as SQLite's SUM over integers fails once it passes 64
// bits. A failed query is recorded as a test failure and counts as 0, so the remaining checks
// still run.
__int128 wide_sum(db::Connection& conn, const std::string& sql) {
  auto values = queries::query_list(conn, sql, [](const queries::Row& r) { return r.integer(0); });
  if (!values) {
    ADD_FAILURE() << sql << ": " << values.error().display();
    return 0;
  }
  __int128 sum = 0;
  for (std::int64_t v : *values) sum += v;
  return sum;
}

// Writes the number in decimal for comparisons and messages.
std::string text_of(__int128 v) {
  if (v == 0) return "0";
  const bool negative = v < 0;
  // The lowest value has no positive counterpart, so negating it directly would overflow. For -5
  // this goes -(-4) = 4, then + 1 = 5.
  unsigned __int128 u = negative ? static_cast<unsigned __int128>(-(v + 1)) + 1 : static_cast<unsigned __int128>(v);
  std::string out;
  while (u > 0) {
    out.insert(out.begin(), static_cast<char>('0' + static_cast<int>(u % 10)));
    u /= 10;
  }
  return negative ? "-" + out : out;
}

db::Connection connection(const std::string& path) { return open_inspector(path); }

// Unwraps a query's result. An error becomes a test failure and an empty value, so the caller goes
// on with nothing to compare.
template <class T>
T or_fail(db::DbResult<T> r, const char* what) {
  if (!r) {
    ADD_FAILURE() << what << ": " << r.error().display();
    return T{};
  }
  return std::move(*r);
}

using Balances = std::map<std::string, std::int64_t>;

// Expects a text key in the first column and an integer in the second. That fits accounts with
// their balances as well as years with their highest entry number.
Balances balances(db::Connection& conn, const char* sql) {
  struct Pair {
    std::string id;
    std::int64_t balance;
  };
  Balances out;
  auto rows = or_fail(queries::query_list(conn, sql,
                                          [](const queries::Row& r) -> db::DbResult<Pair> {
                                            return Pair{TRY(r.text(0)), TRY(r.integer(1))};
                                          }),
                      sql);
  for (auto& p : rows) out[p.id] = p.balance;
  return out;
}

// Each row after `after` carries the running sum from the balance of the
// baseline; the last one leaves the account's balance.
void expect_running_sums(db::Connection& conn, const char* what, const char* rows_sql, const Balances& start,
                         const Balances& now, std::int64_t after) {
  struct Row {
    std::int64_t rowid;
    std::string account;
    std::int64_t delta;
    std::int64_t balance_after;
  };
  const auto rows = or_fail(queries::query_list(
                                conn, rows_sql,
                                [](const queries::Row& r) -> db::DbResult<Row> {
                                  return Row{TRY(r.integer(0)), TRY(r.text(1)), TRY(r.integer(2)), TRY(r.integer(3))};
                                },
                                after),
                            what);
  // A copy, moved forward row by row. With a baseline of 1000, rows of +500 and -200 must carry
  // 1500 and 1300.
  Balances running = start;
  for (const Row& r : rows) {
    // An account opened after the baseline is not in the map, and operator[] starts it at 0.
    std::int64_t& sum = running[r.account];
    // Signed overflow is undefined in C++, so the addition is checked. The check stops here,
    // because later sums would rest on a wrong one.
    if (__builtin_add_overflow(sum, r.delta, &sum)) {
      ADD_FAILURE() << what << " " << r.account << ": toplam taşıyor (satır " << r.rowid << ")";
      return;
    }
    EXPECT_EQ(r.balance_after, sum) << what << " " << r.account << ": satır " << r.rowid
                                    << " yürüyen toplamı taşımıyor";
  }
  // Every account stands at what its statement adds up to (an account
  // without rows since, at its balance of then).
  for (const auto& [account, balance] : now) {
    // An account in neither the baseline nor the new rows must stand at 0.
    const auto it = running.find(account);
    EXPECT_EQ(balance, it == running.end() ? 0 : it->second) << what << " " << account
                                                             << ": bakiye ekstrenin toplamı değil";
  }
}

constexpr const char* kMoneyBalances = "SELECT id, balance FROM cash_bank_accounts";
constexpr const char* kAccountBalances = "SELECT id, current_balance FROM accounts";
// INCOME and TRANSFER_IN add to the account and every other type takes away. ?1 is the rowid noted
// in the baseline, and the order matters because the sum is carried from row to row.
constexpr const char* kMoneyRows =
    "SELECT rowid, account_id, CASE WHEN trans_type IN ('INCOME', 'TRANSFER_IN') THEN amount ELSE -amount END, "
    "balance_after FROM cash_bank_transactions WHERE rowid > ?1 ORDER BY rowid";
constexpr const char* kAccountRows =
    "SELECT rowid, account_id, debit - credit, balance_after FROM account_transactions WHERE rowid > ?1 "
    "ORDER BY rowid";
// For 'YEV-2024-000012' the year is the four characters from the 5th, and the number starts at the
// 10th: 12. The cast makes MAX compare numbers; as text '9' would beat '10'.
constexpr const char* kHighestNumbers =
    "SELECT substr(entry_no, 5, 4), MAX(CAST(substr(entry_no, 10) AS INTEGER)) FROM journal_entries "
    "WHERE entry_no GLOB 'YEV-[0-9][0-9][0-9][0-9]-[0-9]*' GROUP BY 1";

}  // namespace

BooksBaseline books_baseline(const std::string& path) {
  BooksBaseline b;
  auto conn = connection(path);
  // Keeps the gap, not the sums: records of 1000 against 900 in the journal note 100, and 1500
  // against 1400 later still agree.
  for (const Equality& e : equalities()) b.differences[e.name] = wide_sum(conn, e.records) - wide_sum(conn, e.journal);
  b.money_balances = balances(conn, kMoneyBalances);
  b.account_balances = balances(conn, kAccountBalances);
  b.highest_numbers = balances(conn, kHighestNumbers);
  // MAX over an empty table is NULL; 0 in its place lets every later row count as new, as SQLite
  // hands out rowids from 1.
  b.money_rows = inspect_int(path, "SELECT COALESCE(MAX(rowid), 0) FROM cash_bank_transactions");
  b.account_rows = inspect_int(path, "SELECT COALESCE(MAX(rowid), 0) FROM account_transactions");
  b.entry_rows = inspect_int(path, "SELECT COALESCE(MAX(rowid), 0) FROM journal_entries");
  return b;
}

void expect_books_kept(const std::string& path, const BooksBaseline& since) {
  auto conn = connection(path);
  for (const Equality& e : equalities()) {
    // An equality absent from the baseline must hold exactly.
    const auto it = since.differences.find(e.name);
    const __int128 before = it == since.differences.end() ? 0 : it->second;
    const __int128 records = wide_sum(conn, e.records);
    const __int128 booked = wide_sum(conn, e.journal);
    EXPECT_EQ(text_of(records - booked), text_of(before))
        << e.name << ": kayıtlar " << text_of(records) << ", yevmiye " << text_of(booked);
  }
  // Every entry written since balances on its own.
  EXPECT_EQ(inspect_text(path, "SELECT COALESCE(group_concat(entry_no, ' '), '') FROM journal_entries e WHERE rowid > " +
                                   std::to_string(since.entry_rows) +
                                   " AND (total_debit != total_credit OR total_debit != (SELECT COALESCE(SUM(debit), 0) "
                                   "FROM journal_entry_lines WHERE entry_id = e.id) OR total_credit != "
                                   "(SELECT COALESCE(SUM(credit), 0) FROM journal_entry_lines WHERE entry_id = e.id))"),
            "")
      << "dengesiz yevmiye kayıtları";
  // Each year's numbers go on from the baseline's highest without a gap.
  for (const auto& [year, highest] : balances(conn, kHighestNumbers)) {
    const auto it = since.highest_numbers.find(year);
    const std::int64_t from = it == since.highest_numbers.end() ? 0 : it->second;
    // Counts the different numbers above the baseline's highest. From 9 to a highest of 12 there
    // must be three: 10, 11 and 12. Were 11 missing, the count would be 2 against 3.
    EXPECT_EQ(inspect_int(path, "SELECT count(DISTINCT CAST(substr(entry_no, 10) AS INTEGER)) FROM journal_entries "
                                "WHERE entry_no GLOB 'YEV-" + year + "-[0-9]*' AND CAST(substr(entry_no, 10) AS INTEGER) > " +
                                    std::to_string(from)),
              highest - from)
        << year << " yevmiye numaralarında boşluk var";
  }
  expect_running_sums(conn, "kasa/banka ekstresi", kMoneyRows, since.money_balances, balances(conn, kMoneyBalances),
                      since.money_rows);
  expect_running_sums(conn, "cari ekstre", kAccountRows, since.account_balances, balances(conn, kAccountBalances),
                      since.account_rows);
}

}  // namespace pelvaro::test
