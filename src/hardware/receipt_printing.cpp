#include "hardware/receipt_printing.hpp"

#include "hardware/printer_target.hpp"
#include "hardware/receipt_layout.hpp"
#include "platform/clock.hpp"
#include "db/try.hpp"

namespace pelvaro::hardware {
namespace {

// A receipt counts as printed once its printer has taken it; one that has
// not within this long is cancelled and told, and the till offers to print
// it again.
constexpr std::chrono::milliseconds kReceiptPrintedWithin = std::chrono::seconds(5);

}  // namespace

[[nodiscard]] std::expected<PrintResult, PrintError> print_receipt(const ReceiptPrintJob& job) {
  const auto start = std::chrono::steady_clock::now();
  const Bytes bytes = build_receipt(job);
  auto description = TRY(
      send_to_target(job.target, bytes, job.receipt_no, {"USB/CUPS ({})", "Ağ TCP/IP ({}:{})"}, kReceiptPrintedWithin));
  return PrintResult{true, bytes.size(), std::move(description), platform::milliseconds_since(start)};
}

}  // namespace pelvaro::hardware
