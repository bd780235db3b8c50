#pragma once
// Stock figures stay finite numbers. The REAL stock columns would otherwise
// take an infinity from arithmetic on huge figures (1.7e308 moved into a
// warehouse that already holds as much), and every listing and lookup that
// sums a product's rows would show it as null or as a clamped integer.
#include <string_view>

#include "db/connection.hpp"

namespace pelvaro::inventory {

// A figure given by the caller that is not a number.
inline constexpr std::string_view kStockNotFiniteText = "Stok miktarı geçerli bir sayı olmalıdır";
// A figure that an operation would compute beyond what can be held.
inline constexpr std::string_view kStockOutOfRangeText =
    "İşlem sonucunda stok miktarı geçerli bir sayı olmuyor: miktar çok büyük";

// Validation with kStockOutOfRangeText unless x is a finite number.
[[nodiscard]] db::DbResult<void> require_finite_stock_result(double x);

// Run inside a job that changed the product's warehouse stock, after its
// writes: the product's total over every warehouse (which the listings
// show) must still be a finite number, and so every row. Otherwise
// Validation with kStockOutOfRangeText, and the job rolls back.
[[nodiscard]] db::DbResult<void> check_product_stock_total(db::Connection& conn, std::string_view product_id);

}  // namespace pelvaro::inventory
