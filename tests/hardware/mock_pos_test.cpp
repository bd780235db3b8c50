// The simulated terminal: its result, slips and refusals.
#include <gtest/gtest.h>
#include <unicode/utf8.h>

#include <string>
#include <vector>

#include "hardware/okc/mock_pos.hpp"
#include "hardware/okc/payment_terminal.hpp"

namespace pelvaro::hardware::okc {
namespace {

std::vector<std::string> lines_of(const std::string& s) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    const std::size_t nl = s.find('\n', start);
    out.push_back(s.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return out;
}

std::int32_t code_points(const std::string& s) {
  std::int32_t count = 0;
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(s.size());) {
    UChar32 c = 0;
    U8_NEXT(s.data(), i, static_cast<std::int32_t>(s.size()), c);
    ++count;
  }
  return count;
}

TEST(MockPos, SaleResultAndSlips) {
  const CardPaymentResult r = mock_sale_result(12345, 1, 1'700'000'123);
  EXPECT_TRUE(r.success);
  EXPECT_EQ(r.provision_code, "000861");
  EXPECT_EQ(r.rrn, "001700000123");
  EXPECT_EQ(r.card_masked_pan, "5400 **** **** 8812");
  EXPECT_EQ(r.card_brand, "Mastercard / Bonus");
  EXPECT_EQ(r.amount_kurus, 12345);
  EXPECT_EQ(r.installment, 1);
  EXPECT_EQ(r.timestamp, 1'700'000'123U);
  const std::string stars(42, '*');
  EXPECT_EQ(lines_of(r.slip_merchant_copy), (std::vector<std::string>{
                                                stars,
                                                "*        PELVARO MOCK EFT-POS SLIP       *",
                                                "*             İSYERİ NÜSHASI             *",
                                                stars,
                                                "TARİH/SAAT: 2026-09-25",
                                                "KART: 5400 **** **** 8812 (Mastercard)",
                                                "ÜYE İSYERİ: 0001928374",
                                                "TERMİNAL NO: PELVARO_POS_01",
                                                "PROVİZYON KODU: 000861",
                                                "RRN / REF NO: 001700000123",
                                                "TAKSİT: TEK ÇEKİM",
                                                "TUTAR: 123.45 TL",
                                                "DURUM: ONAYLANDI (00)",
                                                stars,
                                            }));
  EXPECT_EQ(lines_of(r.slip_customer_copy), (std::vector<std::string>{
                                                stars,
                                                "*        PELVARO MOCK EFT-POS SLIP       *",
                                                "*             MÜSTERİ NÜSHASI            *",
                                                stars,
                                                "TARİH/SAAT: 2026-09-25",
                                                "KART: 5400 **** **** 8812",
                                                "PROVİZYON: 000861",
                                                "TUTAR: 123.45 TL",
                                                "DURUM: ISLEM BASARILI",
                                                "Mali Değeri Yoktur - Bilgi Fişidir",
                                                stars,
                                            }));
  for (const auto* slip : {&r.slip_merchant_copy, &r.slip_customer_copy}) {
    const auto lines = lines_of(*slip);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(code_points(lines[i]), 42) << lines[i];
  }
}

TEST(MockPos, InstallmentAndAmountTexts) {
  struct Case {
    std::int64_t amount;
    std::uint8_t installment;
    std::string taksit;
    std::string tutar;
  };
  const std::vector<Case> cases{
      {1, 0, "TAKSİT: TEK ÇEKİM", "TUTAR: 0.01 TL"},
      {100, 1, "TAKSİT: TEK ÇEKİM", "TUTAR: 1.00 TL"},
      {99999, 6, "TAKSİT: 6 TAKSİT", "TUTAR: 999.99 TL"},
      {250'000'000, 255, "TAKSİT: 255 TAKSİT", "TUTAR: 2500000.00 TL"},
  };
  for (const auto& c : cases) {
    const auto lines = lines_of(mock_sale_result(c.amount, c.installment, 0).slip_merchant_copy);
    EXPECT_EQ(lines[10], c.taksit);
    EXPECT_EQ(lines[11], c.tutar);
  }
  EXPECT_EQ(mock_sale_result(5, 1, 0).provision_code, "000000");
}

TEST(MockPos, Refusals) {
  MockPosTerminal mock(60'000);  // a wait here would hang the test
  for (const std::int64_t amount : {0L, -250L}) {
    auto r = mock.sale(amount, 1);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().display(),
              "Geçersiz Ödeme Tutarı: " + std::to_string(amount) + " kuruş (0 veya negatif olamaz)");
  }
  auto c = mock.cancel("   ");
  ASSERT_FALSE(c.has_value());
  EXPECT_EQ(c.error().display(), "Protokol / Veri Hatası: Geçersiz referans ID");
}

TEST(MockPos, NoLatencyAnswersAtOnce) {
  MockPosTerminal mock(0);
  auto r = mock.sale(500, 3);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->amount_kurus, 500);
  EXPECT_EQ(r->installment, 3);
  auto c = mock.cancel(" RRN-1 ");
  ASSERT_TRUE(c.has_value());
  EXPECT_TRUE(*c);
  EXPECT_EQ(mock.display_name(), "Pelvaro Mock POS (Simülatör)");
}

}  // namespace
}  // namespace pelvaro::hardware::okc
