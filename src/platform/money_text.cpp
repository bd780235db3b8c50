/*
 * Formats kuruş amounts by splitting an unsigned magnitude into lira and two kuruş digits, with
 * the sign put in front separately. The plain point and comma forms share one helper, the grouped
 * form builds its own digits, and the numeric forms divide directly.
 */
#include "platform/money_text.hpp"

#include <fmt/format.h>

namespace pelvaro::platform {
namespace {

// Two's complement negation in unsigned arithmetic: exact for INT64_MIN too.
std::uint64_t magnitude_of(std::int64_t kurus) {
  return kurus < 0 ? (~static_cast<std::uint64_t>(kurus) + 1) : static_cast<std::uint64_t>(kurus);
}

// The sign can't come from the quotient: -5 has a lira part of 0, yet must read -0.05.
std::string lira_with(std::int64_t kurus, char separator) {
  const bool negative = kurus < 0;
  const std::uint64_t magnitude = magnitude_of(kurus);
  return fmt::format("{}{}{}{:02}", negative ? "-" : "", magnitude / 100, separator, magnitude % 100);
}

}  // namespace

std::string lira_text(std::int64_t kurus) { return lira_with(kurus, '.'); }

std::string lira_tl_text(std::int64_t kurus) { return lira_with(kurus, '.') + " TL"; }

std::string lira_turkish_text(std::int64_t kurus) {
  const bool negative = kurus < 0;
  const std::uint64_t magnitude = negative ? (~static_cast<std::uint64_t>(kurus) + 1) : static_cast<std::uint64_t>(kurus);
  const std::string whole = fmt::format("{}", magnitude / 100);
  std::string grouped;
  for (std::size_t i = 0; i < whole.size(); ++i) {
    // A point goes in wherever a multiple of three digits remains: 1234567 gets one at i = 1 (6
    // left) and at i = 4 (3 left). The i > 0 test keeps 123 from starting with one.
    if (i > 0 && (whole.size() - i) % 3 == 0) grouped += '.';
    grouped += whole[i];
  }
  return fmt::format("{}{},{:02} TL", negative ? "-" : "", grouped, magnitude % 100);
}

std::string lira_comma_text(std::int64_t kurus) { return lira_with(kurus, ','); }

double lira_number(std::int64_t kurus) { return static_cast<double>(kurus) / 100.0; }

double percent_number(std::int64_t basis_points) { return static_cast<double>(basis_points) / 100.0; }

std::int64_t whole_lira(std::int64_t kurus) { return kurus / 100; }

std::string rate_label(std::int64_t basis_points) { return fmt::format("%{}", basis_points / 100); }

}  // namespace pelvaro::platform
