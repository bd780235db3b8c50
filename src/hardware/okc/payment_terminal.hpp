#pragma once
// Card payments on a payment terminal beside the till: the interface every
// terminal implements, its error type, the factory that builds a terminal
// from the page's selection, and the two card commands' bodies.
//
// A terminal object lives for one command call: it is built after the
// arguments are read, runs one operation, and is dropped. Terminals share no
// state, so two card commands may run at the same time.
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "json/types/device_types.hpp"

namespace pelvaro::hardware::okc {

enum class PaymentTerminalErrorKind : std::uint8_t {
  ConnectionFailed,
  Timeout,
  Declined,
  Cancelled,
  InvalidAmount,
  Protocol,
};

struct [[nodiscard]] PaymentTerminalError {
  PaymentTerminalErrorKind kind = PaymentTerminalErrorKind::Protocol;
  std::string text;          // ConnectionFailed, Timeout, Protocol; the message of Declined
  std::string code;          // Declined only
  std::int64_t amount = 0;   // InvalidAmount only

  static PaymentTerminalError connection_failed(std::string t) {
    return {PaymentTerminalErrorKind::ConnectionFailed, std::move(t), {}, 0};
  }
  static PaymentTerminalError timeout(std::string t) { return {PaymentTerminalErrorKind::Timeout, std::move(t), {}, 0}; }
  static PaymentTerminalError declined(std::string c, std::string message) {
    return {PaymentTerminalErrorKind::Declined, std::move(message), std::move(c), 0};
  }
  static PaymentTerminalError cancelled() { return {PaymentTerminalErrorKind::Cancelled, {}, {}, 0}; }
  static PaymentTerminalError invalid_amount(std::int64_t a) {
    return {PaymentTerminalErrorKind::InvalidAmount, {}, {}, a};
  }
  static PaymentTerminalError protocol(std::string t) { return {PaymentTerminalErrorKind::Protocol, std::move(t), {}, 0}; }

  // The Turkish text the cashier sees.
  std::string display() const;

  friend bool operator==(const PaymentTerminalError&, const PaymentTerminalError&) = default;
};

// The command's error string (found by the dispatcher through ADL).
std::string error_text(const PaymentTerminalError& e);

template <class T>
using TerminalResult = std::expected<T, PaymentTerminalError>;

class PaymentTerminal {
 public:
  virtual ~PaymentTerminal() = default;
  // Starts a card sale of amount_kurus. A failed sale is an error, never a
  // result whose success is false.
  [[nodiscard]] virtual TerminalResult<CardPaymentResult> sale(std::int64_t amount_kurus,
                                                               std::uint8_t installment) = 0;
  // Asks the terminal to cancel an earlier transaction; true when it reports
  // the transaction cancelled.
  [[nodiscard]] virtual TerminalResult<bool> cancel(std::string_view reference) = 0;
  // The terminal kind's fixed name, for screens that show it.
  virtual std::string_view display_name() const = 0;
};

// Builds the terminal the mode selects. Never fails; a terminal that cannot
// be reached fails its operation instead.
std::unique_ptr<PaymentTerminal> create_payment_terminal(const PosDeviceMode& mode);

// Latency of the simulated terminal when the mode gives none.
inline constexpr std::uint64_t default_mock_latency_ms = 400;

// process_card_payment: without a mode the simulated terminal answers.
[[nodiscard]] TerminalResult<CardPaymentResult> process_card_payment(std::int64_t amount_kurus,
                                                                     std::uint8_t installment,
                                                                     const std::optional<PosDeviceMode>& mode);

// cancel_card_payment: without a mode the simulated terminal answers after
// half of a 200 ms latency.
[[nodiscard]] TerminalResult<bool> cancel_card_payment(const std::string& reference_id,
                                                       const std::optional<PosDeviceMode>& mode);

// An amount in kuruş as slips print it: "123.45 TL".
std::string slip_amount_text(std::int64_t amount_kurus);

}  // namespace pelvaro::hardware::okc
