// The outbound HTTP client against servers on 127.0.0.1: body caps,
// redirects followed or refused, time-outs, answers other than 2xx, refused
// peers, trust (authority file, pinned key) and replies no HTTP client should take.
#include "platform/http_client.hpp"

#include <arpa/inet.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/https_server.hpp"

namespace pelvaro::platform {
namespace {

using namespace std::chrono_literals;

// A plain-http server with a few fixed routes; every path it is asked for is logged.
class PlainServer {
 public:
  PlainServer() {
    // Logged as each request comes in, before its answer is written.
    server_.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
      // Requests are handled on the server's own threads while the test reads the list from
      // another.
      std::lock_guard lock(mu_);
      paths_.push_back(req.path);
      // Unhandled lets the request go on to its route; the hook only logs.
      return httplib::Server::HandlerResponse::Unhandled;
    });
    server_.Get("/ok", [](const httplib::Request&, httplib::Response& res) { res.set_content("merhaba", "text/plain"); });
    server_.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
      // One answer shows that both the posted body and the custom header arrived.
      res.set_content(req.body + "|" + req.get_header_value("X-Deneme"), "text/plain; charset=utf-8");
    });
    server_.Get("/hundred", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(100, 'a'), "application/octet-stream");
    });
    server_.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("yok", "text/plain");
    });
    server_.Get("/to-ok", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/ok", 302); });
    // Redirects to itself without end, so only the caller's policy or time limit stops it.
    server_.Get("/loop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop", 301); });
    server_.Get("/slow-head", [](const httplib::Request&, httplib::Response& res) {
      // Far longer than the 150 ms the table allows, so the limit passes before any head is sent.
      std::this_thread::sleep_for(2s);
      res.set_content("geç", "text/plain");
    });
    server_.Get("/slow-body", [](const httplib::Request&, httplib::Response& res) {
      // Three bytes go out at once and the end of the body only after two seconds. A limit of one
      // second therefore sees a good head and "ilk" but a broken body, while one of five seconds
      // sees a complete answer.
      res.set_chunked_content_provider("text/plain", [](std::size_t, httplib::DataSink& sink) {
        sink.write("ilk", 3);
        std::this_thread::sleep_for(2s);
        sink.done();
        return true;
      });
    });
    // Binding comes before the thread starts, so port_ is known and fixed when url() is first
    // called. The wait that follows lets the constructor return only with a running server, which
    // the destructor's stop() needs to find.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(1ms);
  }
  ~PlainServer() {
    // stop() makes listen_after_bind return; without the join, destroying a joinable std::thread
    // would end the program.
    server_.stop();
    thread_.join();
  }
  std::string url(const std::string& path) const { return fmt::format("http://127.0.0.1:{}{}", port_, path); }
  std::vector<std::string> paths() {
    std::lock_guard lock(mu_);
    return paths_;
  }
  void clear() {
    std::lock_guard lock(mu_);
    paths_.clear();
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  // Guards paths_.
  std::mutex mu_;
  std::vector<std::string> paths_;
};

HttpClient client() {
  auto c = HttpClient::create();
  EXPECT_TRUE(c) << c.error();
  return std::move(*c);
}

// The policy is called with the number of the redirect at hand, counted from 1. With up_to(3) on
// "/loop", redirects 1 to 3 are followed and the fourth is refused, so the server sees four
// requests.
RedirectPolicy up_to(int most) {
  return [most](const std::string& location, int redirects) -> std::expected<std::string, std::string> {
    if (redirects > most) return std::unexpected(std::string("çok fazla yönlendirme"));
    return location;
  };
}

// Runs each row through one client and checks either the failure text or the whole answer. A
// failure means that no answer came at all; trouble after the head, such as a body that is too
// large or cut off, still gives an answer with its status, and body_end tells what became of the
// body.
TEST(HttpClient, FetchTable) {
  PlainServer server;
  const std::string refused_text = "yerel olmayan adres reddedildi";
  struct Case {
    const char* what;
    std::string path;
    BodyRules rules;
    RedirectPolicy follow;
    std::chrono::milliseconds total;
    bool refuse_peer;
    // Expected: a failure text (no answer), else the answer.
    std::string failure;
    long status;
    BodyEnd body_end;
    std::string body;
    std::string body_error;  // prefix
    std::vector<std::string> seen;
  };
  // The cap is inclusive: 100 bytes pass a cap of 100, while a cap of 99 gives TooLarge and an
  // empty body. With keep_first_on_overflow a cap of 10 keeps ten bytes and counts as Whole. An
  // empty follow policy makes the 302 itself the answer.
  const std::vector<Case> cases{
      {"whole body", "/ok", {}, {}, 5s, false, "", 200, BodyEnd::Whole, "merhaba", "", {"/ok"}},
      {"exactly at the cap", "/hundred", {.cap = 100}, {}, 5s, false, "", 200, BodyEnd::Whole, std::string(100, 'a'),
       "", {"/hundred"}},
      {"one byte over the cap", "/hundred", {.cap = 99}, {}, 5s, false, "", 200, BodyEnd::TooLarge, "",
       "yanıt gövdesi 99 baytı aşıyor", {"/hundred"}},
      {"over the cap, first bytes kept", "/hundred", {.cap = 10, .keep_first_on_overflow = true}, {}, 5s, false, "",
       200, BodyEnd::Whole, std::string(10, 'a'), "", {"/hundred"}},
      {"404 with its body", "/missing", {}, {}, 5s, false, "", 404, BodyEnd::Whole, "yok", "", {"/missing"}},
      {"404, body not read", "/missing", {.read_non_2xx_body = false}, {}, 5s, false, "", 404, BodyEnd::NotRead, "",
       "", {"/missing"}},
      {"redirect not followed", "/to-ok", {}, {}, 5s, false, "", 302, BodyEnd::Whole, "", "", {"/to-ok"}},
      {"redirect followed", "/to-ok", {}, up_to(5), 5s, false, "", 200, BodyEnd::Whole, "merhaba", "",
       {"/to-ok", "/ok"}},
      {"redirect refused", "/to-ok", {}, [](const std::string&, int) -> std::expected<std::string, std::string> {
         // The policy's own text must come back unchanged as the error, and the target must not be
         // asked for.
         return std::unexpected(std::string("yönlendirme engellendi"));
       },
       5s, false, "yönlendirme engellendi", 0, BodyEnd::Whole, "", "", {"/to-ok"}},
      {"redirect loop", "/loop", {}, up_to(3), 5s, false, "çok fazla yönlendirme", 0, BodyEnd::Whole, "", "",
       std::vector<std::string>(4, "/loop")},
      {"no head in time", "/slow-head", {}, {}, 150ms, false, "*", 0, BodyEnd::Whole, "", "", {}},
      {"body not in time", "/slow-body", {}, {}, 1000ms, false, "", 200, BodyEnd::Broken, "ilk", "*", {}},
      {"refused peer", "/ok", {}, {}, 5s, true, refused_text, 0, BodyEnd::Whole, "", "", {}},
  };
  HttpClient c = client();  // one client for all: a kept connection must not carry anything over
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    // Without this the list would still hold the paths of earlier rows.
    server.clear();
    HttpRequest r;
    r.url = server.url(k.path);
    r.schemes = HttpSchemes::HttpOrHttps;
    r.limits.total = k.total;
    r.follow = k.follow;
    // The refused peer's row expects an empty path list: the refusal must come before a request is
    // sent.
    if (k.refuse_peer) {
      r.peer_allowed = [](const sockaddr*) { return false; };
      r.peer_refusal = refused_text;
    }
    auto a = c.fetch(r, k.rules);
    if (!k.failure.empty()) {
      ASSERT_FALSE(a) << a->status;
      EXPECT_FALSE(a.error().empty());
      // "*" stands for an error whose wording is not fixed here; it only has to be non-empty.
      if (k.failure != "*") {
        EXPECT_EQ(a.error(), k.failure);
      }
    } else {
      ASSERT_TRUE(a) << a.error();
      EXPECT_EQ(a->status, k.status);
      EXPECT_EQ(a->body_end, k.body_end);
      EXPECT_EQ(a->body, k.body);
      if (k.body_error == "*") {
        EXPECT_FALSE(a->body_error.empty());
      } else {
        EXPECT_EQ(a->body_error, k.body_error);
      }
    }
    // The two time-out rows are left out (150 ms, and 1000 ms, which is not above 1s); their path
    // lists are empty in the table although the server may have logged the request.
    if (k.total > 1s) {
      EXPECT_EQ(server.paths(), k.seen);
    }
  }
}

TEST(HttpClient, PostSendsBodyAndHeadersAndReadsTheHead) {
  PlainServer server;
  HttpClient c = client();
  HttpRequest r;
  r.url = server.url("/echo");
  r.schemes = HttpSchemes::HttpOrHttps;
  r.post_body = R"({"a":1})";
  r.headers = {"Content-Type: application/json", "X-Deneme: değer"};
  r.limits.total = 5s;
  HttpHead head;
  std::string body;
  // The head callback comes first, then one call for each piece of the body; returning true from
  // either lets the transfer go on.
  HttpReceiver receiver{[&](const HttpHead& h) {
                          head = h;
                          return true;
                        },
                        [&](std::string_view piece) {
                          body.append(piece);
                          return true;
                        }};
  const HttpResult done = c.perform(r, receiver);
  EXPECT_EQ(done.end, HttpEnd::Complete) << done.error;
  EXPECT_EQ(head.status, 200);
  EXPECT_EQ(head.content_type, "text/plain; charset=utf-8");
  // The length counts bytes, not letters: 7 for the JSON, 1 for the bar and 6 for "değer", whose ğ
  // takes two, make 14.
  EXPECT_EQ(head.content_length, body.size());
  EXPECT_EQ(body, R"({"a":1}|değer)");

  // A receiver that stops at the head ends the request there.
  r.url = server.url("/hundred");
  // Without a body the request is a GET, the only method "/hundred" answers.
  r.post_body.reset();
  bool data_seen = false;
  // The data callback's assignment both records the call and yields true, so a wrongly delivered
  // piece would show in data_seen.
  const HttpResult stopped =
      c.perform(r, {[](const HttpHead&) { return false; }, [&](std::string_view) { return data_seen = true; }});
  EXPECT_EQ(stopped.end, HttpEnd::Stopped);
  EXPECT_FALSE(data_seen);

  // A chunked body announces no length.
  r.url = server.url("/slow-body");
  // Starts with a value so that the nullopt below can only come from the head callback. The
  // five-second limit, still set, outlasts the route's two-second pause.
  std::optional<std::uint64_t> announced = 7;
  EXPECT_EQ(c.perform(r, {[&](const HttpHead& h) {
                            announced = h.content_length;
                            return true;
                          },
                          {}})
                .end,
            HttpEnd::Complete);
  EXPECT_EQ(announced, std::nullopt);
}

TEST(HttpClient, HttpsOnlyRefusesPlainHttp) {
  PlainServer server;
  HttpClient c = client();
  HttpRequest r;
  r.url = server.url("/ok");
  r.limits.total = 5s;
  // The test leaves schemes unset and relies on the default being HTTPS only; this stops it if the
  // default changes.
  ASSERT_EQ(r.schemes, HttpSchemes::Https);
  auto a = c.fetch(r);
  ASSERT_FALSE(a);
  // An empty log shows that the refusal came before anything was asked of the server.
  EXPECT_TRUE(server.paths().empty());
  // Nor does a redirect from HTTPS lead to plain http.
  test::HttpsServer tls;
  tls.on("/to-plain", [&](const httplib::Request&, httplib::Response& res) { test::redirect(res, server.url("/ok")); });
  r.url = tls.url("localhost", "/to-plain");
  r.trust.ca_file = tls.ca_file();
  // The policy allows this hop, so the failure must come from the scheme rule and not from a
  // redirect limit.
  r.follow = up_to(5);
  a = c.fetch(r);
  ASSERT_FALSE(a);
  EXPECT_EQ(tls.paths(), std::vector<std::string>{"/to-plain"});
  EXPECT_TRUE(server.paths().empty());
}

TEST(HttpClient, TrustIsTheCallersAndCertificatesAreAlwaysVerified) {
  test::HttpsServer tls;
  tls.on("/ok", [](const httplib::Request&, httplib::Response& res) { res.set_content("güvenli", "text/plain"); });
  // Serves no request here; it only lends an authority file that does not vouch for the first
  // server.
  test::HttpsServer other;
  HttpClient c = client();
  struct Case {
    const char* what;
    std::string host;
    HttpTrust trust;
    bool answered;
  };
  // Host and path stay the same and only the trust changes. The pinned-key row also names the
  // right authority, so the key alone decides its failure.
  const std::vector<Case> cases{
      {"the system's authorities do not know the test one", "localhost", {}, false},
      {"the server's authority", "localhost", {.ca_file = tls.ca_file()}, true},
      {"another authority", "localhost", {.ca_file = other.ca_file()}, false},
      {"a pinned key that is not the server's", "localhost",
       {.ca_file = tls.ca_file(), .pinned_key = "sha256//AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA="}, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    tls.clear_log();
    HttpRequest r;
    r.url = tls.url(k.host, "/ok");
    r.trust = k.trust;
    r.limits.total = 5s;
    auto a = c.fetch(r);
    if (k.answered) {
      ASSERT_TRUE(a) << a.error();
      EXPECT_EQ(a->status, 200);
      EXPECT_EQ(a->body, "güvenli");
    } else {
      ASSERT_FALSE(a) << a->status;
      EXPECT_FALSE(a.error().empty());
      // A refused certificate must end the connection before the request, and any data in it, is
      // sent.
      EXPECT_TRUE(tls.requests().empty());
    }
  }
}

// A one-shot listener that answers the first connection with `reply` bytes and closes.
class RawReply {
 public:
  explicit RawReply(std::string reply) : reply_(std::move(reply)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed address leaves the port at 0, so bind lets the system pick one and getsockname
    // reads it back for url().
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    EXPECT_EQ(::listen(fd_, 4), 0);
    thread_ = std::thread([this] {
      const int conn = ::accept(fd_, nullptr, nullptr);
      // Reached when the destructor shuts the listener down before a client has connected.
      if (conn < 0) return;
      char buf[4096];
      std::string got;
      // Reads up to the blank line that ends a GET's head before replying. Closing a socket with
      // unread bytes can reset the connection, and the client might then lose the reply.
      while (got.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = ::recv(conn, buf, sizeof buf, 0);
        if (n <= 0) break;
        got.append(buf, static_cast<std::size_t>(n));
      }
      (void)::send(conn, reply_.data(), reply_.size(), MSG_NOSIGNAL);
      ::shutdown(conn, SHUT_RDWR);
      ::close(conn);
    });
  }
  ~RawReply() {
    ::shutdown(fd_, SHUT_RDWR);
    // The shutdown before this wakes a thread still blocked in accept, which would otherwise never
    // be joined. The descriptor is closed only after the join, because the thread uses it until
    // then.
    thread_.join();
    ::close(fd_);
  }
  std::string url() const { return fmt::format("http://127.0.0.1:{}/", port_); }

 private:
  std::string reply_;
  int fd_ = -1;
  int port_ = 0;
  std::thread thread_;
};

// Status lines and lengths that are no number a client may take: a status
// line without a three-digit status is no answer (never a wrapped status),
// and a length that overflows is no announced length.
TEST(HttpClient, RepliesWithBrokenNumbers) {
  struct Case {
    const char* what;
    std::string reply;
    bool answered;
    long status;
  };
  // The twenty-digit status is 2^64 + 1, which would wrap to 1 in a 64-bit number.
  const std::vector<Case> cases{
      {"plain 200", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", true, 200},
      {"status of twenty digits", "HTTP/1.1 18446744073709551617 OK\r\nContent-Length: 0\r\n\r\n", false, 0},
      {"status of four digits", "HTTP/1.1 2000 OK\r\nContent-Length: 0\r\n\r\n", false, 0},
      {"status with letters", "HTTP/1.1 2x0 OK\r\nContent-Length: 0\r\n\r\n", false, 0},
      {"no status", "HTTP/1.1\r\n\r\n", false, 0},
      {"not HTTP at all", "merhaba dünya\r\n\r\n", false, 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    // Made anew for each row, because it serves a single connection.
    RawReply raw(k.reply);
    HttpClient c = client();
    HttpRequest r;
    r.url = raw.url();
    r.schemes = HttpSchemes::HttpOrHttps;
    r.limits.total = 3s;
    auto a = c.fetch(r);
    if (k.answered) {
      ASSERT_TRUE(a) << a.error();
      EXPECT_EQ(a->status, k.status);
    } else {
      ASSERT_FALSE(a) << a->status;
      EXPECT_FALSE(a.error().empty());
    }
  }
  // An overflowing Content-Length is no announced length.
  RawReply raw("HTTP/1.1 200 OK\r\nContent-Length: 18446744073709551617\r\n\r\nok");
  HttpClient c = client();
  HttpRequest r;
  r.url = raw.url();
  r.schemes = HttpSchemes::HttpOrHttps;
  r.limits.total = 3s;
  // 1 is also what 2^64 + 1 wraps to, so a wrapped length and a callback that sets nothing both
  // fail the check for nullopt.
  std::optional<std::uint64_t> announced = 1;
  bool head = false;
  (void)c.perform(r, {[&](const HttpHead& h) {
                        // Tells a head without a length from no head at all.
                        head = true;
                        announced = h.content_length;
                        return true;
                      },
                      {}});
  ASSERT_TRUE(head);
  EXPECT_EQ(announced, std::nullopt);
}

}  // namespace
}  // namespace pelvaro::platform
