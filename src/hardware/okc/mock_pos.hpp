#pragma once
// The simulated terminal: approves every sale of a positive amount after its
// latency and fills fixed slips, without any device.
#include <cstdint>
#include <string_view>

#include "hardware/okc/payment_terminal.hpp"

namespace pelvaro::hardware::okc {

class MockPosTerminal final : public PaymentTerminal {
 public:
  explicit MockPosTerminal(std::uint64_t latency_ms) : latency_ms_(latency_ms) {}

  [[nodiscard]] TerminalResult<CardPaymentResult> sale(std::int64_t amount_kurus, std::uint8_t installment) override;
  [[nodiscard]] TerminalResult<bool> cancel(std::string_view reference) override;
  std::string_view display_name() const override { return "Pelvaro Mock POS (Simülatör)"; }

  std::uint64_t latency_ms() const { return latency_ms_; }

 private:
  std::uint64_t latency_ms_;
};

// The approved result the simulator gives at Unix time unix_seconds.
CardPaymentResult mock_sale_result(std::int64_t amount_kurus, std::uint8_t installment, std::uint64_t unix_seconds);

}  // namespace pelvaro::hardware::okc
