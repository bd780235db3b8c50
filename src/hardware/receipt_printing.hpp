#pragma once
// print_receipt: lays out the job's receipt and sends it to the job's
// printer. Touches no database.
#include <expected>

#include "hardware/print_error.hpp"
#include "json/types/receipt_types.hpp"

namespace pelvaro::hardware {

[[nodiscard]] std::expected<PrintResult, PrintError> print_receipt(const ReceiptPrintJob& job);

}  // namespace pelvaro::hardware
