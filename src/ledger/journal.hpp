#pragma once
// The one writer of the general journal. Every new entry gets the next
// number of its year, "YEV-{year}-{nnnnn}" (the year of the entry's date in
// the shop's time zone), drawn in the transaction that writes the entry, so
// two writes cannot draw the same one. Entries stored before keep the
// numbers they carry; a year's sequence starts above the highest of them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/connection.hpp"

namespace pelvaro::ledger {

// One line; either side is 0.
struct JournalLine {
  std::string account_code;
  std::string account_name;
  std::int64_t debit = 0;
  std::int64_t credit = 0;
  std::string description;
};

struct JournalEntry {
  std::string id;        // empty: "jrn-{uuid}"
  std::int64_t date = 0;  // Unix seconds; gives the year of the number
  std::string doc_type;   // SATIS, FATURA, TAHSILAT, TEDIYE, MAHSUP
  std::optional<std::string> reference_id;
  std::string description;
  std::vector<JournalLine> lines;
};

// The year of an entry dated at unix_seconds: the shop's local year, four digits.
[[nodiscard]] std::string journal_year(std::int64_t unix_seconds);

// "YEV-{year}-{n:05}" (more digits from 100000 on).
[[nodiscard]] std::string format_journal_number(std::string_view year, std::int64_t n);

// The entry id of a document's posting: "jrn-{reference}".
[[nodiscard]] std::string journal_entry_id(std::string_view reference_id);

}  // namespace pelvaro::ledger
