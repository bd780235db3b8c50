#pragma once
// The date a sale carries dates its books (its journal entry's year, its
// e-Archive row): a till whose clock is off (a flat battery resets it to
// 1970, a mistyped year runs it ahead) is refused before anything is written.
#include <cstdint>

#include "db/error.hpp"

namespace pelvaro::sales {

// How far past the machine's clock a sale's date may be: one day.
inline constexpr std::int64_t kSaleClockAhead = 24 * 60 * 60;

// "Kasa saati hatalı görünüyor: …" when `created_at` lies before 2000-01-01
// (the shop's day) or more
// than a day after `now`; the text names both times.
[[nodiscard]] db::DbResult<void> check_sale_clock(std::int64_t created_at, std::int64_t now);

}  // namespace pelvaro::sales
