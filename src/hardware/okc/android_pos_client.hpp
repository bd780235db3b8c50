#pragma once
// The Android terminal client: a card-payment app on an Android ÖKC device,
// reached with one JSON POST per operation. TLS certificates are always
// verified, redirects are never followed, and plain http is used only
// towards loopback, private and link-local addresses.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "hardware/okc/payment_terminal.hpp"

namespace pelvaro::hardware::okc {

// From the start of a request until its reply body has been read.
inline constexpr std::chrono::milliseconds android_request_timeout{60'000};
// Reply bodies longer than this are not read.
inline constexpr std::size_t android_reply_cap = 1024 * 1024;

class AndroidPosClient final : public PaymentTerminal {
 public:
  // Trailing '/' characters of base_url are dropped; nothing else is.
  explicit AndroidPosClient(std::string_view base_url,
                            std::chrono::milliseconds request_timeout = android_request_timeout);

  [[nodiscard]] TerminalResult<CardPaymentResult> sale(std::int64_t amount_kurus, std::uint8_t installment) override;
  [[nodiscard]] TerminalResult<bool> cancel(std::string_view reference) override;
  std::string_view display_name() const override { return "Android ÖKC / REST Terminali"; }

  const std::string& base_url() const { return base_url_; }

 private:
  std::string base_url_;
  std::chrono::milliseconds request_timeout_;
};

// Whether an IP address text is loopback, private (RFC 1918, IPv6 unique
// local) or link-local: the only places plain http may go.
bool is_local_network_address(std::string_view ip);

}  // namespace pelvaro::hardware::okc
