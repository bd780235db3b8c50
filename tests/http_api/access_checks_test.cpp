/*
 * Checks the rules that guard the local API by calling them directly with header lists and
 * strings, so no server is started. Host and token cases are given as headers, the port as
 * optional text, and most tests walk a table of inputs with their expected answers.
 */
#include <gtest/gtest.h>

#include "http_api/access_checks.hpp"
#include "http_api/local_api_config.hpp"

namespace pelvaro::http_api {
namespace {

TEST(HostRule, LoopbackNamesPassOthersAreRefused) {
  struct Case {
    std::optional<std::string> host;
    bool allowed;
  };
  // A missing Host header passes, but an empty one does not. Case, outer spaces and a port are
  // ignored, while the name must match as a whole: "localhost.evil:80" fails, and so does
  // 127.0.0.2.
  const Case cases[] = {
      {std::nullopt, true},       {"localhost", true},      {"LOCALHOST:4040", true}, {"127.0.0.1:4040", true},
      {"  localhost  ", true},    {"[::1]:4040", true},     {"[::1]", true},          {"evil.example", false},
      {"localhost.evil:80", false}, {":4040", false},       {"", false},              {"local\x01host", false},
      {"127.0.0.2", false},       {"[::2]:4040", false},    {"loc\xc3\xa1lhost", false},
  };
  for (const auto& c : cases) {
    HttpHeaders h;
    if (c.host) h.emplace_back("Host", *c.host);
    EXPECT_EQ(is_local_host_header(h), c.allowed) << (c.host ? *c.host : "<none>");
  }
}

TEST(PresentedToken, FirstPresentSourceDecides) {
  struct Case {
    HttpHeaders headers;
    std::string token;
  };
  // The order is x-local-token, x-pelvaro-token, then authorization. A header that is present
  // decides even when it is empty or wrong, but one holding a control character is passed over.
  // "Bearer" must be written in exactly this case.
  const Case cases[] = {
      {{{"X-Local-Token", " abc "}}, "abc"},
      {{{"x-local-token", ""}, {"x-pelvaro-token", "abc"}}, ""},
      {{{"x-local-token", "ab\x7f"}, {"x-pelvaro-token", "abc"}}, "abc"},
      {{{"x-local-token", "wrong"}, {"authorization", "Bearer abc"}}, "wrong"},
      {{{"authorization", "Bearer    abc  "}}, "abc"},
      {{{"authorization", "bearer abc"}}, ""},
      {{{"authorization", "Basic abc"}}, ""},
      {{{"authorization", "Bearer"}}, ""},
      {{}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(presented_token(c.headers), c.token);
}

TEST(TokenCompare, LengthAndCaseMatter) {
  EXPECT_TRUE(tokens_match("abcDEF", "abcDEF"));
  EXPECT_FALSE(tokens_match("abcdef", "abcDEF"));
  // A correct beginning is not enough, and neither is the full token with something after it.
  EXPECT_FALSE(tokens_match("abcDE", "abcDEF"));
  EXPECT_FALSE(tokens_match("abcDEFG", "abcDEF"));
  EXPECT_FALSE(tokens_match("", "abcDEF"));
}

TEST(HttpPort, ReadsDigitsWithOptionalPlus) {
  struct Case {
    std::optional<std::string> text;
    std::uint16_t port;
  };
  // 4040 is the answer for unset or unusable text. Spaces are not trimmed, 65536 and the
  // twenty-digit number fall back instead of wrapping round, and 0 is kept as a real value.
  const Case cases[] = {
      {std::nullopt, 4040}, {"8080", 8080}, {"+8080", 8080}, {" 8080", 4040}, {"8080 ", 4040}, {"-1", 4040},
      {"65536", 4040},      {"80a", 4040},  {"", 4040},      {"+", 4040},     {"0", 0},        {"65535", 65535},
      {"99999999999999999999", 4040},
  };
  for (const auto& c : cases) {
    // The view points into the table entry, which outlives the call.
    EXPECT_EQ(parse_http_port(c.text ? std::optional<std::string_view>(*c.text) : std::nullopt), c.port)
        << (c.text ? *c.text : "<unset>");
  }
}

TEST(GeneratedToken, SixtyFourLowerHexDigits) {
  const std::string a = generate_local_api_token();
  ASSERT_EQ(a.size(), 64u);
  for (char c : a) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << a;
  // A second call must give another value, so a fixed token would fail here.
  EXPECT_NE(a, generate_local_api_token());
}

}  // namespace
}  // namespace pelvaro::http_api
