#pragma once
// A clock-based "869" barcode for a product card that brings none, stepped
// past codes that are already stored so the product never ends up without one.
#include <cstdint>
#include <string>

#include "db/connection.hpp"

namespace pelvaro::catalog {

// How many neighbouring numbers are tried before giving up.
inline constexpr int kGeneratedBarcodeTries = 1000;

// Starts at the clock's value (milliseconds modulo 10^9) and steps to the next
// number while the code is taken. A failing existence test ends the search with
// its error; a run of taken codes ends it with a Validation error.
[[nodiscard]] db::DbResult<std::string> free_generated_barcode(db::Connection& c);
[[nodiscard]] db::DbResult<std::string> free_generated_barcode_from(db::Connection& c, std::uint64_t start_value);

}  // namespace pelvaro::catalog
