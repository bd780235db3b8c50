// Card number masking and the decoding of HTTP reply bodies by their charset.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "hardware/okc/android_pos_client.hpp"
#include "hardware/okc/card_mask.hpp"
#include "platform/http_text.hpp"

namespace pelvaro::hardware::okc {
namespace {

TEST(CardMask, FullNumbersAreMaskedMaskedOnesStay) {
  struct Case {
    std::string in;
    std::string out;
  };
  const std::vector<Case> cases{
      {"5400123456788812", "540012******8812"},
      {"5400 1234 5678 8812", "5400 12** **** 8812"},
      {"4111-1111-1111-1111-234", "4111-11**-****-***1-234"},
      {"37828224631000", "378282****1000"},  // 14 digits
      {"5400 **** **** 8812", "5400 **** **** 8812"},
      {"540012******8812", "540012******8812"},
      {"12345678901", "123456*8901"},  // 11 digits
      {"1234567890", "1234567890"},    // 10 digits: not a card number
      {"**** **** **** ****", "**** **** **** ****"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(mask_card_number(c.in), c.out) << c.in;
}

TEST(BodyText, CharsetLabelsAndByteOrderMarks) {
  struct Case {
    const char* name;
    std::string body;
    std::optional<std::string> content_type;
    std::string text;
  };
  const std::vector<Case> cases{
      {"no header: UTF-8", "Sunucu hatası", std::nullopt, "Sunucu hatası"},
      {"ISO-8859-9 is windows-1254", "Sunucu hatas\xFD \xDE\xF0", "text/plain; charset=ISO-8859-9",
       "Sunucu hatası Şğ"},
      {"quoted, upper-case name", "\xFD", "text/plain;CHARSET=\"windows-1254\"", "ı"},
      {"latin1 is windows-1252", "\x80", "text/html; charset=latin1", "€"},
      {"unknown label means UTF-8", "ok \xC3\xA7", "text/plain; charset=x-nope", "ok ç"},
      {"malformed UTF-8 becomes U+FFFD", "a\xFF" "b\xC3", "text/plain", "a\xEF\xBF\xBD" "b\xEF\xBF\xBD"},
      {"not a media type: header ignored", "\xC3\xA7", "charset=windows-1254", "ç"},
      {"non-ASCII header ignored", "\xC3\xA7", "text/plain; charset=windows-1254; x=\xC3\xA7", "ç"},
      {"UTF-8 BOM overrides", "\xEF\xBB\xBF\xC3\xA7", "text/plain; charset=windows-1254", "ç"},
      {"UTF-16LE BOM", std::string("\xFF\xFE\x31\x01", 4), std::nullopt, "ı"},
      {"UTF-16BE BOM", std::string("\xFE\xFF\x01\x31", 4), std::nullopt, "ı"},
      {"utf-16 label is little-endian", std::string("\x31\x01", 2), "text/plain; charset=utf-16", "ı"},
      {"replacement encoding", "abc", "text/plain; charset=iso-2022-kr", "\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(platform::decode_body_text(c.body, c.content_type), c.text);
  }
  EXPECT_EQ(platform::encoding_for_label("  ISO-8859-9 "), "windows-1254");
  EXPECT_EQ(platform::encoding_for_label("utf-7"), std::nullopt);
  // First, middle and last labels of an encoding, and texts that are only
  // parts or runs of labels.
  const std::vector<std::pair<std::string, std::optional<std::string>>> labels{
      {"unicode-1-1-utf-8", "UTF-8"}, {"LATIN1", "windows-1252"},    {"x-cp1252", "windows-1252"},
      {"ks_c_5601-1989", "EUC-KR"},   {"windows-949", "EUC-KR"},      {"csiso2022kr", "replacement"},
      {"utf-16", "UTF-16LE"},         {"x-user-defined", "x-user-defined"}, {"\fkoi8-u\t", "KOI8-U"},
      {"", std::nullopt},             {"utf-8 utf8", std::nullopt},   {"latin", std::nullopt},
      {"iso-8859-1 ", "windows-1252"}, {"-1252", std::nullopt},
  };
  for (const auto& [label, encoding] : labels) {
    const auto found = platform::encoding_for_label(label);
    EXPECT_EQ(found ? std::optional<std::string>(*found) : std::nullopt, encoding) << label;
  }
  EXPECT_EQ(platform::content_type_charset("text/plain; format=flowed; charset=\"utf\\-8\" ; x"), "utf-8");
}

TEST(PlainHttp, LocalNetworkAddresses) {
  for (const char* ip : {"127.0.0.1", "127.9.9.9", "10.1.2.3", "172.16.0.1", "172.31.255.255", "192.168.1.5",
                         "169.254.10.10", "::1", "fe80::1", "fd12:3456::1", "::ffff:192.168.0.9"}) {
    EXPECT_TRUE(is_local_network_address(ip)) << ip;
  }
  for (const char* ip : {"8.8.8.8", "172.32.0.1", "172.15.0.1", "192.169.0.1", "100.64.0.1", "2001:db8::1",
                         "::ffff:8.8.8.8", "localhost", ""}) {
    EXPECT_FALSE(is_local_network_address(ip)) << ip;
  }
}

}  // namespace
}  // namespace pelvaro::hardware::okc
