// The simulated terminal, the terminal factory and the error texts.
#include <gtest/gtest.h>
#include <unicode/utf8.h>

#include <string>
#include <vector>

#include "hardware/okc/android_pos_client.hpp"
#include "hardware/okc/gmp3_client.hpp"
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

TEST(PaymentTerminalFactory, BuildsTheSelectedTerminal) {
  using M = PosDeviceMode;
  auto mock_default = create_payment_terminal(M{M::Mock{}});
  auto* m1 = dynamic_cast<MockPosTerminal*>(mock_default.get());
  ASSERT_NE(m1, nullptr);
  EXPECT_EQ(m1->latency_ms(), 400U);
  auto mock_250 = create_payment_terminal(M{M::Mock{250}});
  EXPECT_EQ(dynamic_cast<MockPosTerminal&>(*mock_250).latency_ms(), 250U);

  auto gmp3 = create_payment_terminal(M{M::Gmp3Tcp{" \t192.168.1.50  ", 5555}});
  auto* g = dynamic_cast<Gmp3Client*>(gmp3.get());
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->host(), "192.168.1.50");
  EXPECT_EQ(g->port(), 5555);
  EXPECT_EQ(g->read_timeout(), std::chrono::seconds(45));
  EXPECT_EQ(g->display_name(), "GİB GMP-3 TCP/IP ÖKC Terminali");

  auto android = create_payment_terminal(M{M::AndroidRest{"http://10.0.0.7:8080///"}});
  auto* a = dynamic_cast<AndroidPosClient*>(android.get());
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->base_url(), "http://10.0.0.7:8080");
  EXPECT_EQ(a->display_name(), "Android ÖKC / REST Terminali");
}

TEST(PaymentTerminalError, DisplayTexts) {
  using E = PaymentTerminalError;
  struct Case {
    E error;
    std::string text;
  };
  const std::vector<Case> cases{
      {E::connection_failed("x"), "EFT-POS Cihazına Bağlanılamadı: x"},
      {E::timeout("y"), "İşlem Zaman Aşımına Uğradı: y"},
      {E::declined("0x05", "red"), "Banka/POS Ödemeyi Reddetti [Kod: 0x05]: red"},
      {E::cancelled(), "İşlem Kullanıcı/Kasiyer Tarafından İptal Edildi"},
      {E::invalid_amount(-9'223'372'036'854'775'807 - 1),
       "Geçersiz Ödeme Tutarı: -9223372036854775808 kuruş (0 veya negatif olamaz)"},
      {E::protocol("z"), "Protokol / Veri Hatası: z"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_text(c.error), c.text);
}

}  // namespace
}  // namespace pelvaro::hardware::okc
