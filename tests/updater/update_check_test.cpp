// check_app_update against the update hosts played on 127.0.0.1.
#include <gtest/gtest.h>

#include "platform/test_trust.hpp"
#include "support/core_fixture.hpp"
#include "update_server.hpp"

namespace pelvaro::test {
namespace {

const std::string kDigest = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

class UpdateCheckTest : public CoreFixture {
 protected:
  UpdateServer server_;
};

TEST_F(UpdateCheckTest, AnswersFromTheServedManifest) {
  struct Case {
    std::string manifest;
    std::string answer;
  };
  const std::string up = "0123456789ABCDEF0123456789abcdef0123456789ABCDEF0123456789abcdef";
  const Case cases[] = {
      {manifest_json({.version = "  V1.0.5-beta.2 ", .sha256 = "  " + up + " ",
                      .extra = R"(,"size":1000,"publishedAt":"2024-05-01","releaseNotes":"Satır 1\nSatır 2","mandatory":true,"channel":"stable")"}),
       R"({"currentVersion":"1.0.4","latestVersion":"1.0.5-beta.2","updateAvailable":true,)"
       R"("downloadUrl":"https://download.pelvaro.com/files/setup.run","sha256":")" + kDigest +
           R"(","sizeBytes":1000,"publishedAt":"2024-05-01","releaseNotes":"Satır 1\nSatır 2","mandatory":true})"},
      {manifest_json({.version = "VV1.0.4", .sha256 = kDigest, .extra = R"(,"releaseNotes":null,"mandatory":false)"}),
       R"({"currentVersion":"1.0.4","latestVersion":"1.0.4","updateAvailable":false,)"
       R"("downloadUrl":"https://download.pelvaro.com/files/setup.run","sha256":")" + kDigest +
           R"(","sizeBytes":null,"publishedAt":null,"releaseNotes":null,"mandatory":false})"},
      {R"(["2","https://pelvaro.com/x.run",")" + kDigest + R"(",null,null,null,null])",
       R"({"currentVersion":"1.0.4","latestVersion":"2","updateAvailable":true,"downloadUrl":"https://pelvaro.com/x.run",)"
       R"("sha256":")" + kDigest + R"(","sizeBytes":null,"publishedAt":null,"releaseNotes":null,"mandatory":false})"},
  };
  for (const auto& c : cases) {
    server_.manifest(c.manifest);
    EXPECT_EQ(ok("check_app_update"), c.answer) << c.manifest;
  }
  // Every check asks afresh, with the updater's user agent and no cache.
  auto log = server_.http().requests();
  ASSERT_EQ(log.size(), 3u);
  for (const auto& r : log) {
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.host, "download.pelvaro.com");
    EXPECT_EQ(r.path, "/downloads/latest.json");
    EXPECT_EQ(r.header("User-Agent"), "Pelvaro-POS-Updater/1.0.4");
    EXPECT_EQ(r.header("Cache-Control"), "no-cache");
  }
}

TEST_F(UpdateCheckTest, RefusedManifestsAnswerTheirMessages) {
  const std::string unreadable = "Güncelleme manifestosu okunamadı: ";
  struct Case {
    std::string manifest;
    std::string error;  // the whole answer, or its start when it ends in ": "
  };
  const Case cases[] = {
      {manifest_json({.version = "1.0.4.1", .sha256 = kDigest}), "Sunucudan geçersiz sürüm numarası döndü."},
      {manifest_json({.version = "1 .0.4", .sha256 = kDigest}), "Sunucudan geçersiz sürüm numarası döndü."},
      {manifest_json({.version = "", .sha256 = kDigest}), "Sunucudan geçersiz sürüm numarası döndü."},
      {manifest_json({.sha256 = kDigest.substr(1)}), "Güncelleme paketinde geçerli SHA-256 doğrulama özeti bulunamadı."},
      {manifest_json({.url = "http://download.pelvaro.com/x", .sha256 = kDigest}),
       "Güvenilmeyen güncelleme sunucusu engellendi."},
      {manifest_json({.url = "https://x.download.pelvaro.com/x", .sha256 = kDigest}),
       "Güvenilmeyen güncelleme sunucusu engellendi."},
      {manifest_json({.url = "https://127.0.0.1/x", .sha256 = kDigest}), "Güvenilmeyen güncelleme sunucusu engellendi."},
      {manifest_json({.url = "bir adres değil", .sha256 = kDigest}), "Geçersiz güncelleme adresi biçimi."},
      // The address is checked before the digest, the digest before the version.
      {manifest_json({.version = "x", .url = "ftp://pelvaro.com/x", .sha256 = "x"}),
       "Güvenilmeyen güncelleme sunucusu engellendi."},
      {manifest_json({.version = "x", .sha256 = "x"}), "Güncelleme paketinde geçerli SHA-256 doğrulama özeti bulunamadı."},
      {manifest_json({.sha256 = kDigest, .extra = R"(,"size":1.5)"}), unreadable},
      {manifest_json({.sha256 = kDigest, .extra = R"(,"size":-1)"}), unreadable},
      {manifest_json({.sha256 = kDigest, .extra = R"(,"version":"1.0.6")"}), unreadable},
      {manifest_json({.sha256 = kDigest}) + " ek", unreadable},
      {"\xEF\xBB\xBF" + manifest_json({.sha256 = kDigest}), unreadable},
      {R"({"version":"1.0.5","url":"https://pelvaro.com/x"})", unreadable},
      {R"(["1.0.5","https://pelvaro.com/x.run",")" + kDigest + R"(",null,null,null])", unreadable},
      {"<html>bakım</html>", unreadable},
  };
  for (const auto& c : cases) {
    server_.manifest(c.manifest);
    const std::string error = fails("check_app_update");
    if (c.error.ends_with(": ")) {
      EXPECT_TRUE(error.starts_with(c.error) && error.size() > c.error.size()) << c.manifest << " -> " << error;
    } else {
      EXPECT_EQ(error, c.error) << c.manifest;
    }
  }
}

TEST_F(UpdateCheckTest, StatusesAndRedirects) {
  HttpsServer& http = server_.http();
  server_.manifest("", 503);
  EXPECT_EQ(fails("check_app_update"), "Güncelleme bilgisi alınamadı (HTTP 503 Service Unavailable).");
  http.on("/downloads/latest.json", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
  EXPECT_EQ(fails("check_app_update"), "Güncelleme bilgisi alınamadı (HTTP 404 Not Found).");

  // A chain of redirects across the allowed hosts: /hop/N redirects N more times.
  const std::string body = manifest_json({.sha256 = kDigest});
  const char* hosts[] = {"pelvaro.com", "www.pelvaro.com", "releases.pelvaro.com", "download.pelvaro.com"};
  for (int n = 0; n <= 5; ++n) {
    http.on(fmt::format("/hop/{}", n), [n, body, &hosts](const httplib::Request&, httplib::Response& res) {
      if (n == 0) return res.set_content(body, "application/json");
      redirect(res, fmt::format("https://{}:9443/hop/{}", hosts[n % 4], n - 1), n % 2 ? 302 : 301);
    });
  }
  struct Case {
    std::string location;  // where the manifest address redirects to
    std::string error;     // empty: the check answers
  };
  const Case cases[] = {
      {"/hop/3", ""},  // four redirects in all
      {"https://pelvaro.com/hop/3", ""},
      {"/hop/4", "Güncelleme sunucusuna ulaşılamadı: Çok fazla yönlendirme algılandı."},
      {"https://evil.example/hop/0", "Güncelleme sunucusuna ulaşılamadı: Güvenilmeyen yönlendirme hedefi engellendi."},
      {"http://pelvaro.com/hop/0", "Güncelleme sunucusuna ulaşılamadı: Güvenilmeyen yönlendirme hedefi engellendi."},
      {"https://127.0.0.1/hop/0", "Güncelleme sunucusuna ulaşılamadı: Güvenilmeyen yönlendirme hedefi engellendi."},
  };
  for (const auto& c : cases) {
    http.on("/downloads/latest.json", [&c](const httplib::Request&, httplib::Response& res) { redirect(res, c.location); });
    http.clear_log();
    auto r = call("check_app_update");
    if (c.error.empty()) {
      EXPECT_TRUE(r) << c.location << ": " << r.error();
    } else {
      EXPECT_EQ(r ? "answered" : r.error(), c.error) << c.location;
    }
    for (const auto& seen : http.requests()) EXPECT_NE(seen.host, "evil.example");
  }
  http.clear_log();
  http.on("/downloads/latest.json", [](const httplib::Request&, httplib::Response& res) { redirect(res, "/hop/4"); });
  (void)call("check_app_update");
  EXPECT_EQ(http.paths(), (std::vector<std::string>{"/downloads/latest.json", "/hop/4", "/hop/3", "/hop/2", "/hop/1"}));
}

TEST_F(UpdateCheckTest, NoServerIsATransportFailure) {
  // Every host mapped to a loopback port where nothing listens.
  platform::test_hooks::set_test_trust({.ca_file = server_.http().ca_file(), .connect_to = {"::127.0.0.1:1"}});
  const std::string error = fails("check_app_update");
  EXPECT_TRUE(error.starts_with("Güncelleme sunucusuna ulaşılamadı: ") && error.size() > 40) << error;
}

}  // namespace
}  // namespace pelvaro::test
