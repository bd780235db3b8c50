// Compact writing: numbers, strings, ad hoc objects.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>

#include "json/json.hpp"

using namespace pelvaro;

// Values from 1e-5 up to, but not including, 1e16 are written in plain decimals, smaller and
// larger ones with an exponent. 9999999999999998.0 is still plain and 1e16 is not; 1e-5 gives
// 0.00001 and 1e-6 stays 1e-6. A whole number in the plain range keeps its `.0`, and zero keeps
// its sign.
TEST(JsonWrite, FloatForms) {
  struct Case {
    double value;
    std::string_view text;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  for (const auto& c : std::vector<Case>{
           {1500.0, "1500.0"},
           {12.5, "12.5"},
           {-12.5, "-12.5"},
           {5.0, "5.0"},
           {0.0, "0.0"},
           {-0.0, "-0.0"},
           {0.1, "0.1"},
           {0.3, "0.3"},
           {2.0 / 3.0, "0.6666666666666666"},
           {1234.5678, "1234.5678"},
           {1e15, "1000000000000000.0"},
           {9999999999999998.0, "9999999999999998.0"},
           {1e16, "1e16"},
           {1.5e16, "1.5e16"},
           {-1e16, "-1e16"},
           {1.2345678901234568e17, "1.2345678901234568e17"},
           {1e-5, "0.00001"},
           {1.5e-5, "0.000015"},
           {1e-6, "1e-6"},
           {1.5e-7, "1.5e-7"},
           {5e-324, "5e-324"},
           {1.7976931348623157e308, "1.7976931348623157e308"},
           {nan, "null"},
           {inf, "null"},
           {-inf, "null"},
       }) {
    EXPECT_EQ(json::to_json(c.value), c.text) << c.value;
  }
  // JSON has no form for these three values, so to_json writes null; format_float names them
  // instead.
  EXPECT_EQ(json::format_float(nan), "NaN");
  EXPECT_EQ(json::format_float(inf), "inf");
  EXPECT_EQ(json::format_float(-inf), "-inf");
}

TEST(JsonWrite, FloatsReadBackToTheSameValue) {
  // The fixed seed gives the same values in each run, so a failure can be repeated.
  std::mt19937_64 rng(20240601);
  for (int i = 0; i < 20000; ++i) {
    // Random bits, unlike random numbers from a range, spread over all exponents and both signs.
    // The memcpy reads them as a double without breaking the aliasing rules.
    const std::uint64_t bits = rng();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    // NaN and the infinities are written as null and cannot come back as numbers.
    if (!std::isfinite(d)) continue;
    const std::string text = json::to_json(d);
    auto back = json::parse_straight(text);
    ASSERT_TRUE(back) << text;
    EXPECT_EQ(back->number_as_double(), d) << text;
    // A whole value must still read back as Float, which is what the `.0` or the exponent is for.
    EXPECT_EQ(back->kind(), json::Value::Kind::Float) << text;
  }
}

TEST(JsonWrite, StringEscapes) {
  struct Case {
    std::string value;
    std::string_view text;
  };
  for (const auto& c : std::vector<Case>{
           {"plain", R"("plain")"},
           {"a\"b\\c/d", R"("a\"b\\c/d")"},
           {"Satır 1\nŞ", "\"Satır 1\\nŞ\""},
           {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
           {std::string("\x01\x1f\x7f", 3), "\"\\u0001\\u001f\x7f\""},
           {std::string("\0", 1), R"("\u0000")"},
           {"€ 😀", "\"€ 😀\""},
           // Bytes that are not UTF-8 become U+FFFD.
           {"a\xff" "b\xc3", "\"a\xEF\xBF\xBD" "b\xEF\xBF\xBD\""},
           {"\xed\xa0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
       }) {
    EXPECT_EQ(json::to_json(c.value), c.text);
  }
}

// Plain text is copied eight bytes at a time: a character that needs care
// is written as itself wherever it falls in or across those words.
TEST(JsonWrite, StringEscapesAtEveryPositionOfALongText) {
  // The plain characters in the last row are neighbours of the ones that need care: `!` and `#`
  // stand on either side of the quote, `[` and `]` on either side of the backslash, and the space
  // follows the last control character. A test for special bytes that is off by one would show
  // here.
  const std::vector<std::pair<std::string, std::string>> specials = {
      {"\"", "\\\""}, {"\\", "\\\\"}, {"\n", "\\n"}, {std::string("\0", 1), "\\u0000"},
      {"\x1f", "\\u001f"}, {"\x7f", "\x7f"},  {"ş", "ş"},       {"\xff", "\xEF\xBF\xBD"},
      {" ", " "}, {"!", "!"}, {"#", "#"}, {"[", "["}, {"]", "]"}, {"~", "~"},
  };
  for (const auto& [special, written] : specials) {
    // Positions 0 to 20 pass through each offset in an eight-byte word at least twice, and the
    // length of the rest stays at 20.
    for (std::size_t at = 0; at <= 20; ++at) {
      const std::string text = std::string(at, 'a') + special + std::string(20 - at, 'b');
      EXPECT_EQ(json::to_json(text), "\"" + std::string(at, 'a') + written + std::string(20 - at, 'b') + "\"")
          << "at " << at << ": " << written;
    }
  }
}

TEST(JsonWrite, WriterListsAndAdHocObjects) {
  json::Writer w;
  w.begin_array();
  w.value(std::int64_t{-3});
  w.value(std::uint64_t{18446744073709551615ull});
  w.value(std::optional<std::string>{});
  // This is the library's own size type, which need not be the same type as std::uint64_t.
  w.value(std::vector<bool>::size_type{2});
  w.begin_object();
  w.member("k", true);
  w.member("raw", json::RawJson{R"({"x":[1]})"});
  w.end_object();
  w.value(std::monostate{});
  w.end_array();
  EXPECT_EQ(w.str(), R"([-3,18446744073709551615,null,2,{"k":true,"raw":{"x":[1]}},null])");

  // Keys come out in byte order, not in the order they were set: `B` (0x42) before `a` (0x61), and
  // `é`, whose first byte is 0xC3, last. Setting `b` again replaces 1 with 2 and adds no second
  // key.
  json::ObjectBuilder o;
  o.set("b", std::int64_t{1}).set("a", std::string("x")).set("B", true).set("é", 1.0).set("b", std::int64_t{2});
  o.set_raw("payload", R"([1,2])");
  o.set("lit", "düz").set("view", std::string_view("v"));
  EXPECT_EQ(o.to_json(), R"({"B":true,"a":"x","b":2,"lit":"düz","payload":[1,2],"view":"v","é":1.0})");
  EXPECT_EQ(json::to_json(std::vector<json::ObjectBuilder>{o, {}}), "[" + o.to_json() + ",{}]");
}
