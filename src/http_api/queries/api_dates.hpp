#pragma once
// The API's date rules: query texts read as range bounds, instants written
// as calendar dates, and the period of the two reports. Every day and month
// is the shop's own (platform/civil_time.hpp), in the lists' filters and
// dates as in the reports' periods, like everywhere else in the program.
//
// An integer instant above 100000000000 is taken as milliseconds (divided by
// 1000) wherever an instant is read or written.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelvaro::http_api {

enum class DateBound : bool { Start = false, End = true };

// The pieces between " ", "-", "." and "/", empty ones dropped.
std::vector<std::string_view> split_date_words(std::string_view text);
// The pieces between ":", empty ones kept.
std::vector<std::string_view> collect_period_parts(std::string_view text);

// A whole number of seconds (or milliseconds); a month "2026-10"; a day
// "2026-10-15"; a day and time "2026-10-15T08:30:00". None for other texts.
// A month's end bound is the last second of its last day, a day's the last
// second of that day. A time that ends in "Z" is a UTC time of that UTC day.
std::optional<std::int64_t> parse_api_date_bound(std::string_view text, DateBound bound);

// "YYYY-MM-DD" of the shop's day that holds the instant; 0 and below give
// "1970-01-01".
std::string format_epoch_date(std::int64_t instant);
// "YYYY-MM-DD HH:MM:SS" of the shop's wall clock; below 1 gives
// "1970-01-01 00:00:00".
std::string format_epoch_date_time(std::int64_t instant);

struct ReportPeriod {
  std::string label;
  std::int64_t start = 0;
  std::int64_t end = 0;
};

// The period of a report from its query texts (an empty value counts as
// given): `period` first, then the two dates, else the current month. Texts
// that do not read fall back to the last 30 days before `now`. Days and
// months are the shop's local ones: a month runs from its first day 00:00 to
// the last second before the next month's first.
ReportPeriod resolve_report_period(const std::optional<std::string>& period,
                                   const std::optional<std::string>& start_date,
                                   const std::optional<std::string>& end_date, std::int64_t now);

}  // namespace pelvaro::http_api
