/*
 * Checks the conversions between Unix seconds, day numbers, civil dates and their texts, first
 * without a time zone and then as a shop's wall clock sees them. Expected instants are built by
 * utc() from days_from_civil, so the round-trip test carries the later ones: if it fails, look
 * there first. The tests of local time create a ZoneScope before their first local conversion,
 * since the results depend on the zone in force.
 */
#include "platform/civil_time.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/zone_scope.hpp"

namespace pelvaro::platform {
namespace {

using test::ZoneScope;

// Days count from 1970-01-01, so the sum is Unix seconds: utc(1, 2, 30) = 86400 + 7200 + 1800 =
// 95400.
constexpr std::int64_t utc(std::int64_t days, std::int64_t h = 0, std::int64_t m = 0) {
  return days * 86400 + h * 3600 + m * 60;
}

TEST(CivilTimeTest, DaysAndDatesRoundTrip) {
  struct Case {
    CivilDate date;
    std::int64_t days;
  };
  // The rows sit on the epoch, the day before it (a negative count), a leap day in a century year,
  // and the day after the 28-day February of 1900.
  const Case cases[] = {
      {{1970, 1, 1}, 0},     {{1969, 12, 31}, -1},    {{2000, 2, 29}, 11016},
      {{2026, 12, 16}, 20803}, {{2027, 1, 1}, 20819}, {{1900, 3, 1}, -25508},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(days_from_civil(c.date), c.days) << date_text(c.date);
    EXPECT_EQ(civil_from_days(c.days), c.date) << c.days;
  }
  // Steps through about 2190 years on each side of 1970. ASSERT stops at the first mismatch
  // instead of reporting thousands.
  for (std::int64_t d = -800000; d <= 800000; d += 97) {
    ASSERT_EQ(days_from_civil(civil_from_days(d)), d);
  }
}

TEST(CivilTimeTest, ShopWallClockFollowsTzWithIstanbulAsDefault) {
  const std::int64_t new_year_utc = utc(days_from_civil({2027, 1, 1}));
  struct Case {
    const char* tz;
    std::int64_t instant;
    std::string date;
    std::string time;
    std::string rfc3339;
  };
  // An unset zone and an unknown one both give Istanbul time, and a leading colon before the name
  // changes nothing.
  const Case cases[] = {
      // 22:30 UTC on the 31st is 01:30 of the new year in Istanbul.
      {nullptr, new_year_utc - 5400, "2027-01-01", "01:30:00", "2027-01-01T01:30:00+03:00"},
      {"Europe/Istanbul", new_year_utc - 5400, "2027-01-01", "01:30:00", "2027-01-01T01:30:00+03:00"},
      {":Europe/Istanbul", new_year_utc - 5400, "2027-01-01", "01:30:00", "2027-01-01T01:30:00+03:00"},
      {"UTC", new_year_utc - 5400, "2026-12-31", "22:30:00", "2026-12-31T22:30:00+00:00"},
      {"America/New_York", new_year_utc, "2026-12-31", "19:00:00", "2026-12-31T19:00:00-05:00"},
      {"No/Such_Zone", new_year_utc - 5400, "2027-01-01", "01:30:00", "2027-01-01T01:30:00+03:00"},
  };
  for (const auto& c : cases) {
    ZoneScope zone(c.tz);
    EXPECT_EQ(local_date_text(c.instant), c.date) << (c.tz ? c.tz : "(unset)");
    EXPECT_EQ(local_time_text(c.instant), c.time) << (c.tz ? c.tz : "(unset)");
    EXPECT_EQ(format_local_rfc3339(c.instant), c.rfc3339) << (c.tz ? c.tz : "(unset)");
  }
}

TEST(CivilTimeTest, MonthAndDaySpansAreLocal) {
  ZoneScope zone("Europe/Istanbul");
  // Istanbul is three hours ahead of UTC, so its 1 December begins at 21:00 UTC on 30 November.
  const std::int64_t dec1 = utc(days_from_civil({2026, 12, 1})) - 3 * 3600;
  const std::int64_t jan1 = utc(days_from_civil({2027, 1, 1})) - 3 * 3600;
  // 23:59 on the last day and 00:01 on the first, Istanbul time.
  const UnixSpan december = local_month_span(jan1 - 60);
  // A span's end is the first second after it: December ends exactly where January begins, with no
  // gap or overlap.
  EXPECT_EQ(december.begin, dec1);
  EXPECT_EQ(december.end, jan1);
  const UnixSpan january = local_month_span(jan1 + 60);
  EXPECT_EQ(january.begin, jan1);
  EXPECT_EQ(local_month_span(2026, 12).begin, dec1);
  EXPECT_EQ(local_month_span(2026, 12).end, jan1);
  EXPECT_EQ(local_day_span(jan1 + 60).begin, jan1);
  EXPECT_EQ(local_day_span(jan1 + 60).end, jan1 + 86400);
  EXPECT_EQ(unix_from_local({2027, 1, 1}, 1, 30), jan1 + 5400);
}

TEST(CivilTimeTest, ADayWithAClockChangeKeepsItsTrueLength) {
  ZoneScope zone("Europe/Berlin");
  // 2026-03-29: clocks go from 02:00 to 03:00, the day lasts 23 hours.
  const std::int64_t noon = unix_from_local({2026, 3, 29}, 12);
  // The span must be 82800 seconds; adding a fixed 86400 to its begin would reach an hour into 30
  // March.
  const UnixSpan day = local_day_span(noon);
  EXPECT_EQ(day.end - day.begin, 23 * 3600);
  EXPECT_EQ(local_time_text(day.begin), "00:00:00");
  // A skipped wall-clock time lands after the change.
  EXPECT_EQ(local_time_text(unix_from_local({2026, 3, 29}, 2, 30)), "03:30:00");
}

TEST(CivilTimeTest, UtcRfc3339Text) {
  struct Case {
    std::int64_t seconds;
    std::string text;
  };
  // Instants before the epoch are clamped to it (-5 gives 00:00:00), and a year past 9999 takes
  // five digits.
  const Case cases[] = {
      {1, "1970-01-01T00:00:01Z"},           {-5, "1970-01-01T00:00:00Z"},
      {0, "1970-01-01T00:00:00Z"},           {1700000000, "2023-11-14T22:13:20Z"},
      {4107542400, "2100-03-01T00:00:00Z"},  {951782400, "2000-02-29T00:00:00Z"},
      {253402300800, "10000-01-01T00:00:00Z"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_utc_rfc3339(c.seconds), c.text) << c.seconds;
}

}  // namespace
}  // namespace pelvaro::platform
