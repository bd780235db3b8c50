#include "hardware/printer_target.hpp"

#include <fmt/format.h>

#include "hardware/spooler.hpp"
#include "hardware/tcp_printer.hpp"

namespace pelvaro::hardware {

std::expected<std::string, PrintError> send_to_target(const PrinterTarget& target, std::span<const std::uint8_t> bytes,
                                                      std::string_view document_name,
                                                      const TargetDescriptions& descriptions) {
  if (const auto* usb = std::get_if<PrinterTarget::Usb>(&target.value)) {
    auto sent = print_raw_to_spooler(usb->printer_name, document_name, bytes);
    if (!sent) return std::unexpected(PrintError{std::move(sent.error())});
    return fmt::format(fmt::runtime(descriptions.usb), usb->printer_name);
  }
  const auto& net = std::get<PrinterTarget::Network>(target.value);
  auto sent = send_to_network_printer(net.host, net.port, bytes);
  if (!sent) return std::unexpected(PrintError{std::move(sent.error())});
  return fmt::format(fmt::runtime(descriptions.network), net.host, net.port);
}

}  // namespace pelvaro::hardware
