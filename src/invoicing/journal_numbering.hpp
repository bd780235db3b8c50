#pragma once
// Journal article numbers shared by every writer of journal entries.
//
// An article is numbered "YEV-{year}-{n:05}": n is the count of all rows of
// journal_entries (every year, every document type, every writer) plus one,
// and the year is that of the article's date in the shop's time zone. Call
// it on the writer's connection inside the transaction that inserts the
// entry, just before the insert, so that counting and inserting cannot
// interleave with another write.
#include <cstdint>
#include <string>
#include <string_view>

#include "db/connection.hpp"

namespace pelvaro::invoicing {

// The year of an article dated at unix_seconds: the year of the shop's
// local date at that instant (platform::local_from_unix), four digits.
std::string journal_year(std::int64_t unix_seconds);

// "YEV-{}-{:05}" with the year text and n (more digits from 100000 on).
std::string format_journal_number(std::string_view year, std::int64_t n);

// The number of the next article dated at entry_date (Unix seconds).
// A failing count is a database error: the caller's job ends with it instead
// of guessing a number.
[[nodiscard]] db::DbResult<std::string> next_journal_number(db::Connection& conn, std::int64_t entry_date);

// The entry id of an invoice's (or a sale's) posting: "jrn-{}".
std::string journal_entry_id(std::string_view reference_id);

// Line id "jrnl-{now}-{position}-{first 6 chars of a fresh UUID}".
std::string journal_line_id(std::int64_t now, std::size_t position);

}  // namespace pelvaro::invoicing
