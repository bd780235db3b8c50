#pragma once
// The books of a file checked against their own records, by arithmetic of
// the test's own (no code of the ledger is asked):
//   - the trial balance balances, and every entry does;
//   - journal 100/102/108 equal the cash, bank and terminal accounts, 101
//     the cheques and notes received that are still in hand, 120 the
//     customers' current accounts and cards, 320 the suppliers';
//   - each year's entry numbers run without a gap;
//   - every money account's and current account's statement row carries the
//     running sum of its rows, and the last one the account's balance.
// A baseline taken at some moment lets a test that writes rows of its own
// check what the commands did after it: each equality keeps the difference
// it had then, the statements run on from the balances of then, and the
// numbers go on from the year's highest then.
#include <cstdint>
#include <map>
#include <string>

namespace pelvaro::test {

struct BooksBaseline {
  std::map<std::string, __int128> differences;  // what each equality was off by
  std::map<std::string, std::int64_t> money_balances;
  std::map<std::string, std::int64_t> account_balances;
  std::map<std::string, std::int64_t> highest_numbers;  // by year
  std::int64_t money_rows = 0;    // the highest rowid of the money statements
  std::int64_t account_rows = 0;  // of the current-account statements
  std::int64_t entry_rows = 0;    // of the journal's entries
};

// The baseline of a file as it is now.
[[nodiscard]] BooksBaseline books_baseline(const std::string& path);

// A test failure for each rule broken since `since` (an empty baseline: the
// whole file, every equality exact).
void expect_books_kept(const std::string& path, const BooksBaseline& since = {});

}  // namespace pelvaro::test
