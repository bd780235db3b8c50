// The address check and the capped download of catalog packages.
#include <gtest/gtest.h>

#include "sync/bootstrap_support.hpp"

namespace pelvaro::test {
namespace {

const std::string kRefused =
    "Doğrulama Hatası: Güvenlik nedeniyle yalnızca pelvaro.com HTTPS katalog paketleri indirilebilir.";
const std::string kUnparsable = "Doğrulama Hatası: Geçersiz snapshot URL biçimi";

TEST(SnapshotUrlTest, OnlyHttpsToTheCatalogHostsPasses) {
  struct Case {
    std::string url;
    std::string error;  // empty: accepted
  };
  const std::vector<Case> cases{
      {"https://pelvaro.com/catalog.zst", ""},
      {"  https://WWW.Pelvaro.COM:8443/a/b.zst?v=2  ", ""},
      {"https://pelvaro.com.tr/x", ""},
      {"https://www.pelvaro.com.tr/x", ""},
      {"https://user:pw@pelvaro.com/x", ""},
      {"", kUnparsable},
      {" \t ", kUnparsable},
      {"pelvaro.com/catalog.zst", kUnparsable},
      {"https://", kUnparsable},
      {"http://pelvaro.com/catalog.zst", kRefused},
      {"ftp://pelvaro.com/catalog.zst", kRefused},
      {"file:///etc/passwd", kRefused},
      {"https://evil.example/catalog.zst", kRefused},
      {"https://pelvaro.com.evil.example/x", kRefused},
      {"https://evilpelvaro.com/x", kRefused},
      {"https://93.184.216.34/x", kRefused},
      {"https://127.0.0.1/x", kRefused},
      {"http://127.0.0.1:8080/x", kRefused},  // the loopback switch is off
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    auto r = sync::check_snapshot_url(c.url);
    if (c.error.empty()) {
      EXPECT_TRUE(r) << r.error().display();
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().display(), c.error);
    }
  }
}

class SnapshotDownloadTest : public ::testing::Test {
 protected:
  void SetUp() override { sync::test_hooks::allow_loopback_catalog(true); }
  void TearDown() override { sync::test_hooks::allow_loopback_catalog(false); }
};

TEST_F(SnapshotDownloadTest, AnswersAndRedirectsAreHandledByTheirRules) {
  std::unique_ptr<CatalogServer> server;
  server = std::make_unique<CatalogServer>([&](const httplib::Request& req, httplib::Response& res) {
    if (req.path == "/ok") return res.set_content("package-bytes", "application/zstd");
    if (req.path == "/to-ok") return res.set_redirect(server->url("/ok"));
    if (req.path == "/to-other-host") return res.set_redirect(fmt::format("http://localhost:{}/ok", server->port()));
    if (req.path == "/to-file") return res.set_redirect("file:///etc/passwd");
    if (req.path == "/loop") return res.set_redirect(server->url("/loop"));
    res.status = 404;
    res.set_content("not here", "text/plain");
  });
  struct Case {
    std::string path;
    std::string body;
    std::string error;
  };
  const std::vector<Case> cases{
      {"/ok", "package-bytes", ""},
      {"/to-ok", "package-bytes", ""},
      {"/missing", "", "İç Sistem Hatası: Snapshot sunucusu hata döndürdü: HTTP 404"},
      {"/to-other-host", "", "İç Sistem Hatası: Snapshot indirilemedi: izin verilmeyen bir adrese yönlendirildi"},
      {"/to-file", "", "İç Sistem Hatası: Snapshot indirilemedi: izin verilmeyen bir adrese yönlendirildi"},
      {"/loop", "", "İç Sistem Hatası: Snapshot indirilemedi: çok fazla yönlendirme"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto url = sync::check_snapshot_url(server->url(c.path));
    ASSERT_TRUE(url);
    auto r = sync::download_snapshot(*url);
    if (c.error.empty()) {
      ASSERT_TRUE(r) << r.error().display();
      EXPECT_EQ(*r, c.body);
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().display(), c.error);
    }
  }
}

TEST_F(SnapshotDownloadTest, NoListenerIsADownloadFailure) {
  int port = 0;
  { CatalogServer gone([](const httplib::Request&, httplib::Response&) {}); port = gone.port(); }
  auto r = sync::download_snapshot(fmt::format("http://127.0.0.1:{}/x", port));
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().display().starts_with("İç Sistem Hatası: Snapshot indirilemedi: ")) << r.error().display();
}

// The real cap: exactly 100 MiB passes, one byte more is refused, whatever
// length the server announces.
TEST_F(SnapshotDownloadTest, BodyCapCountsReceivedBytes) {
  CatalogServer server([](const httplib::Request& req, httplib::Response& res) {
    const std::size_t size = sync::kMaxSnapshotDownloadBytes + (req.path == "/over" ? 1 : 0);
    auto chunk = std::make_shared<std::string>(1 << 20, 'z');
    auto provider = [size, chunk](std::size_t offset, std::size_t, httplib::DataSink& sink) {
      const std::size_t n = std::min(chunk->size(), size - offset);
      return sink.write(chunk->data(), n);
    };
    if (req.path == "/chunked") {
      auto sent = std::make_shared<std::size_t>(0);
      res.set_chunked_content_provider("application/zstd", [sent, chunk](std::size_t, httplib::DataSink& sink) {
        const std::size_t total = sync::kMaxSnapshotDownloadBytes + 1;
        if (*sent >= total) {
          sink.done();
          return true;
        }
        const std::size_t n = std::min(chunk->size(), total - *sent);
        *sent += n;
        return sink.write(chunk->data(), n);
      });
      return;
    }
    res.set_content_provider(size, "application/zstd", provider);
  });
  auto exact = sync::download_snapshot(server.url("/exact"));
  ASSERT_TRUE(exact) << exact.error().display();
  EXPECT_EQ(exact->size(), sync::kMaxSnapshotDownloadBytes);
  for (const char* path : {"/over", "/chunked"}) {
    SCOPED_TRACE(path);
    auto over = sync::download_snapshot(server.url(path));
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().display(), "Doğrulama Hatası: Snapshot boyutu güvenlik sınırını aşıyor.");
  }
}

}  // namespace
}  // namespace pelvaro::test
