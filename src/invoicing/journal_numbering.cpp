#include "invoicing/journal_numbering.hpp"

#include <fmt/format.h>

#include "platform/random_id.hpp"
#include "queries/accounting_lookups.hpp"
#include "db/try.hpp"

namespace pelvaro::invoicing {

std::string format_civil_date(std::int64_t unix_seconds) {
  // Days since 1970-01-01 to year/month/day by 400-year eras counted from
  // March (Howard Hinnant's civil_from_days).
  const std::int64_t days = unix_seconds / 86400;
  const std::int64_t z = days + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  return fmt::format("{:04}-{:02}-{:02}", y, m, d);
}

std::string journal_year(std::int64_t unix_seconds) { return format_civil_date(unix_seconds).substr(0, 4); }

std::string format_journal_number(std::string_view year, std::int64_t n) {
  return fmt::format("YEV-{}-{:05}", year, n);
}

[[nodiscard]] db::DbResult<std::string> next_journal_number(db::Connection& conn, std::int64_t entry_date) {
  auto count = TRY(queries::journal_entry_count(conn));
  return format_journal_number(journal_year(entry_date), count + 1);
}

std::string journal_entry_id(std::string_view reference_id) { return fmt::format("jrn-{}", reference_id); }

std::string journal_line_id(std::int64_t now, std::size_t position) {
  return fmt::format("jrnl-{}-{}-{}", now, position, platform::uuid_prefix(6));
}

}  // namespace pelvaro::invoicing
