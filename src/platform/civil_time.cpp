/*
 * Converts between Unix seconds and calendar dates and times, in UTC or in the shop's zone, and
 * formats the results as text. Date arithmetic is done on day numbers counted from 1970-01-01; ICU
 * supplies the zone offsets. The zone comes from the TZ variable and is cached for each thread,
 * and the local functions reach it through the two offset helpers. Spans and texts are built on
 * local_from_unix and unix_from_local, so a change there reaches them all.
 */
#include "platform/civil_time.hpp"

#include <unicode/basictz.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cstdlib>
#include <fmt/format.h>
#include <memory>
#include <string_view>

namespace pelvaro::platform {
namespace {

constexpr std::string_view kDefaultZone = "Europe/Istanbul";
constexpr std::int64_t kSecondsPerDay = 86400;

// C++ division rounds toward zero, which would put moments before 1970 on the wrong day: -1 /
// 86400 is 0, while the floor is -1.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

std::string zone_id_from_environment() {
  const char* tz = std::getenv("TZ");
  std::string_view id = tz != nullptr ? std::string_view(tz) : std::string_view();
  // POSIX allows a leading colon in TZ; ICU does not expect it in a zone id.
  if (!id.empty() && id.front() == ':') id.remove_prefix(1);
  return id.empty() ? std::string(kDefaultZone) : std::string(id);
}

std::unique_ptr<icu::BasicTimeZone> make_zone(const std::string& id) {
  std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(id)));
  icu::UnicodeString got;
  zone->getID(got);
  // ICU answers an id it does not know with "Etc/Unknown" rather than null, so a mistyped TZ ends
  // up on the default zone.
  if (got == icu::UnicodeString::fromUTF8("Etc/Unknown")) {
    zone.reset(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(std::string(kDefaultZone))));
  }
  // The local-time lookup needs the BasicTimeZone interface. Ownership moves over only after the
  // cast succeeds; otherwise the unique_ptr frees the zone and the caller gets null.
  auto* basic = dynamic_cast<icu::BasicTimeZone*>(zone.get());
  if (basic == nullptr) return nullptr;
  (void)zone.release();
  return std::unique_ptr<icu::BasicTimeZone>(basic);
}

// The zone for the current TZ text; made again only when TZ changes.
struct ZoneCache {
  std::string id;
  std::unique_ptr<icu::BasicTimeZone> zone;
};

// The pointer belongs to this thread's cache and is good until a later call on the thread sees
// another TZ. The key is the text asked for, not the id ICU settled on, so an unknown name is not
// looked up again each time.
const icu::BasicTimeZone* shop_zone() {
  thread_local ZoneCache cache;
  std::string id = zone_id_from_environment();
  if (!cache.zone || cache.id != id) {
    cache.zone = make_zone(id);
    cache.id = std::move(id);
  }
  return cache.zone.get();
}

// ICU works in milliseconds, hence the factors of 1000. Without a zone or on an ICU error the
// offset is 0, which means UTC.
std::int32_t offset_at_utc(std::int64_t unix_seconds) {
  const icu::BasicTimeZone* zone = shop_zone();
  if (zone == nullptr) return 0;
  std::int32_t raw = 0;
  std::int32_t dst = 0;
  UErrorCode status = U_ZERO_ERROR;
  zone->getOffset(static_cast<UDate>(unix_seconds) * 1000.0, false, raw, dst, status);
  return U_SUCCESS(status) ? (raw + dst) / 1000 : 0;
}

// A local time that occurs twice or is skipped takes the offset in force before the change. If
// clocks go from +01:00 to +02:00 at 02:00, the missing 02:30 becomes 01:30 UTC, shown as 03:30.
std::int32_t offset_at_local(std::int64_t local_seconds) {
  const icu::BasicTimeZone* zone = shop_zone();
  if (zone == nullptr) return 0;
  std::int32_t raw = 0;
  std::int32_t dst = 0;
  UErrorCode status = U_ZERO_ERROR;
  zone->getOffsetFromLocal(static_cast<UDate>(local_seconds) * 1000.0, UCAL_TZ_LOCAL_FORMER,
                           UCAL_TZ_LOCAL_FORMER, raw, dst, status);
  return U_SUCCESS(status) ? (raw + dst) / 1000 : 0;
}

}  // namespace

std::int64_t days_from_civil(CivilDate date) {
  // Howard Hinnant's days_from_civil: years start in March.
  const std::int64_t m = date.month;
  const std::int64_t y = static_cast<std::int64_t>(date.year) - (m <= 2 ? 1 : 0);
  const std::int64_t era = floor_div(y, 400);
  const std::int64_t yoe = y - era * 400;
  // Counting from March puts the leap day last, so month starts follow one formula: 0 for March,
  // 31 for April, 61 for May. 1970-01-01 gives year 1969, era 4, yoe 369, doy 306 and doe 135080,
  // and the result is 0.
  const std::int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + date.day - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// Inverse of days_from_civil. Day 0 gives era 4, doe 135080, yoe 369 and doy 306, then mp 10,
// which is January, so the year goes up by one to 1970.
CivilDate civil_from_days(std::int64_t days) {
  const std::int64_t z = days + 719468;
  const std::int64_t era = floor_div(z, 146097);
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  return CivilDate{static_cast<std::int32_t>(y), static_cast<std::uint32_t>(m), static_cast<std::uint32_t>(d)};
}

CivilDate utc_date_of(std::int64_t unix_seconds) { return civil_from_days(floor_div(unix_seconds, kSecondsPerDay)); }

// Names the zone really in use, so after a fallback it is the default's id and not the TZ text.
std::string shop_time_zone() {
  const icu::BasicTimeZone* zone = shop_zone();
  if (zone == nullptr) return std::string(kDefaultZone);
  icu::UnicodeString id;
  zone->getID(id);
  std::string out;
  id.toUTF8String(out);
  return out;
}

LocalDateTime local_from_unix(std::int64_t unix_seconds) {
  LocalDateTime out;
  out.utc_offset_seconds = offset_at_utc(unix_seconds);
  const std::int64_t local = unix_seconds + out.utc_offset_seconds;
  // Flooring keeps in_day within 0 to 86399: with no offset, -1 is day -1 and 23:59:59.
  const std::int64_t days = floor_div(local, kSecondsPerDay);
  const std::int64_t in_day = local - days * kSecondsPerDay;
  out.date = civil_from_days(days);
  out.hour = static_cast<std::uint32_t>(in_day / 3600);
  out.minute = static_cast<std::uint32_t>(in_day % 3600 / 60);
  out.second = static_cast<std::uint32_t>(in_day % 60);
  return out;
}

std::int64_t unix_from_local(CivilDate date, std::uint32_t hour, std::uint32_t minute, std::uint32_t second) {
  const std::int64_t local = days_from_civil(date) * kSecondsPerDay + static_cast<std::int64_t>(hour) * 3600 +
                             static_cast<std::int64_t>(minute) * 60 + second;
  return local - offset_at_local(local);
}

// The end is found from the next date, not by adding 86400, because a day with a clock change is
// not 24 hours long. Going through the day number carries over month and year ends.
UnixSpan local_day_span(std::int64_t unix_seconds) {
  const CivilDate day = local_from_unix(unix_seconds).date;
  const CivilDate next = civil_from_days(days_from_civil(day) + 1);
  return UnixSpan{unix_from_local(day), unix_from_local(next)};
}

UnixSpan local_month_span(std::int32_t year, std::uint32_t month) {
  const CivilDate first{year, month, 1};
  const CivilDate next = month >= 12 ? CivilDate{year + 1, 1, 1} : CivilDate{year, month + 1, 1};
  return UnixSpan{unix_from_local(first), unix_from_local(next)};
}

UnixSpan local_month_span(std::int64_t unix_seconds) {
  const CivilDate day = local_from_unix(unix_seconds).date;
  return local_month_span(day.year, day.month);
}

std::string date_text(CivilDate date) { return fmt::format("{:04}-{:02}-{:02}", date.year, date.month, date.day); }

std::string local_date_text(std::int64_t unix_seconds) { return date_text(local_from_unix(unix_seconds).date); }

std::string local_time_text(std::int64_t unix_seconds) {
  const LocalDateTime t = local_from_unix(unix_seconds);
  return fmt::format("{:02}:{:02}:{:02}", t.hour, t.minute, t.second);
}

std::string format_local_rfc3339(std::int64_t unix_seconds) {
  const LocalDateTime t = local_from_unix(unix_seconds);
  const std::int32_t off = t.utc_offset_seconds;
  // The sign is printed apart, so the parts must be positive: -12600 becomes "-03:30".
  const std::int32_t abs_off = off < 0 ? -off : off;
  return fmt::format("{}T{:02}:{:02}:{:02}{}{:02}:{:02}", date_text(t.date), t.hour, t.minute, t.second,
                     off < 0 ? '-' : '+', abs_off / 3600, abs_off % 3600 / 60);
}

std::string format_utc_rfc3339(std::int64_t unix_seconds) {
  // Zero and negative times all give the epoch text, which keeps the remainder below from going
  // negative. 90061 leaves 3661 seconds in the day: 1970-01-02T01:01:01Z.
  if (unix_seconds <= 0) return "1970-01-01T00:00:00Z";
  const std::int64_t second_of_day = unix_seconds % 86400;
  return fmt::format("{}T{:02}:{:02}:{:02}Z", date_text(utc_date_of(unix_seconds)), second_of_day / 3600,
                     (second_of_day % 3600) / 60, second_of_day % 60);
}

}  // namespace pelvaro::platform
