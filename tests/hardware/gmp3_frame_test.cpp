// GMP-3 frames, the CRC, and judging replies byte by byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hardware/okc/gmp3_client.hpp"
#include "hardware/okc/gmp3_frame.hpp"

namespace pelvaro::hardware::okc {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytes_of(std::string_view s) { return Bytes(s.begin(), s.end()); }

Bytes frame(std::uint8_t code, const Bytes& payload) { return build_gmp3_frame(code, payload); }

// The first argument is taken by value, so the caller's vector is not changed.
Bytes cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A fixed time makes codes derived from the clock predictable: padded to twelve digits it is the
// RRN 001700000123.
constexpr std::uint64_t clock_s = 1'700'000'123;

// Fixes the wire format: 0x02, code, two length bytes, payload, two CRC bytes, 0x03, with high
// bytes first. The CRC covers code, length and payload but not the leading 0x02: for 11 00 00 it
// is B8 CF.
TEST(Gmp3Frame, CrcCheckValueAndSaleRequestExample) {
  // 0x29B1 is the published check value of the CRC-16 with polynomial 0x1021 and start value
  // 0xFFFF.
  EXPECT_EQ(gmp3_crc16(bytes_of("123456789")), 0x29B1);
  EXPECT_EQ(gmp3_sale_payload(12345, 1), (Bytes{0, 0, 0, 0, 0, 0, 0x30, 0x39, 0x01}));
  EXPECT_EQ(frame(0x10, gmp3_sale_payload(12345, 1)),
            (Bytes{0x02, 0x10, 0x00, 0x09, 0, 0, 0, 0, 0, 0, 0x30, 0x39, 0x01, 0xFC, 0x2E, 0x03}));
  // The replies the terminal sends for an empty and a one-byte payload.
  EXPECT_EQ(frame(0x11, {}), (Bytes{0x02, 0x11, 0x00, 0x00, 0xB8, 0xCF, 0x03}));
  EXPECT_EQ(frame(0x11, {0x00}), (Bytes{0x02, 0x11, 0x00, 0x01, 0x00, 0xDA, 0xE2, 0x03}));
  EXPECT_EQ(frame(0x21, {}), (Bytes{0x02, 0x21, 0x00, 0x00, 0x7D, 0x6A, 0x03}));
  EXPECT_EQ(frame(0x21, {0x00}), (Bytes{0x02, 0x21, 0x00, 0x01, 0x00, 0xF6, 0x0B, 0x03}));
}

// After the result byte, six bytes are the provision code and the next twelve the RRN, each
// trimmed; a code that is not there is made from the clock.
TEST(Gmp3Frame, ApprovedSaleReplies) {
  struct Case {
    const char* name;
    Bytes reply;
    std::string provision;
    std::string rrn;
  };
  // " 4711 " fills the six provision bytes and "RRN-0000042 " the twelve after them, so EXTRA is
  // left over. A bad byte becomes the three-byte replacement character, so a code can end up
  // longer than six bytes; trimming does not remove NULs.
  const std::vector<Case> cases{
      {"result byte only: codes from the clock", {0x02, 0x11, 0x00, 0x01, 0x00, 0xDA, 0xE2, 0x03}, "000369",
       "001700000123"},
      {"provision code only", frame(0x11, cat({0x00}, bytes_of("AB12CD"))), "AB12CD", "001700000123"},
      {"both, trimmed, rest ignored", frame(0x11, cat({0x00}, bytes_of(" 4711 RRN-0000042 EXTRA"))), "4711",
       "RRN-0000042"},
      {"invalid UTF-8 replaced, NUL kept", frame(0x11, cat({0x00}, Bytes{0xFF, 'A', 'B', 'C', 0x00, 0x00})),
       "\xEF\xBF\xBD" "ABC" + std::string(2, '\0'), "001700000123"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Amount, installment and time in the result come from these arguments, not from the reply.
    auto r = judge_gmp3_sale_reply(c.reply, 12345, 3, clock_s);
    ASSERT_TRUE(r.has_value()) << r.error().display();
    EXPECT_TRUE(r->success);
    EXPECT_EQ(r->provision_code, c.provision);
    EXPECT_EQ(r->rrn, c.rrn);
    EXPECT_EQ(r->card_masked_pan, "**** **** **** ****");
    EXPECT_EQ(r->card_brand, "GMP-3 Banka Kartı");
    EXPECT_EQ(r->slip_merchant_copy, "GMP-3 ÖKC ONAY\nTUTAR: 123.45 TL\nPROV: ONAYLANDI");
    EXPECT_EQ(r->slip_customer_copy, "GMP-3 MÜŞTERİ BİLGİ\nTUTAR: 123.45 TL\nISLEM BASARILI");
    EXPECT_EQ(r->amount_kurus, 12345);
    EXPECT_EQ(r->installment, 3);
    EXPECT_EQ(r->timestamp, clock_s);
  }
}

TEST(Gmp3Frame, RefusedSaleReplies) {
  // With a one-byte payload, the payload is at index 4, the CRC at 5 and 6 and the 0x03 at 7.
  Bytes bad_crc = frame(0x11, {0x00});
  bad_crc[5] ^= 0x01;
  // Changing the length also makes the CRC wrong, yet the length error is expected, so the length
  // must be checked before the CRC.
  Bytes long_by_one = frame(0x11, {0x00, 0x00});
  long_by_one[3] = 0x01;  // says 1, carries 2
  // The CRC does not cover the first byte, so the start byte is the only thing wrong here.
  Bytes no_stx = frame(0x11, {0x00});
  no_stx[0] = 0x05;
  struct Case {
    const char* name;
    Bytes reply;
    std::string text;
  };
  // The shortest frame is 7 bytes. "too short" has proper first and last bytes but only 5 in all,
  // while "cut before ETX" has 7 and fails on its last byte. The result byte alone decides a
  // decline: 0x1F is refused although six code bytes follow.
  const std::vector<Case> cases{
      {"nothing", {}, "Protokol / Veri Hatası: Bağlantı beklenmedik şekilde kapandı"},
      {"too short", {0x02, 0x11, 0x00, 0x00, 0x03}, "Protokol / Veri Hatası: Geçersiz GMP-3 çerçevesi"},
      {"no STX", no_stx, "Protokol / Veri Hatası: Geçersiz GMP-3 çerçevesi"},
      {"cut before ETX", {0x02, 0x11, 0x00, 0x01, 0x00, 0xDA, 0xE2}, "Protokol / Veri Hatası: Geçersiz GMP-3 çerçevesi"},
      {"other code", frame(0x12, {0x00}), "Protokol / Veri Hatası: Beklenmeyen GMP-3 mesaj kodu: 0x12"},
      {"length says 2, one byte came", {0x02, 0x11, 0x00, 0x02, 0x00, 0xDA, 0xE2, 0x03},
       "Protokol / Veri Hatası: GMP-3 paket uzunluk uyuşmazlığı: beklenen 9, gelen 8"},
      {"length says 1, two bytes came", long_by_one,
       "Protokol / Veri Hatası: GMP-3 paket uzunluk uyuşmazlığı: beklenen 8, gelen 9"},
      {"CRC", bad_crc, "Protokol / Veri Hatası: GMP-3 CRC-16 bütünlük doğrulaması başarısız"},
      {"empty payload", {0x02, 0x11, 0x00, 0x00, 0xB8, 0xCF, 0x03}, "Protokol / Veri Hatası: Boş GMP-3 satış yanıtı"},
      {"declined 0x05", frame(0x11, {0x05}), "Banka/POS Ödemeyi Reddetti [Kod: 0x05]: ÖKC / Banka provizyonu onaylamadı"},
      {"declined 0x1F", frame(0x11, cat({0x1F}, bytes_of("123456"))),
       "Banka/POS Ödemeyi Reddetti [Kod: 0x1F]: ÖKC / Banka provizyonu onaylamadı"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = judge_gmp3_sale_reply(c.reply, 100, 1, clock_s);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().display(), c.text);
  }
}

// Unlike a sale, where an empty payload is an error, here it counts as a refusal; 0x00 means
// cancelled and bytes after it are ignored.
TEST(Gmp3Frame, CancelReplies) {
  Bytes bad_crc = frame(0x21, {0x00});
  // Index 6 is the second CRC byte; the sale test damages the first, so between them both bytes
  // are covered.
  bad_crc[6] ^= 0x01;
  struct Case {
    const char* name;
    Bytes reply;
    std::optional<bool> answer;
    std::string text;
  };
  const std::vector<Case> cases{
      {"cancelled", {0x02, 0x21, 0x00, 0x01, 0x00, 0xF6, 0x0B, 0x03}, true, ""},
      {"cancelled, more bytes", frame(0x21, {0x00, 0x07, 0x09}), true, ""},
      {"refused", frame(0x21, {0x01}), false, ""},
      {"empty payload", {0x02, 0x21, 0x00, 0x00, 0x7D, 0x6A, 0x03}, false, ""},
      {"nothing", {}, std::nullopt, "Protokol / Veri Hatası: İptal yanıtı okunurken bağlantı kapandı"},
      {"not a frame", {0x02, 0x21, 0x00}, std::nullopt, "Protokol / Veri Hatası: Geçersiz GMP-3 iptal çerçevesi"},
      {"sale code", frame(0x11, {0x00}), std::nullopt, "Protokol / Veri Hatası: Beklenmeyen iptal yanıt kodu: 0x11"},
      {"length", {0x02, 0x21, 0x00, 0x05, 0x00, 0xF6, 0x0B, 0x03}, std::nullopt,
       "Protokol / Veri Hatası: GMP-3 iptal paket uzunluk uyuşmazlığı"},
      {"CRC", bad_crc, std::nullopt, "Protokol / Veri Hatası: GMP-3 iptal CRC-16 hatası"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = judge_gmp3_cancel_reply(c.reply);
    // True for an expected false as well; only cases without an answer go on to compare the error
    // text.
    if (c.answer) {
      ASSERT_TRUE(r.has_value()) << r.error().display();
      EXPECT_EQ(*r, *c.answer);
    } else {
      ASSERT_FALSE(r.has_value());
      EXPECT_EQ(r.error().display(), c.text);
    }
  }
}

}  // namespace
}  // namespace pelvaro::hardware::okc
