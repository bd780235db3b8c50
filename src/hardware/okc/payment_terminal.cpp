/*
 * Runs one sale or one cancel on the card terminal a mode selects, and words terminal errors for
 * the cashier. Both commands settle on a mode, have the factory build the matching terminal, call
 * one operation on it and hand its result back unchanged. The terminal belongs to a local
 * unique_ptr, so it is destroyed when the command returns and nothing here is kept between calls.
 */
#include "hardware/okc/payment_terminal.hpp"

#include <fmt/format.h>

#include <type_traits>
#include <variant>

#include "hardware/okc/android_pos_client.hpp"
#include "hardware/okc/gmp3_client.hpp"
#include "hardware/okc/mock_pos.hpp"
#include "platform/random_id.hpp"
#include "platform/text.hpp"
#include "platform/money_text.hpp"
#include "platform/overloaded.hpp"

namespace pelvaro::hardware::okc {

// Each enumerator returns inside the switch; the return after it catches a value outside the enum
// and words it as a protocol error. invalid_amount(-5), for example, reads "Geçersiz Ödeme Tutarı:
// -5 kuruş (0 veya negatif olamaz)".
std::string PaymentTerminalError::display() const {
  switch (kind) {
    case PaymentTerminalErrorKind::ConnectionFailed:
      return fmt::format("EFT-POS Cihazına Bağlanılamadı: {}", text);
    case PaymentTerminalErrorKind::Timeout:
      return fmt::format("İşlem Zaman Aşımına Uğradı: {}", text);
    case PaymentTerminalErrorKind::Declined:
      return fmt::format("Banka/POS Ödemeyi Reddetti [Kod: {}]: {}", code, text);
    case PaymentTerminalErrorKind::Cancelled:
      return "İşlem Kullanıcı/Kasiyer Tarafından İptal Edildi";
    case PaymentTerminalErrorKind::InvalidAmount:
      return fmt::format("Geçersiz Ödeme Tutarı: {} kuruş (0 veya negatif olamaz)", amount);
    case PaymentTerminalErrorKind::Protocol:
      return fmt::format("Protokol / Veri Hatası: {}", text);
  }
  return fmt::format("Protokol / Veri Hatası: {}", text);
}

std::string error_text(const PaymentTerminalError& e) { return e.display(); }

std::unique_ptr<PaymentTerminal> create_payment_terminal(const PosDeviceMode& mode) {
  // The visit needs a branch for each alternative of the mode. The branches spell out their return
  // type because it has to be the same for all, while each make_unique yields a different one.
  return std::visit(
      platform::Overloaded{
          [](const PosDeviceMode::Mock& m) -> std::unique_ptr<PaymentTerminal> {
            // Only an absent latency becomes 400 ms; a given 0 stays 0.
            return std::make_unique<MockPosTerminal>(m.latency_ms.value_or(default_mock_latency_ms));
          },
          [](const PosDeviceMode::AndroidRest& m) -> std::unique_ptr<PaymentTerminal> {
            return std::make_unique<AndroidPosClient>(m.base_url);
          },
          [](const PosDeviceMode::Gmp3Tcp& m) -> std::unique_ptr<PaymentTerminal> {
            return std::make_unique<Gmp3Client>(platform::trim(m.host), m.port, gmp3_read_timeout);
          },
      },
      mode.value);
}

[[nodiscard]] TerminalResult<CardPaymentResult> process_card_payment(std::int64_t amount_kurus, std::uint8_t installment,
                                                       const std::optional<PosDeviceMode>& mode) {
  const PosDeviceMode chosen = mode ? *mode : PosDeviceMode{PosDeviceMode::Mock{default_mock_latency_ms}};
  auto terminal = create_payment_terminal(chosen);
  return terminal->sale(amount_kurus, installment);
}

[[nodiscard]] TerminalResult<bool> cancel_card_payment(const std::string& reference_id, const std::optional<PosDeviceMode>& mode) {
  // The simulated cancel waits half its latency, so the default waits 100 ms.
  const PosDeviceMode chosen = mode ? *mode : PosDeviceMode{PosDeviceMode::Mock{200}};
  auto terminal = create_payment_terminal(chosen);
  // A result holding false still tests as true, so a caller has to read the value as well as check
  // for an error.
  return terminal->cancel(reference_id);
}

std::string slip_amount_text(std::int64_t amount_kurus) { return platform::lira_tl_text(amount_kurus); }

}  // namespace pelvaro::hardware::okc
