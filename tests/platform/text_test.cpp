#include <gtest/gtest.h>

#include "platform/text.hpp"

namespace pelvaro::platform {
namespace {

TEST(TextTest, TrimAndUpperCase) {
  struct Case {
    const char* in;
    const char* trimmed;
    const char* upper;
  } cases[] = {
      {"  nakit \t\n", "nakit", "NAKIT"},
      {"\u00a0kart\u3000", "kart", "KART"},            // no-break and ideographic spaces
      {"kredi kartı", "kredi kartı", "KREDI KARTI"},   // dotless ı upper-cases to I
      {"istanbul", "istanbul", "ISTANBUL"},             // root locale: no dotted İ
      {"straße", "straße", "STRASSE"},                  // full mapping
      {"", "", ""},
      {" \t ", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(trim(c.in), c.trimmed) << c.in;
    EXPECT_EQ(normalize_kind(c.in), c.upper) << c.in;
  }
  EXPECT_TRUE(is_blank(" \u2003 "));
  EXPECT_FALSE(is_blank(" a "));
}

TEST(TextTest, AsciiCaseLeavesOtherBytesAlone) {
  struct Case {
    const char* a;
    const char* b;
    const char* lower_a;
    bool equal;
  } cases[] = {
      {"Content-Type", "content-type", "content-type", true},
      {"DEFAULT", "default", "default", true},
      {"İSTANBUL", "istanbul", "İstanbul", false},  // only A-Z are lowered
      {"a", "ab", "a", false},
      {"", "", "", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ascii_lower(c.a), c.lower_a) << c.a;
    EXPECT_EQ(ascii_iequals(c.a, c.b), c.equal) << c.a;
  }
}

// Plain ASCII is skipped eight bytes at a time: a sequence that is or is not
// UTF-8 is judged the same wherever it falls in or across those words.
TEST(TextTest, Utf8IsCheckedAtEveryPositionOfALongText) {
  const std::pair<std::string, bool> pieces[] = {
      {"ş", true}, {"€", true}, {"😀", true}, {"\x7f", true},
      {"\xff", false}, {"\xc3", false}, {"\xed\xa0\x80", false}, {"\xf0\x9f\x98", false},
  };
  for (const auto& [piece, valid] : pieces) {
    for (std::size_t at = 0; at <= 20; ++at) {
      EXPECT_EQ(is_valid_utf8(std::string(at, 'a') + piece + std::string(20 - at, 'b')), valid) << "at " << at;
    }
  }
  EXPECT_TRUE(is_valid_utf8(""));
  EXPECT_TRUE(is_valid_utf8(std::string(64, 'x')));
}

}  // namespace
}  // namespace pelvaro::platform
