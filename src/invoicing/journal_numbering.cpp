/*
 * Builds the text keys of journal entries: the article number from a row count and a local-time
 * year, and the entry and line ids from a prefix and their parts.
 */
#include "invoicing/journal_numbering.hpp"

#include <fmt/format.h>

#include "platform/civil_time.hpp"
#include "platform/random_id.hpp"
#include "queries/accounting_lookups.hpp"
#include "db/try.hpp"

namespace pelvaro::invoicing {

std::string journal_year(std::int64_t unix_seconds) {
  return fmt::format("{:04}", platform::local_from_unix(unix_seconds).date.year);
}

std::string format_journal_number(std::string_view year, std::int64_t n) {
  return fmt::format("YEV-{}-{:05}", year, n);
}

[[nodiscard]] db::DbResult<std::string> next_journal_number(db::Connection& conn, std::int64_t entry_date) {
  // With 41 rows counted and a date in 2025 the answer is YEV-2025-00042.
  auto count = TRY(queries::journal_entry_count(conn));
  return format_journal_number(journal_year(entry_date), count + 1);
}

// Depends on the reference alone, so the same invoice or sale yields the same id each time.
std::string journal_entry_id(std::string_view reference_id) { return fmt::format("jrn-{}", reference_id); }

std::string journal_line_id(std::int64_t now, std::size_t position) {
  return fmt::format("jrnl-{}-{}-{}", now, position, platform::uuid_prefix(6));
}

}  // namespace pelvaro::invoicing
