/*
 * Answers today's local date and year, taking a fresh clock reading in each call and storing
 * nothing here.
 */
#include "fiscal/local_calendar.hpp"

#include "platform/civil_time.hpp"
#include "platform/clock.hpp"

namespace pelvaro::fiscal {

std::string local_date_from_clock() { return platform::local_date_text(platform::unix_now()); }

std::int32_t local_year_from_clock() { return platform::local_from_unix(platform::unix_now()).date.year; }

}  // namespace pelvaro::fiscal
