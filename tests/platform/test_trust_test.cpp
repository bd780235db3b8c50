// The test HTTPS server and the trust hook that lets our curl clients reach it.
#include "platform/test_trust.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>

#include "support/https_server.hpp"

namespace pelvaro::test {
namespace {

// What one transfer left behind. When the TLS handshake fails no response arrives, so status stays
// 0 and rc alone tells the reason.
struct Fetched {
  CURLcode rc = CURLE_OK;
  long status = 0;
  std::string body;
  std::string headers;
};

// Serves as curl's callback for both body and headers, with user pointing at the string to fill.
// Returning anything but size * count would make curl abort the transfer.
size_t append(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

// Runs one blocking GET on a fresh handle, so no connection or option carries over between calls.
// Redirects are not followed, which lets a test see the 301 itself.
Fetched fetch(const std::string& url) {
  Fetched f;
  CURL* h = curl_easy_init();
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  // Keeps curl from using signals for its timeouts, which do not mix well with threads.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_TIMEOUT, 20L);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, append);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &f.body);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, append);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &f.headers);
  // Has to come before the transfer starts, because the handle's options take effect in
  // curl_easy_perform.
  platform::apply_test_trust(h);
  f.rc = curl_easy_perform(h);
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &f.status);
  curl_easy_cleanup(h);
  return f;
}

TEST(TestTrust, OnlyTheScopeMakesTheTestAuthorityTrusted) {
  HttpsServer server({"files.pelvaro.test"});
  server.on("/hello", [](const httplib::Request&, httplib::Response& res) { res.set_content("merhaba", "text/plain"); });

  // Without the hook the authority is unknown and nothing reaches the handler.
  EXPECT_EQ(fetch(server.url("localhost", "/hello")).rc, CURLE_PEER_FAILED_VERIFICATION);
  EXPECT_TRUE(server.requests().empty());

  {
    TrustScope trust(server);
    // Any host and port go to the server; the name is still checked.
    auto ok = fetch("https://files.pelvaro.test/hello");
    EXPECT_EQ(ok.rc, CURLE_OK) << curl_easy_strerror(ok.rc);
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(ok.body, "merhaba");
    EXPECT_EQ(fetch("https://files.pelvaro.test:8443/missing").status, 404);
    // The server was set up for files.pelvaro.test, so this name fails the certificate check even
    // though the authority is trusted here.
    EXPECT_EQ(fetch("https://other.pelvaro.test/hello").rc, CURLE_PEER_FAILED_VERIFICATION);

    // The 404 is logged and the refused handshake is not, hence two entries. The second host
    // carries :8443 because curl puts a port other than the scheme's default in the Host header.
    auto log = server.requests();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].method, "GET");
    EXPECT_EQ(log[0].host, "files.pelvaro.test");
    EXPECT_EQ(log[0].path, "/hello");
    EXPECT_EQ(log[1].host, "files.pelvaro.test:8443");
    EXPECT_EQ(server.paths(), (std::vector<std::string>{"/hello", "/missing"}));
  }
  // The scope has ended, so the fetch that failed at the start fails again.
  EXPECT_EQ(fetch(server.url("localhost", "/hello")).rc, CURLE_PEER_FAILED_VERIFICATION);
}

TEST(TestTrust, BodiesRedirectsAndPauses) {
  HttpsServer server;
  TrustScope trust(server);
  struct Case {
    const char* what;
    BodyPlan plan;
    bool has_length;
    bool chunked;
  };
  // The "until close" row has neither a length nor chunks, so only the end of the connection marks
  // the end of its body.
  const Case cases[] = {
      {"with length", {.size = 300'000, .bytes = "abc"}, true, false},
      {"chunked", {.size = 200'001, .content_length = false, .chunked = true}, false, true},
      {"until close", {.size = 70'000, .content_length = false}, false, false},
      {"slow", {.size = 3, .piece = 1, .pause = std::chrono::milliseconds(30)}, true, false},
      {"empty", {.size = 0}, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The same path is registered again for each case, and the newest handler has to answer or the
    // size check below would see the former plan.
    server.on("/body", [plan = c.plan](const httplib::Request&, httplib::Response& res) { send_body(res, plan); });
    server.on("/to-body", [&](const httplib::Request&, httplib::Response& res) {
      redirect(res, server.url("localhost", "/body"), 301);
    });
    const auto started = std::chrono::steady_clock::now();
    auto f = fetch("https://localhost/body");
    ASSERT_EQ(f.rc, CURLE_OK) << curl_easy_strerror(f.rc);
    EXPECT_EQ(f.body.size(), c.plan.size);
    if (!c.plan.bytes.empty()) {
      // Seven characters reach into the third repeat, which shows that the three-byte pattern
      // starts over.
      EXPECT_EQ(f.body.substr(0, 7), "abcabca");
    } else {
      // Without a pattern the body is filled with x. An empty body passes too, since nothing in it
      // differs.
      EXPECT_EQ(f.body.find_first_not_of('x'), std::string::npos);
    }
    EXPECT_EQ(f.headers.find("Content-Length:") != std::string::npos, c.has_length) << f.headers;
    EXPECT_EQ(f.headers.find("Transfer-Encoding: chunked") != std::string::npos, c.chunked) << f.headers;
    if (c.plan.pause.count() > 0) {
      // Three bytes in pieces of one have two gaps between them, so 30 ms pauses add up to at
      // least 60 ms.
      EXPECT_GE(std::chrono::steady_clock::now() - started, 2 * c.plan.pause);
    }

    auto moved = fetch("https://localhost/to-body");
    EXPECT_EQ(moved.status, 301);
    // The address names the server's real port, although the request itself went to the default
    // one.
    EXPECT_NE(moved.headers.find(fmt::format("Location: https://localhost:{}/body", server.port())), std::string::npos);
  }
}

}  // namespace
}  // namespace pelvaro::test
