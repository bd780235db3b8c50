#include "sales/sale_clock.hpp"

#include <fmt/format.h>

#include <string>

#include "platform/civil_time.hpp"

namespace pelvaro::sales {
namespace {

// The last second of 9999-12-31: later instants have no four-digit year.
constexpr std::int64_t kLastShownTime = 253402300799;

// "17.12.2026 20:10" in the shop's zone; an instant no calendar shows is
// named by its number.
std::string shown(std::int64_t unix_seconds) {
  if (unix_seconds < 0 || unix_seconds > kLastShownTime) return fmt::format("geçersiz zaman ({})", unix_seconds);
  const platform::LocalDateTime t = platform::local_from_unix(unix_seconds);
  return fmt::format("{:02}.{:02}.{:04} {:02}:{:02}", t.date.day, t.date.month, t.date.year, t.hour, t.minute);
}

}  // namespace

db::DbResult<void> check_sale_clock(std::int64_t created_at, std::int64_t now) {
  static const std::int64_t earliest = platform::unix_from_local(platform::CivilDate{2000, 1, 1});
  const bool early = created_at < earliest;
  // Both are past 1970 here (unix_now gives no earlier time): no overflow.
  const bool ahead = !early && created_at - now > kSaleClockAhead;
  if (!early && !ahead) return {};
  return std::unexpected(db::DbError::validation(fmt::format(
      "Kasa saati hatalı görünüyor: satışın tarihi {} ({}), bu bilgisayarın saati {}. Kasanın tarih ve saatini "
      "düzeltip satışı yeniden kaydedin.",
      shown(created_at), early ? "2000 yılından önce" : "bilgisayarın saatinden bir günden fazla ileride",
      shown(now))));
}

}  // namespace pelvaro::sales
