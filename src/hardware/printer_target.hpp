#pragma once
// Sends a finished byte stream to where a print command's target points:
// a system printer queue or a network printer. Shared by receipts and labels.
#include <chrono>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "hardware/print_error.hpp"
#include "json/types/receipt_types.hpp"

namespace pelvaro::hardware {

// How the answer names the printer: one template for a queue ("{}": its
// name), one for a network printer ("{}:{}": host as given, port).
struct TargetDescriptions {
  std::string_view usb;
  std::string_view network;
};

// Sends bytes; on success returns the filled description.
// With `printed_within`, a queue's job counts only once its printer has
// taken it (print_raw_to_spooler).
[[nodiscard]] std::expected<std::string, PrintError> send_to_target(
    const PrinterTarget& target, std::span<const std::uint8_t> bytes, std::string_view document_name,
    const TargetDescriptions& descriptions, std::chrono::milliseconds printed_within = std::chrono::milliseconds(0));

}  // namespace pelvaro::hardware
