/*
 * Stands in for a card terminal without any device: a sale with a positive amount is approved, and
 * a cancel with a non-blank reference succeeds, each after a configurable wait. mock_sale_result
 * takes the time as an argument and reads no clock itself, so a caller can fix the codes it
 * produces.
 */
#include "hardware/okc/mock_pos.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <thread>

#include "platform/text.hpp"
#include "platform/clock.hpp"

namespace pelvaro::hardware::okc {
namespace {

constexpr std::string_view stars = "******************************************";

void wait_ms(std::uint64_t ms) {
  if (ms == 0) return;
  // Kept within the signed range so that a huge latency waits instead of wrapping to none.
  constexpr auto most = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<std::int64_t>(std::min(ms, most))));
}

}  // namespace

CardPaymentResult mock_sale_result(std::int64_t amount_kurus, std::uint8_t installment, std::uint64_t s) {
  // The second modulo keeps the product at six digits: a remainder of 200000 times 7 is 1400000,
  // which becomes "400000".
  const std::string provision = fmt::format("{:06}", (7 * (s % 1'000'000)) % 1'000'000);
  // Seconds since 1970 have ten digits at present, so the padding puts two zeros in front.
  const std::string rrn = fmt::format("{:012}", s % 1'000'000'000'000ULL);
  const std::string amount = slip_amount_text(amount_kurus);
  // Counts 0 and 1 both mean a single payment.
  const std::string taksit = installment <= 1 ? std::string("TEK ÇEKİM") : fmt::format("{} TAKSİT", installment);

  CardPaymentResult r;
  r.success = true;
  r.provision_code = provision;
  r.rrn = rrn;
  r.card_masked_pan = "5400 **** **** 8812";
  r.card_brand = "Mastercard / Bonus";
  // Numbered placeholders let the star line be passed once and printed three times.
  r.slip_merchant_copy = fmt::format(
      "{0}\n"
      "*        PELVARO MOCK EFT-POS SLIP       *\n"
      "*             İSYERİ NÜSHASI             *\n"
      "{0}\n"
      "TARİH/SAAT: 2026-09-25\n"
      "KART: 5400 **** **** 8812 (Mastercard)\n"
      "ÜYE İSYERİ: 0001928374\n"
      "TERMİNAL NO: PELVARO_POS_01\n"
      "PROVİZYON KODU: {1}\n"
      "RRN / REF NO: {2}\n"
      "TAKSİT: {3}\n"
      "TUTAR: {4}\n"
      "DURUM: ONAYLANDI (00)\n"
      "{0}",
      stars, provision, rrn, taksit, amount);
  // The numbering differs from the merchant copy: {2} is the amount here and the RRN there, so the
  // argument lists are not interchangeable.
  r.slip_customer_copy = fmt::format(
      "{0}\n"
      "*        PELVARO MOCK EFT-POS SLIP       *\n"
      "*             MÜSTERİ NÜSHASI            *\n"
      "{0}\n"
      "TARİH/SAAT: 2026-09-25\n"
      "KART: 5400 **** **** 8812\n"
      "PROVİZYON: {1}\n"
      "TUTAR: {2}\n"
      "DURUM: ISLEM BASARILI\n"
      "Mali Değeri Yoktur - Bilgi Fişidir\n"
      "{0}",
      stars, provision, amount);
  r.amount_kurus = amount_kurus;
  r.installment = installment;
  r.timestamp = s;
  return r;
}

TerminalResult<CardPaymentResult> MockPosTerminal::sale(std::int64_t amount_kurus, std::uint8_t installment) {
  // Checked before the wait, so an invalid amount fails at once.
  if (amount_kurus <= 0) return std::unexpected(PaymentTerminalError::invalid_amount(amount_kurus));
  wait_ms(latency_ms_);
  return mock_sale_result(amount_kurus, installment, static_cast<std::uint64_t>(platform::unix_now()));
}

TerminalResult<bool> MockPosTerminal::cancel(std::string_view reference) {
  if (platform::is_blank(reference)) return std::unexpected(PaymentTerminalError::protocol("Geçersiz referans ID"));
  // A cancel waits half as long as a sale; the division is integral, so a latency of 1 gives no
  // wait.
  wait_ms(latency_ms_ / 2);
  return true;
}

}  // namespace pelvaro::hardware::okc
