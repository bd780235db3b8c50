/*
 * Finds an unused in-store barcode by starting from the current time in milliseconds and stepping
 * up by one until the database holds no such code. Nothing is reserved: the code stays free only
 * until someone stores it.
 */
#include "catalog/generated_barcode.hpp"

#include <fmt/format.h>

#include "db/try.hpp"
#include "hardware/barcode_generator.hpp"
#include "platform/clock.hpp"
#include "queries/catalog_lookups.hpp"

namespace pelvaro::catalog {

db::DbResult<std::string> free_generated_barcode_from(db::Connection& c, std::uint64_t start_value) {
  for (int i = 0; i < kGeneratedBarcodeTries; ++i) {
    // The start is reduced before i is added, so a huge start cannot overflow, and the second
    // remainder wraps the end round: from kTimeModulus - 1 the next try is 0.
    const std::uint64_t value = (start_value % hardware::kTimeModulus + static_cast<std::uint64_t>(i)) %
                                hardware::kTimeModulus;
    auto code = hardware::time_barcode_from_value(value);
    // A number that cannot be made into a barcode ends the search at once; only a taken one leads
    // to the next try.
    if (!code) return std::unexpected(db::DbError::validation(hardware::error_text(code.error())));
    auto taken = TRY(queries::barcode_exists(c, *code));
    if (!taken) return std::move(*code);
  }
  return std::unexpected(db::DbError::validation(
      fmt::format("Boş bir mağaza içi barkod bulunamadı ({} numara denendi)", kGeneratedBarcodeTries)));
}

db::DbResult<std::string> free_generated_barcode(db::Connection& c) {
  return free_generated_barcode_from(c, static_cast<std::uint64_t>(platform::unix_now_ms()));
}

}  // namespace pelvaro::catalog
