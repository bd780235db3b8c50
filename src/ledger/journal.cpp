/*
 * Numbers journal entries and stores them with their lines. write_journal_entry sums both sides,
 * settles the id, draws a number for the entry's year, then inserts the entry and last its lines.
 * The number comes from a per-year counter kept in _system_meta, which is advanced in the same
 * transaction, so a rollback takes back the number together with the entry.
 */
#include "ledger/internal/journal_writer.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "db/checked_add.hpp"
#include "db/fresh_id.hpp"
#include "db/execute.hpp"
#include "db/try.hpp"
#include "platform/civil_time.hpp"
#include "platform/number_text.hpp"
#include "platform/random_id.hpp"
#include "queries/runner.hpp"

namespace pelvaro::ledger {
namespace {

constexpr std::string_view kCounter = "SELECT value FROM _system_meta WHERE key = ?1";
constexpr std::string_view kAdvance =
    "INSERT INTO _system_meta (key, value, updated_at) VALUES (?1, ?2, ?3) "
    "ON CONFLICT(key) DO UPDATE SET value = excluded.value, updated_at = excluded.updated_at";
// Read once a year, when the year's counter is not kept yet: the highest
// number the year's stored entries carry (the range uses the numbers' index).
constexpr std::string_view kHighestStored =
    "SELECT COALESCE(MAX(CAST(substr(entry_no, ?3) AS INTEGER)), 0) FROM journal_entries "
    "WHERE entry_no >= ?1 AND entry_no < ?2 AND substr(entry_no, ?3) NOT GLOB '*[^0-9]*'";
constexpr std::string_view kYearHasEntries =
    "SELECT EXISTS(SELECT 1 FROM journal_entries WHERE entry_no >= ?1 AND entry_no < ?2)";
constexpr std::string_view kInsertEntry =
    "INSERT INTO journal_entries (id, entry_no, date, doc_type, reference_id, description, total_debit, "
    "total_credit, is_balanced, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)";
// A taken id inserts nothing instead of raising an error, which lets insert_with_fresh_id try
// another.
constexpr std::string_view kInsertLine =
    "INSERT INTO journal_entry_lines (id, entry_id, account_code, account_name, debit, credit, description) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) ON CONFLICT (id) DO NOTHING";
constexpr std::string_view kOverflow = "Yevmiye kaydı tutarları sayı sınırını aşıyor.";

}  // namespace

// The year is that of the local calendar, so an entry near midnight on New Year's Eve is numbered
// by local time.
std::string journal_year(std::int64_t unix_seconds) {
  return fmt::format("{:04}", platform::local_from_unix(unix_seconds).date.year);
}

// Five digits is a minimum width: 42 gives 00042, while 100000 is printed in full.
std::string format_journal_number(std::string_view year, std::int64_t n) { return fmt::format("YEV-{}-{:05}", year, n); }

std::string journal_entry_id(std::string_view reference_id) { return fmt::format("jrn-{}", reference_id); }

db::DbResult<std::string> draw_journal_number(db::Connection& conn, std::int64_t entry_date) {
  const std::string year = journal_year(entry_date);
  const std::string key = fmt::format("journal_seq_{}", year);
  const std::string prefix = fmt::format("YEV-{}-", year);
  // The dot follows the hyphen in ASCII, so for 2025 the range from YEV-2025- up to YEV-2025.
  // holds just the numbers that begin with that prefix.
  const std::string past_prefix = fmt::format("YEV-{}.", year);
  std::int64_t last = 0;
  // A year without entries (a new year, or a journal emptied for a new
  // owner) starts at 1, whatever its counter says.
  if (TRY(queries::query_row(conn, kYearHasEntries, queries::boolean_column, prefix, past_prefix))) {
    const auto stored = TRY(queries::or_absent(queries::query_row(conn, kCounter, queries::text_column, key)));
    if (stored) {
      // The upper bound is one below the largest integer, leaving room for the addition below.
      last = platform::read_decimal(*stored, 0, std::numeric_limits<std::int64_t>::max() - 1).value_or(0);
    } else {
      // SQL's substr counts from 1: the prefix YEV-2025- has 9 characters, so the digits start at
      // 10, and a highest YEV-2025-00041 gives last 41 and next 42.
      last = TRY(queries::query_row(conn, kHighestStored, queries::integer_column, prefix, past_prefix,
                                    static_cast<std::int64_t>(prefix.size() + 1)));
    }
  }
  const std::int64_t next = TRY(db::checked_add(last, 1, "Yevmiye numaraları tükendi."));
  TRY_VOID(db::execute(conn, kAdvance, key, std::to_string(next), entry_date));
  return format_journal_number(year, next);
}

db::DbResult<std::string> write_journal_entry(db::Connection& conn, const JournalEntry& entry, std::int64_t now) {
  std::int64_t debit = 0;
  std::int64_t credit = 0;
  // Totals are checked before anything is written, so an overflow uses up no number.
  for (const JournalLine& l : entry.lines) {
    debit = TRY(db::checked_add(debit, l.debit, kOverflow));
    credit = TRY(db::checked_add(credit, l.credit, kOverflow));
  }
  const std::string id = entry.id.empty() ? "jrn-" + platform::uuid_v4() : entry.id;
  // The entry's own date picks the series, so one dated in December and written in January takes a
  // number of the old year.
  const std::string entry_no = TRY(draw_journal_number(conn, entry.date));
  // Sides that differ are stored too, with is_balanced 0.
  TRY_VOID(db::execute(conn, kInsertEntry, id, entry_no, entry.date, entry.doc_type, entry.reference_id,
                       entry.description, debit, credit, std::int64_t{debit == credit ? 1 : 0}, now));
  for (std::size_t i = 0; i < entry.lines.size(); ++i) {
    const JournalLine& l = entry.lines[i];
    // The line's id holds the second, its place and six random hex digits:
    // sales in the same second can draw the same one, which is drawn again.
    TRY(db::insert_with_fresh_id(
        conn, kInsertLine, [&] { return fmt::format("jrnl-{}-{}-{}", now, i, platform::uuid_prefix(6)); }, id,
        l.account_code, l.account_name, l.debit, l.credit, l.description));
  }
  return entry_no;
}

}  // namespace pelvaro::ledger
