// Version texts, digests, addresses, the redirect rule and the strict
// manifest reader.
#include <gtest/gtest.h>

#include <string>

#include "updater/release_manifest.hpp"
#include "updater/release_version.hpp"
#include "updater/sha256_digest.hpp"
#include "updater/update_url.hpp"

namespace pelvaro::updater {
namespace {

TEST(UpdateRules, VersionTexts) {
  struct Case {
    std::string text;
    std::optional<ReleaseVersion> parsed;
  };
  constexpr std::uint64_t kMax = 18446744073709551615ULL;
  const Case cases[] = {
      {"1.0.4", ReleaseVersion{1, 0, 4}},
      {"V1.0.4", ReleaseVersion{1, 0, 4}},
      {"VV1.0.4", ReleaseVersion{1, 0, 4}},
      {"vV1.0.4", ReleaseVersion{1, 0, 4}},
      {"1.0.4+build7", ReleaseVersion{1, 0, 4}},
      {" \tV1.0.5-beta.2\n", ReleaseVersion{1, 0, 5}},
      {"\u00a01.0.5\u2003", ReleaseVersion{1, 0, 5}},  // Unicode blanks around
      {"1.0.5 -rc1", ReleaseVersion{1, 0, 5}},
      {"1.0", ReleaseVersion{1, 0, 0}},
      {"2", ReleaseVersion{2, 0, 0}},
      {"007.010.0", ReleaseVersion{7, 10, 0}},
      {"18446744073709551615.0.1", ReleaseVersion{kMax, 0, 1}},
      {"18446744073709551616.0.1", std::nullopt},
      {"1.0.4.1", std::nullopt},
      {"1.0.", std::nullopt},
      {"1.0.4.", std::nullopt},
      {"1..4", std::nullopt},
      {"1.x.4", std::nullopt},
      {"+1.0.4", std::nullopt},
      {"-1.0.4", std::nullopt},
      {"1 .0.4", std::nullopt},
      {".1.0", std::nullopt},
      {"v", std::nullopt},
      {"", std::nullopt},
      {"1.0.4a", std::nullopt},
      {"١.٠.٤", std::nullopt},  // digits, but not ASCII ones
  };
  for (const auto& c : cases) EXPECT_EQ(parse_release_version(c.text), c.parsed) << '"' << c.text << '"';

  struct Newer {
    const char* candidate;
    bool newer;
  };
  const Newer newer[] = {
      {"1.0.5", true}, {"V1.0.5-beta.2", true}, {"1.1", true}, {"2", true},
      {"1.0.4", false}, {"V1.0.4", false}, {"VV1.0.4", false}, {"1.0.4+build7", false},
      {"1.0.3", false}, {"0.9.9", false}, {"1.0.4.1", false}, {"bozuk", false},
  };
  for (const auto& c : newer) EXPECT_EQ(is_newer_version(c.candidate, "1.0.4"), c.newer) << c.candidate;
  EXPECT_FALSE(is_newer_version("1.0.5", "bozuk"));

  EXPECT_EQ(display_version("  V1.0.5-beta.2 "), "1.0.5-beta.2");
  EXPECT_EQ(display_version("vv2+x"), "2+x");
}

TEST(UpdateRules, DigestNormalisation) {
  const std::string hex = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
  const std::string bad = "Güncelleme paketinde geçerli SHA-256 doğrulama özeti bulunamadı.";
  struct Case {
    std::string text;
    std::string answer;  // the normalised digest or the message
  };
  const Case cases[] = {
      {hex, hex},
      {"  0123456789ABCDEF0123456789abcdef0123456789ABCDEF0123456789abcdef\r\n", hex},
      {"\u20280123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef", hex},
      {hex.substr(1), bad},
      {hex + "0", bad},
      {hex.substr(1) + "g", bad},
      {hex.substr(0, 32) + " " + hex.substr(33), bad},
      {"", bad},
  };
  for (const auto& c : cases) {
    auto r = normalize_sha256_digest(c.text);
    EXPECT_EQ(r ? *r : r.error(), c.answer) << c.text;
  }
  EXPECT_TRUE(digests_equal(hex, hex));
  EXPECT_FALSE(digests_equal(hex, hex.substr(1)));
  EXPECT_FALSE(digests_equal(hex, hex.substr(0, 63) + "e"));

  Sha256 empty;
  EXPECT_EQ(empty.finish(), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  Sha256 pieces;
  pieces.update("a");
  pieces.update("bc");
  EXPECT_EQ(pieces.finish(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(UpdateRules, AddressesAndRedirects) {
  const std::string bad = "Geçersiz güncelleme adresi biçimi.";
  const std::string untrusted = "Güvenilmeyen güncelleme sunucusu engellendi.";
  struct Case {
    std::string url;
    std::string error;  // empty: allowed
  };
  const Case cases[] = {
      {"https://download.pelvaro.com/downloads/Pelvaro-POS-Update-Setup.run", ""},
      {"  https://DOWNLOAD.Pelvaro.com:8443/x?y=1#z  ", ""},
      {"https://user:secret@pelvaro.com/x", ""},
      {"https://www.pelvaro.com", ""},
      {"https://releases.pelvaro.com/a", ""},
      {"http://download.pelvaro.com/x", untrusted},
      {"ftp://download.pelvaro.com/x", untrusted},
      {"https://cdn.download.pelvaro.com/x", untrusted},
      {"https://evilpelvaro.com/x", untrusted},
      {"https://download.pelvaro.com.evil.example/x", untrusted},
      {"https://93.184.216.34/x", untrusted},
      {"https://127.0.0.1/x", untrusted},
      {"https://[::1]/x", untrusted},
      {"not a url", bad},
      {"download.pelvaro.com/x", bad},
      {"https://", bad},
      {"", bad},
  };
  for (const auto& c : cases) {
    auto r = validate_update_url(c.url);
    if (c.error.empty()) {
      EXPECT_TRUE(r) << c.url << ": " << r.error();
    } else {
      EXPECT_EQ(r ? "allowed" : r.error(), c.error) << c.url;
    }
  }
  EXPECT_EQ(*validate_update_url(" https://Pelvaro.COM/a "), "https://pelvaro.com/a");

  const std::string too_many = "Çok fazla yönlendirme algılandı.";
  const std::string refused = "Güvenilmeyen yönlendirme hedefi engellendi.";
  struct Hop {
    std::string target;
    int count;
    std::string error;
  };
  const Hop hops[] = {
      {"https://pelvaro.com/next", 1, ""},
      {"https://pelvaro.com:444/next", 4, ""},
      {"https://pelvaro.com/next", 5, too_many},
      {"https://evil.example/next", 5, too_many},
      {"http://pelvaro.com/next", 1, refused},
      {"https://evil.example/next", 1, refused},
      {"", 1, refused},
  };
  for (const auto& h : hops) {
    auto r = update_redirect_policy(h.target, h.count);
    EXPECT_EQ(r ? "" : r.error(), h.error) << h.target << " #" << h.count;
  }
}

TEST(UpdateRules, ManifestIsReadStrictly) {
  const std::string head = R"({"version":"1.0.5","url":"https://pelvaro.com/p","sha256":"ab")";
  struct Case {
    std::string body;
    std::string error;  // start of the reader's text; empty: read
  };
  const Case cases[] = {
      {head + "}", ""},
      {head + R"(,"size":18446744073709551615,"mandatory":null,"releaseNotes":null,"extra":[1,{"a":2}]})", ""},
      {head + "}\n \t", ""},
      {R"(["1.0.5","https://pelvaro.com/p","ab",12,"2024-05-01","Notlar",true])", ""},
      {R"(["1.0.5","https://pelvaro.com/p","ab",12,"2024-05-01","Notlar"])", "invalid length 6"},
      {R"(["1.0.5","https://pelvaro.com/p","ab",12,"2024-05-01","Notlar",true,1])", "invalid length"},
      {head + R"(,"version":"1.0.6"})", "duplicate field `version`"},
      {head + "} x", "syntax error while parsing value"},
      {head + "}{}", "syntax error while parsing value"},
      {"\xEF\xBB\xBF" + head + "}", "unexpected byte order mark"},
      {head + R"(,"size":1.5})", "invalid type: floating point"},
      {head + R"(,"size":1e3})", "invalid type: floating point"},
      {head + R"(,"size":-1})", "invalid value: integer `-1`"},
      {head + R"(,"size":"12"})", "invalid type: string"},
      {head + R"(,"size":18446744073709551616})", "invalid type: floating point"},
      {head + R"(,"mandatory":"true"})", "invalid type: string"},
      {head + R"(,"releaseNotes":5})", "invalid type: integer"},
      {R"({"version":"1.0.5","url":"https://pelvaro.com/p"})", "missing field `sha256`"},
      {R"({"url":"u","sha256":"s"})", "missing field `version`"},
      {R"({"Version":"1","url":"u","sha256":"s"})", "missing field `version`"},
      {"null", "invalid type: null"},
      {"", "syntax error while parsing value"},
  };
  for (const auto& c : cases) {
    auto r = parse_release_manifest(c.body);
    if (c.error.empty()) {
      EXPECT_TRUE(r) << c.body << ": " << r.error();
    } else {
      ASSERT_FALSE(r) << c.body;
      EXPECT_TRUE(r.error().starts_with(c.error)) << c.body << ": " << r.error();
    }
  }
  auto big = parse_release_manifest(head + R"(,"size":18446744073709551615})");
  ASSERT_TRUE(big);
  EXPECT_EQ(big->size, 18446744073709551615ULL);
}

}  // namespace
}  // namespace pelvaro::updater
