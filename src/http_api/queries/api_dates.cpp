/*
 * Reads query texts into Unix seconds and writes instants back as the shop's local dates.
 * parse_api_date_bound tries a plain integer first, then splits the text into words and lets their
 * number choose between a month, a day and a day with a time. resolve_report_period calls it once
 * for each end of the range and puts a default in place of a text that does not read. No state is
 * kept between calls; the current time is passed in.
 */
#include "http_api/queries/api_dates.hpp"


#include <limits>

#include "platform/civil_time.hpp"
#include "platform/number_text.hpp"
#include "platform/text.hpp"

namespace pelvaro::http_api {

namespace {

constexpr std::int64_t kMillisecondsAbove = 100'000'000'000;

// The comparison is strict: 100000000000 itself stays seconds, while 1760000000000 becomes
// 1760000000. Negative instants are left as they are.
std::int64_t seconds_of(std::int64_t instant) { return instant > kMillisecondsAbove ? instant / 1000 : instant; }

// The casts lose nothing only because callers have checked the values first: the year to 32 bits,
// the month to 1-12, the day to 1-31.
platform::CivilDate civil(std::int64_t y, std::int64_t m, std::int64_t d) {
  return {static_cast<std::int32_t>(y), static_cast<std::uint32_t>(m), static_cast<std::uint32_t>(d)};
}

// The first second of the shop's day; the year is within 32 bits
// (year_word), the day may run past the month's end. A time written in UTC
// ("…Z") counts from the UTC day's start instead.
std::int64_t day_start(std::int64_t y, std::int64_t m, std::int64_t d, bool utc = false) {
  if (utc) return platform::days_from_civil(civil(y, m, d)) * 86400;
  return platform::unix_from_local(civil(y, m, d));
}

// The last second of the shop's day.
std::int64_t day_end(std::int64_t y, std::int64_t m, std::int64_t d) {
  // Spans end at the first second after them, hence the - 1. Taking the end from the local day's
  // span avoids assuming here that a day has 86400 seconds.
  return platform::local_day_span(day_start(y, m, d)).end - 1;
}

// Decimal digits with one optional leading sign; `allow_minus` for signed kinds.
std::optional<std::int64_t> read_integer(std::string_view s, bool allow_minus, std::int64_t min, std::int64_t max) {
  // Refused before reading, so that "-0" is turned away too, which a lower bound of 0 alone would
  // not do.
  if (!allow_minus && !s.empty() && s.front() == '-') return std::nullopt;
  return platform::read_decimal(s, min, max);
}

std::optional<std::int64_t> year_word(std::string_view w) {
  return read_integer(w, true, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
}
std::optional<std::int64_t> unsigned_word(std::string_view w, std::int64_t lo, std::int64_t hi) {
  return read_integer(w, false, lo, hi);
}

}  // namespace

std::vector<std::string_view> split_date_words(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t begin = 0;
  // Runs one step past the end so that the last word is closed like the others. The colon is no
  // separator, so "2026-10-15 08:30" gives four words, the last being "08:30".
  for (std::size_t i = 0; i <= text.size(); ++i) {
    const bool sep = i == text.size() || text[i] == ' ' || text[i] == '-' || text[i] == '.' || text[i] == '/';
    if (!sep) continue;
    if (i > begin) out.push_back(text.substr(begin, i - begin));
    begin = i + 1;
  }
  return out;
}

std::vector<std::string_view> collect_period_parts(std::string_view text) {
  std::vector<std::string_view> out;
  while (true) {
    const auto colon = text.find(':');
    // Without a further colon the count is npos and the rest of the text is taken, so even an
    // empty text gives one piece.
    out.push_back(text.substr(0, colon));
    if (colon == std::string_view::npos) break;
    text.remove_prefix(colon + 1);
  }
  return out;
}

std::optional<std::int64_t> parse_api_date_bound(std::string_view text, DateBound bound) {
  const std::string trimmed = platform::trim(text);
  if (trimmed.empty()) return std::nullopt;
  // Must come before the split into words: a lone number is an instant, so "2026" means 2026
  // seconds and not a year. The bound plays no part for it.
  if (auto whole = read_integer(trimmed, true, std::numeric_limits<std::int64_t>::min(),
                                std::numeric_limits<std::int64_t>::max())) {
    return seconds_of(*whole);
  }
  std::string copy = trimmed;
  for (char& c : copy) {
    // Makes the time a word of its own. The change is made in a copy that must outlive `words`,
    // whose views point into it.
    if (c == 'T') c = ' ';
  }
  const auto words = split_date_words(copy);
  if (words.size() < 2) return std::nullopt;
  const auto year = year_word(words[0]);
  const auto month = unsigned_word(words[1], 1, 12);
  if (!year || !month) return std::nullopt;
  if (words.size() == 2) {
    const platform::UnixSpan span =
        platform::local_month_span(static_cast<std::int32_t>(*year), static_cast<std::uint32_t>(*month));
    // Start and end come from one half-open span: for "2026-10" the end is the second before 1
    // November begins.
    return bound == DateBound::Start ? span.begin : span.end - 1;
  }
  const auto day = unsigned_word(words[2], 1, 31);
  if (!day) return std::nullopt;
  if (words.size() == 3) return bound == DateBound::Start ? day_start(*year, *month, *day) : day_end(*year, *month, *day);
  const std::int64_t start = day_start(*year, *month, *day, trimmed.back() == 'Z');
  const auto parts = collect_period_parts(words[3]);
  auto piece = [&](std::size_t i) -> std::int64_t {
    // A time may be shorter than three pieces: "08:30" counts as 08:30:00.
    if (i >= parts.size()) return 0;
    return read_integer(parts[i], false, std::numeric_limits<std::int64_t>::min(),
                        std::numeric_limits<std::int64_t>::max())
        .value_or(0);
  };
  // Checked: the pieces have no range limit of their own.
  std::int64_t total = start, part = 0;
  // Adds hours, minutes and seconds to the day's start: 08:30:00 adds 28800, 1800 and 0, so 30600.
  // Any overflow on the way gives no value instead of a wrapped one.
  if (__builtin_mul_overflow(piece(0), std::int64_t{3600}, &part) || __builtin_add_overflow(total, part, &total) ||
      __builtin_mul_overflow(piece(1), std::int64_t{60}, &part) || __builtin_add_overflow(total, part, &total) ||
      __builtin_add_overflow(total, piece(2), &total)) {
    return std::nullopt;
  }
  return total;
}

std::string format_epoch_date(std::int64_t instant) {
  if (instant <= 0) return "1970-01-01";
  return platform::local_date_text(seconds_of(instant));
}

std::string format_epoch_date_time(std::int64_t instant) {
  if (instant < 1) return "1970-01-01 00:00:00";
  const std::int64_t s = seconds_of(instant);
  return platform::local_date_text(s) + " " + platform::local_time_text(s);
}

ReportPeriod resolve_report_period(const std::optional<std::string>& period,
                                   const std::optional<std::string>& start_date,
                                   const std::optional<std::string>& end_date, std::int64_t now) {
  if (now < 0) now = 0;
  // Thirty days of 86400 seconds.
  const std::int64_t fallback_start = now - 2'592'000;
  const std::int64_t fallback_end = now;
  ReportPeriod out;
  if (period) {
    std::string label = platform::trim(*period);
    // A period that is blank after trimming is passed over, and the dates or the current month
    // decide.
    if (!label.empty()) {
      // One text gives both ends, so "2026-10" covers its whole month. The label is moved only
      // after both reads.
      out.start = parse_api_date_bound(label, DateBound::Start).value_or(fallback_start);
      out.end = parse_api_date_bound(label, DateBound::End).value_or(fallback_end);
      out.label = std::move(label);
      return out;
    }
  }
  if (start_date || end_date) {
    // Each side falls back by itself: with only an end date the range still starts 30 days before
    // now.
    out.start = start_date ? parse_api_date_bound(*start_date, DateBound::Start).value_or(fallback_start)
                           : fallback_start;
    out.end =
        end_date ? parse_api_date_bound(*end_date, DateBound::End).value_or(fallback_end) : fallback_end;
    out.label = format_epoch_date(out.start) + " - " + format_epoch_date(out.end);
    return out;
  }
  // Cuts "2026-10-15" to "2026-10", which the parser then reads as a whole month.
  out.label = format_epoch_date(now).substr(0, 7);
  out.start = parse_api_date_bound(out.label, DateBound::Start).value_or(fallback_start);
  out.end = parse_api_date_bound(out.label, DateBound::End).value_or(fallback_end);
  return out;
}

}  // namespace pelvaro::http_api
