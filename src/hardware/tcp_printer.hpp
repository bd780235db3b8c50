#pragma once
// Raw bytes to a network printer's TCP port (9100 on most receipt and label
// printers). Only printers on the shop's own network are reached: every
// address a host resolves to must lie in a private or link-local range, or
// nothing is connected to.
#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>

#include "hardware/print_error.hpp"

namespace pelvaro::hardware {

// Resolving and connecting, each, when the caller gives no time-out.
inline constexpr std::chrono::milliseconds kPrinterTimeout{5'000};
// A write during which the printer takes no byte for this long fails.
inline constexpr std::chrono::milliseconds kPrinterStallTimeout{30'000};

// IPv4 10/8, 172.16/12, 192.168/16, 169.254/16; IPv6 fc00::/7, fe80::/10.
// Everything else (loopback, unspecified, broadcast, multicast, IPv4-mapped
// IPv6, public) is refused. Takes an IP literal; anything else is refused.
[[nodiscard]] bool is_allowed_printer_address(std::string_view ip_literal);

// Resolves host (trimmed) and port, checks every address, connects to the
// first that accepts, writes all bytes and closes.
[[nodiscard]] std::expected<void, NetworkPrinterError> send_to_network_printer(
    std::string_view host, std::uint16_t port, std::span<const std::uint8_t> bytes,
    std::optional<std::chrono::milliseconds> timeout = std::nullopt,
    std::chrono::milliseconds stall_timeout = kPrinterStallTimeout);

#if PELVARO_TEST_HOOKS
namespace test_hooks {
// Lets 127.0.0.1 (that address only) pass the address policy, so tests can
// print to listeners on this machine. Compiled into test builds only.
void allow_loopback_printer(bool on);
}  // namespace test_hooks
#endif

}  // namespace pelvaro::hardware
