/*
 * Routes a finished byte stream to a printer queue or a network printer and brings both outcomes
 * to one type: the filled description, or the sender's error wrapped in PrintError. The document
 * name and printed_within reach only the queue; the network branch has no use for them.
 */
#include "hardware/printer_target.hpp"

#include <fmt/format.h>

#include "hardware/spooler.hpp"
#include "hardware/tcp_printer.hpp"
#include "platform/overloaded.hpp"

namespace pelvaro::hardware {

[[nodiscard]] std::expected<std::string, PrintError> send_to_target(const PrinterTarget& target, std::span<const std::uint8_t> bytes,
                                                      std::string_view document_name,
                                                      const TargetDescriptions& descriptions,
                                                      std::chrono::milliseconds printed_within) {
  using Sent = std::expected<std::string, PrintError>;
  return std::visit(
      platform::Overloaded{
          [&](const PrinterTarget::Usb& usb) -> Sent {
            auto sent = print_raw_to_spooler(usb.printer_name, document_name, bytes, printed_within);
            if (!sent) return std::unexpected(PrintError{std::move(sent.error())});
            // The template is known only at run time, so fmt cannot check it while compiling and
            // throws if it asks for more arguments than it gets. "USB/CUPS ({})" with the queue
            // "Kasa" gives "USB/CUPS (Kasa)".
            return fmt::format(fmt::runtime(descriptions.usb), usb.printer_name);
          },
          [&](const PrinterTarget::Network& net) -> Sent {
            auto sent = send_to_network_printer(net.host, net.port, bytes);
            if (!sent) return std::unexpected(PrintError{std::move(sent.error())});
            return fmt::format(fmt::runtime(descriptions.network), net.host, net.port);
          },
      },
      target.value);
}

}  // namespace pelvaro::hardware
