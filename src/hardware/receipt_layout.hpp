#pragma once
// The layout of a 42-column receipt: the whole ESC/POS byte stream of one
// print job, from initialisation to the optional cut. Pure computation: no
// clock, no device.
#include <cstdint>
#include <string>

#include "hardware/cp857.hpp"
#include "json/types/receipt_types.hpp"

namespace pelvaro::hardware {

// "19.99 TL", "-5.00 TL": kuruş divided by 100, two decimals, a point.
[[nodiscard]] std::string format_amount(std::int64_t kurus);
// "2x".
[[nodiscard]] std::string format_quantity(std::int64_t quantity);

[[nodiscard]] Bytes build_receipt(const ReceiptPrintJob& job);

}  // namespace pelvaro::hardware
