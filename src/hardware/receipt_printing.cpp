#include "hardware/receipt_printing.hpp"

#include "hardware/printer_target.hpp"
#include "hardware/receipt_layout.hpp"
#include "platform/clock.hpp"
#include "db/try.hpp"

namespace pelvaro::hardware {

[[nodiscard]] std::expected<PrintResult, PrintError> print_receipt(const ReceiptPrintJob& job) {
  const auto start = std::chrono::steady_clock::now();
  const Bytes bytes = build_receipt(job);
  auto description = TRY(send_to_target(job.target, bytes, job.receipt_no, {"USB/CUPS ({})", "Ağ TCP/IP ({}:{})"}));
  return PrintResult{true, bytes.size(), std::move(description), platform::milliseconds_since(start)};
}

}  // namespace pelvaro::hardware
