#pragma once
// The GMP-3 client: a fiscal ÖKC terminal reached over TCP. Every operation
// opens its own connection, sends one request frame, reads one reply frame,
// and closes the connection before judging the reply. Nothing is retried.
#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "hardware/okc/payment_terminal.hpp"

namespace pelvaro::hardware::okc {

// How long the card holder has on the terminal.
inline constexpr std::chrono::milliseconds gmp3_read_timeout{45'000};
// Resolving and connecting together.
inline constexpr std::chrono::milliseconds gmp3_connect_timeout{5'000};
// Reply buffers: longer replies are cut here and then fail the frame checks.
inline constexpr std::size_t gmp3_sale_reply_cap = 1024;
inline constexpr std::size_t gmp3_cancel_reply_cap = 512;

class Gmp3Client final : public PaymentTerminal {
 public:
  Gmp3Client(std::string host, std::uint16_t port, std::chrono::milliseconds read_timeout,
             std::chrono::milliseconds connect_timeout = gmp3_connect_timeout)
      : host_(std::move(host)), port_(port), read_timeout_(read_timeout), connect_timeout_(connect_timeout) {}

  [[nodiscard]] TerminalResult<CardPaymentResult> sale(std::int64_t amount_kurus, std::uint8_t installment) override;
  [[nodiscard]] TerminalResult<bool> cancel(std::string_view reference) override;
  std::string_view display_name() const override { return "GİB GMP-3 TCP/IP ÖKC Terminali"; }

  const std::string& host() const { return host_; }
  std::uint16_t port() const { return port_; }
  std::chrono::milliseconds read_timeout() const { return read_timeout_; }

 private:
  std::string host_;
  std::uint16_t port_;
  std::chrono::milliseconds read_timeout_;
  std::chrono::milliseconds connect_timeout_;
};

// Judges a whole sale reply as read from the terminal; unix_seconds fills
// the provision code and RRN when the reply carries none.
[[nodiscard]] TerminalResult<CardPaymentResult> judge_gmp3_sale_reply(std::span<const std::uint8_t> reply, std::int64_t amount_kurus,
                                                        std::uint8_t installment, std::uint64_t unix_seconds);

// Judges a whole cancel reply: true when the terminal cancelled.
[[nodiscard]] TerminalResult<bool> judge_gmp3_cancel_reply(std::span<const std::uint8_t> reply);

}  // namespace pelvaro::hardware::okc
