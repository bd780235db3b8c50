// The address check and the capped download of catalog packages, against
// the shared test HTTPS server on 127.0.0.1.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/test_trust.hpp"
#include "sync/bootstrap_support.hpp"

namespace pelvaro::test {
namespace {

// The answer for an address that can be parsed but whose scheme or host is not allowed.
const std::string kRefused =
    "Doğrulama Hatası: Güvenlik nedeniyle yalnızca pelvaro.com HTTPS katalog paketleri indirilebilir.";
// The answer when no scheme and host can be read at all: blank text, a missing scheme, or nothing
// after it.
const std::string kUnparsable = "Doğrulama Hatası: Geçersiz snapshot URL biçimi";

TEST(SnapshotUrlTest, OnlyHttpsToTheCatalogHostsPasses) {
  struct Case {
    std::string url;
    std::string error;  // empty: accepted
  };
  // The accepted cases show that outer blanks, letter case, a port and user info do not matter.
  // Among the refused, pelvaro.com.evil.example would pass a prefix comparison and evilpelvaro.com
  // a suffix comparison, so the host has to match as a whole name.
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
      {"http://127.0.0.1:8080/x", kRefused},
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

TEST(SnapshotDownloadTest, AnswersAndRedirectsAreHandledByTheirRules) {
  CatalogHosts hosts;
  auto& server = hosts.http();
  const std::string port = std::to_string(server.port());
  // The handler runs long after this call has returned, so it holds its own copy of the location;
  // a reference to the parameter would dangle.
  auto to = [](std::string location) {
    return [location](const httplib::Request&, httplib::Response& res) { redirect(res, location); };
  };
  hosts.serve("package-bytes", 200, "/ok");
  server.on("/to-ok", to(server.url("www.pelvaro.com", "/ok")));
  // The forbidden HTTP targets name /ok, a path that does answer, so a redirect followed by
  // mistake would not pass for a missing page.
  server.on("/to-other-host", to(server.url("evil.example", "/ok")));
  server.on("/to-http", to("http://pelvaro.com:" + port + "/ok"));
  server.on("/to-file", to("file:///etc/passwd"));
  server.on("/loop", to(hosts.url("/loop")));
  struct Case {
    std::string path;
    std::string body;
    std::string error;
    std::vector<std::string> requested;  // the paths the server saw
  };
  const std::string refused = "İç Sistem Hatası: Snapshot indirilemedi: izin verilmeyen bir adrese yönlendirildi";
  // In the loop case the six requests are the first one and five followed redirects; the sixth
  // redirect is the one refused. For a forbidden target the list ends at the redirecting path, so
  // the target was not requested here.
  const std::vector<Case> cases{
      {"/ok", "package-bytes", "", {"/ok"}},
      {"/to-ok", "package-bytes", "", {"/to-ok", "/ok"}},
      {"/missing", "", "İç Sistem Hatası: Snapshot sunucusu hata döndürdü: HTTP 404", {"/missing"}},
      {"/to-other-host", "", refused, {"/to-other-host"}},
      {"/to-http", "", refused, {"/to-http"}},
      {"/to-file", "", refused, {"/to-file"}},
      {"/loop", "", "İç Sistem Hatası: Snapshot indirilemedi: çok fazla yönlendirme",
       std::vector<std::string>(6, "/loop")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // The log gathers requests across cases; without clearing it, the second case would also list
    // the first one's /ok.
    server.clear_log();
    auto url = sync::check_snapshot_url(hosts.url(c.path));
    ASSERT_TRUE(url);
    auto r = sync::download_snapshot(*url);
    if (c.error.empty()) {
      ASSERT_TRUE(r) << r.error().display();
      EXPECT_EQ(*r, c.body);
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().display(), c.error);
    }
    EXPECT_EQ(server.paths(), c.requested);
  }
  // The host the request goes to is named to the server as the address has it.
  server.clear_log();
  // The address check is dereferenced without a test of its own because the loop above has already
  // passed the same /ok address.
  ASSERT_TRUE(sync::download_snapshot(*sync::check_snapshot_url(hosts.url("/ok"))));
  // The port belongs in the Host value because it is not the HTTPS default.
  EXPECT_EQ(server.requests().at(0).host, "pelvaro.com:" + port);
}

// No answer, and an answer under a certificate our trust does not cover:
// both are download failures with the client's text.
TEST(SnapshotDownloadTest, NoListenerAndUntrustedCertificateAreDownloadFailures) {
  // A port held bound without listening: connections to it are refused, and
  // no server of this test can be given it meanwhile.
  int dead_port = 0;
  const int dead_fd = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(dead_fd, 0);
  {
    // The port stays 0 from the zeroed struct, so bind picks a free one and getsockname then reads
    // back which it was.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(dead_fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t len = sizeof a;
    ::getsockname(dead_fd, reinterpret_cast<sockaddr*>(&a), &len);
    dead_port = ntohs(a.sin_port);
  }
  // Both servers carry a certificate for the same name, so a refusal in the second case comes from
  // the issuer and not from a name mismatch.
  HttpsServer served({"pelvaro.com"});
  HttpsServer other({"pelvaro.com"});
  struct Case {
    const char* what;
    std::string ca_file;
    int port;
  };
  // The first case has the matching authority but a dead port; the second reaches the running
  // server while trusting only the other one's authority.
  const std::vector<Case> cases{{"no listener", served.ca_file(), dead_port},
                                {"another authority", other.ca_file(), served.port()}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The URL keeps the real host name, while connect_to leads the connection to the case's port
    // on 127.0.0.1.
    platform::test_hooks::set_test_trust({.ca_file = c.ca_file, .connect_to = {fmt::format("::127.0.0.1:{}", c.port)}});
    auto r = sync::download_snapshot("https://pelvaro.com/x");
    // Cleared before the assertions, because a failing ASSERT returns from the test and would
    // leave this trust in force for later ones.
    platform::test_hooks::clear_test_trust();
    ASSERT_FALSE(r);
    // Only the prefix is compared, since the rest is the HTTP client's own wording.
    EXPECT_TRUE(r.error().display().starts_with("İç Sistem Hatası: Snapshot indirilemedi: ")) << r.error().display();
  }
  // The second case did reach this server, but the TLS handshake failed before a request could be
  // sent.
  EXPECT_TRUE(served.requests().empty());
  ::close(dead_fd);
}

// The real cap: exactly 100 MiB passes, one byte more is refused, whatever
// length the server announces.
TEST(SnapshotDownloadTest, BodyCapCountsReceivedBytes) {
  CatalogHosts hosts;
  const std::uint64_t cap = sync::kMaxSnapshotDownloadBytes;
  // Pieces of 1 MiB: the exact body is 100 of them, and the bodies over the cap need one further
  // byte.
  const std::size_t piece = 1 << 20;
  hosts.http().on("/exact", [=](const httplib::Request&, httplib::Response& res) {
    send_body(res, {.size = cap, .fill = 'z', .piece = piece});
  });
  hosts.http().on("/over", [=](const httplib::Request&, httplib::Response& res) {
    send_body(res, {.size = cap + 1, .fill = 'z', .piece = piece});
  });
  // No length is announced here, so only counting the received bytes can refuse this body, whereas
  // /over could also be refused by its Content-Length.
  hosts.http().on("/chunked", [=](const httplib::Request&, httplib::Response& res) {
    send_body(res, {.size = cap + 1, .fill = 'z', .content_length = false, .chunked = true, .piece = piece});
  });
  auto exact = sync::download_snapshot(hosts.url("/exact"));
  ASSERT_TRUE(exact) << exact.error().display();
  // The full size shows that a body at the cap arrives whole and is not cut short.
  EXPECT_EQ(exact->size(), cap);
  for (const char* path : {"/over", "/chunked"}) {
    SCOPED_TRACE(path);
    auto over = sync::download_snapshot(hosts.url(path));
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().display(), "Doğrulama Hatası: Snapshot boyutu güvenlik sınırını aşıyor.");
  }
}

}  // namespace
}  // namespace pelvaro::test
