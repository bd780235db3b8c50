#pragma once
// Calendar dates and the shop's local time. Every date a document, a report
// or a month bound shows is the shop's: the zone named by `TZ` when it is set,
// else Europe/Istanbul. The zone rules come from ICU, so a bound never
// depends on the machine's own zone file or on setlocale.
#include <cstdint>
#include <string>

namespace pelvaro::platform {

struct CivilDate {
  std::int32_t year = 1970;
  std::uint32_t month = 1;  // 1..12
  std::uint32_t day = 1;    // 1..31
  friend bool operator==(const CivilDate&, const CivilDate&) = default;
};

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
std::int64_t days_from_civil(CivilDate date);
CivilDate civil_from_days(std::int64_t days);

// The UTC calendar date of a Unix instant.
CivilDate utc_date_of(std::int64_t unix_seconds);

struct LocalDateTime {
  CivilDate date;
  std::uint32_t hour = 0;
  std::uint32_t minute = 0;
  std::uint32_t second = 0;
  std::int32_t utc_offset_seconds = 0;  // local minus UTC at that instant
};

// The shop's zone id ("Europe/Istanbul" unless TZ names another).
std::string shop_time_zone();

// The shop's wall clock at a Unix instant.
LocalDateTime local_from_unix(std::int64_t unix_seconds);
// The Unix instant of a wall-clock time in the shop's zone (a time a clock
// change skips is taken as after the change).
std::int64_t unix_from_local(CivilDate date, std::uint32_t hour = 0, std::uint32_t minute = 0,
                             std::uint32_t second = 0);

// [begin, end) in Unix seconds.
struct UnixSpan {
  std::int64_t begin = 0;
  std::int64_t end = 0;
};
// The local day and the local month that hold an instant: from 00:00 of the
// day (of the first) to 00:00 of the next day (of the next month's first).
UnixSpan local_day_span(std::int64_t unix_seconds);
UnixSpan local_month_span(std::int64_t unix_seconds);
// The local month of a given year and month.
UnixSpan local_month_span(std::int32_t year, std::uint32_t month);

// "YYYY-MM-DD" of a date.
std::string date_text(CivilDate date);
// "YYYY-MM-DD" and "HH:MM:SS" of the shop's wall clock at an instant.
std::string local_date_text(std::int64_t unix_seconds);
std::string local_time_text(std::int64_t unix_seconds);
// "YYYY-MM-DDTHH:MM:SS+03:00" in the shop's zone.
std::string format_local_rfc3339(std::int64_t unix_seconds);
// "YYYY-MM-DDTHH:MM:SSZ" in UTC (the year padded to four digits at least); 0
// and below give the epoch.
std::string format_utc_rfc3339(std::int64_t unix_seconds);

}  // namespace pelvaro::platform
