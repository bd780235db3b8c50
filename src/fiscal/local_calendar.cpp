#include "fiscal/local_calendar.hpp"

#include <fmt/format.h>

#include <ctime>

#include "platform/random_id.hpp"

namespace pelvaro::fiscal {
namespace {

std::tm local_now() {
  std::time_t t = static_cast<std::time_t>(platform::unix_now());
  std::tm tm{};
  if (!localtime_r(&t, &tm)) {
    // No local time for this instant: the epoch's calendar day.
    tm = std::tm{};
    tm.tm_year = 70;
    tm.tm_mday = 1;
  }
  return tm;
}

}  // namespace

std::string local_date_from_clock() {
  std::tm tm = local_now();
  return fmt::format("{:04}-{:02}-{:02}", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

std::int32_t local_year_from_clock() { return static_cast<std::int32_t>(local_now().tm_year + 1900); }

}  // namespace pelvaro::fiscal
