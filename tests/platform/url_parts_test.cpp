/*
 * Checks that a URL is split into parts, that the scheme mode decides what parses, and that the
 * host can be replaced in place. The host keeps the case it was written in, while the scheme is
 * lowered and an empty path becomes a slash.
 */
#include <gtest/gtest.h>

#include "platform/url_parts.hpp"

namespace pelvaro::platform {
namespace {

TEST(UrlPartsTest, PartsOfAParsedUrl) {
  struct Case {
    const char* text;
    UrlSchemes schemes;
    bool parses;
    const char* scheme;
    const char* host;
    const char* url;
  } cases[] = {
      {"https://Pelvaro.com/a?b=1", UrlSchemes::Supported, true, "https", "Pelvaro.com", "https://Pelvaro.com/a?b=1"},
      {"HTTPS://pelvaro.com", UrlSchemes::Supported, true, "https", "pelvaro.com", "https://pelvaro.com/"},
      {"weird://host/x", UrlSchemes::Supported, false, "", "", ""},
      {"weird://host/x", UrlSchemes::Any, true, "weird", "host", "weird://host/x"},
      {"127.0.0.1:8080/pay", UrlSchemes::Guessed, true, "http", "127.0.0.1", "http://127.0.0.1:8080/pay"},
      {"127.0.0.1:8080/pay", UrlSchemes::Supported, false, "", "", ""},
      {"https://", UrlSchemes::Any, false, "", "", ""},
      {"", UrlSchemes::Any, false, "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto u = UrlParts::parse(c.text, c.schemes);
    ASSERT_EQ(u.has_value(), c.parses);
    // A refused row has no parts to compare.
    if (!u) continue;
    EXPECT_EQ(u->scheme(), c.scheme);
    EXPECT_EQ(u->host(), c.host);
    EXPECT_EQ(u->url(), c.url);
  }
}

TEST(UrlPartsTest, ReplacingTheHost) {
  auto u = UrlParts::parse("https://PELVARO.com:8443/p?q=1#f", UrlSchemes::Supported);
  ASSERT_TRUE(u);
  // Only the host changes; port, query and fragment stay. A host with a space is refused through
  // the return value.
  ASSERT_TRUE(u->set_host("pelvaro.com"));
  EXPECT_EQ(u->url(), "https://pelvaro.com:8443/p?q=1#f");
  EXPECT_FALSE(u->set_host("bad host"));
}

}  // namespace
}  // namespace pelvaro::platform
