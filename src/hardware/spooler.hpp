#pragma once
// Printers installed in the system: RAW jobs to a named queue and the list
// of queue names, on the platform's printing layer.
#include <chrono>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hardware/print_error.hpp"

namespace pelvaro::hardware {

// The list answered when the system cannot tell its printers.
inline constexpr std::string_view kFallbackPrinterName = "Microsoft Print to PDF";

// One RAW document to the queue printer_name (used untrimmed; a blank name
// is refused; an empty stream is no document and sends nothing). Returns
// the number of bytes written. With `printed_within`, only once the printer
// has taken them (platform/printing.hpp): a job not printed by then is
// cancelled and refused as NotPrinted.
[[nodiscard]] std::expected<std::uint64_t, SpoolerError> print_raw_to_spooler(
    std::string_view printer_name, std::string_view document_name, std::span<const std::uint8_t> bytes,
    std::chrono::milliseconds printed_within = std::chrono::milliseconds(0));

// The names of the installed printers, in the system's order; the fallback
// list when the system's printer service cannot be asked.
[[nodiscard]] std::expected<std::vector<std::string>, SpoolerError> query_installed_printers();

// Printer names from the raw names the system gave: invalid UTF-8 replaced
// by U+FFFD, each name trimmed, empty ones left out; order kept, nothing
// sorted or merged.
[[nodiscard]] std::vector<std::string> collect_printer_names(std::span<const std::string> raw_names);

}  // namespace pelvaro::hardware
