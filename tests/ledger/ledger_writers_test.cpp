// The ledger is the one writer of the journal, the money movements and the
// current-account lines: no file outside src/ledger/ holds a statement that
// inserts, updates or deletes their rows.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace pelvaro {
namespace {

namespace fs = std::filesystem;

// Every match of `write` in a file of src/ outside src/ledger/.
std::vector<std::string> written_outside_the_ledger(const std::regex& write) {
  const fs::path src = fs::path(PELVARO_SOURCE_DIR) / "src";
  std::vector<std::string> found;
  std::size_t read = 0;
  for (const auto& entry : fs::recursive_directory_iterator(src)) {
    const auto ext = entry.path().extension();
    if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".hpp")) continue;
    const fs::path relative = fs::relative(entry.path(), src);
    if (*relative.begin() == "ledger") continue;
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    ++read;
    const std::string body = text.str();
    for (std::sregex_iterator it(body.begin(), body.end(), write), end; it != end; ++it)
      found.push_back(relative.string() + ": " + (*it)[0].str());
  }
  EXPECT_GT(read, 100u);
  return found;
}

TEST(LedgerWriters, OnlyTheLedgerWritesTheBooks) {
  // The statement's verb and table may sit on two lines of one string.
  const std::regex write(
      R"((INSERT\s+(OR\s+\w+\s+)?INTO|REPLACE\s+INTO|UPDATE(\s+OR\s+\w+)?|DELETE\s+FROM)\s+"?\s*"?)"
      R"((journal_entries|journal_entry_lines|cash_bank_transactions|account_transactions)\b)",
      std::regex::icase);
  for (const std::string& f : written_outside_the_ledger(write)) ADD_FAILURE() << f;
}

// A sale's e-Archive row has one writer; its document's text is the
// documents' own to keep up to date.
TEST(LedgerWriters, OneWriterOfASalesEArchiveRow) {
  const std::regex insert(R"((INSERT\s+(OR\s+\w+\s+)?INTO|REPLACE\s+INTO)\s+"?\s*"?earchive_invoices\b)",
                          std::regex::icase);
  for (const std::string& f : written_outside_the_ledger(insert)) ADD_FAILURE() << f;
}

// The ledger's low-level writers (a money movement, a current-account line,
// a journal entry, an event's entry by its rule, their reversals) are its
// own: their headers under ledger/internal/ are included by no file outside
// src/ledger/.
TEST(LedgerWriters, NoFileOutsideTheLedgerReachesItsWriters) {
  const std::regex include(R"(#\s*include\s*["<]ledger/internal/[^">]*[">])");
  for (const std::string& f : written_outside_the_ledger(include)) ADD_FAILURE() << f;
  for (const char* line : {"#include \"ledger/internal/money_movement.hpp\"", "#  include <ledger/internal/x.hpp>"})
    EXPECT_TRUE(std::regex_search(std::string(line), include)) << line;
  EXPECT_FALSE(std::regex_search(std::string("#include \"ledger/posting_rules.hpp\""), include));
}

// The check sees what it is meant to: a statement of each form is found.
TEST(LedgerWriters, ThePatternFindsEachForm) {
  const std::regex write(
      R"((INSERT\s+(OR\s+\w+\s+)?INTO|REPLACE\s+INTO|UPDATE(\s+OR\s+\w+)?|DELETE\s+FROM)\s+"?\s*"?)"
      R"((journal_entries|journal_entry_lines|cash_bank_transactions|account_transactions)\b)",
      std::regex::icase);
  for (const char* sql : {"INSERT INTO journal_entries (id)", "insert or ignore into cash_bank_transactions",
                          "UPDATE account_transactions SET", "DELETE FROM journal_entry_lines WHERE",
                          "\"DELETE FROM \"\n    \"journal_entries"}) {
    EXPECT_TRUE(std::regex_search(std::string(sql), write)) << sql;
  }
  for (const char* sql : {"SELECT * FROM journal_entries", "UPDATE journal_entries_view_x SET"}) {
    EXPECT_FALSE(std::regex_search(std::string(sql), write)) << sql;
  }
}

}  // namespace
}  // namespace pelvaro
