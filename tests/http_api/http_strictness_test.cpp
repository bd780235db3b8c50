// The HTTP layer on raw sockets: requests RFC 9112 calls invalid are refused
// and the connection closed, each answered first; slow clients hold nothing
// a good client needs.
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "api_fixture.hpp"
#include "http_api/http_server.hpp"
#include "support/sanitized_build.hpp"

namespace pelvaro::test {
namespace {

class HttpStrictness : public ApiFixture {};

// Steps on by one byte after each match, so overlapping matches would count too; the pieces asked
// for here cannot overlap themselves.
std::size_t count_of(const std::string& text, std::string_view piece) {
  std::size_t n = 0;
  for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

TEST_F(HttpStrictness, LeniencyTableIsRefusedAnsweredAndClosed) {
  start();
  const std::string token = "x-local-token: " + kApiToken + "\r\n";
  // A complete request with a right token, placed where a body would be. A server that ignored the
  // unknown coding and read on would answer it, and the count of status lines below would be two.
  const std::string smuggled = "GET /api/v1/units HTTP/1.1\r\nHost: localhost\r\n" + token + "\r\n";
  struct Case {
    std::string name;
    std::string request;
    int status;
  };
  // The requests are whole and none asks for the close, so the close has to be the server's own
  // decision. Most go to the health path, which needs no token, so that only the form of the
  // request can be at fault. Two lengths are refused even when they agree, and a single bare LF is
  // enough to refuse a head whose other lines end in CRLF.
  std::vector<Case> cases = {
      {"identity coding", "POST /api/v1/health HTTP/1.1\r\nHost: localhost\r\nTransfer-Encoding: identity\r\n\r\n" +
                              smuggled, 400},
      {"chunked then identity",
       "POST /api/v1/health HTTP/1.1\r\nHost: localhost\r\nTransfer-Encoding: chunked, identity\r\n\r\n0\r\n\r\n",
       400},
      {"gzip coding", "POST /api/v1/health HTTP/1.1\r\nHost: localhost\r\nTransfer-Encoding: gzip\r\n\r\n", 400},
      {"two codings headers",
       "POST /api/v1/health HTTP/1.1\r\nHost: localhost\r\nTransfer-Encoding: chunked\r\nTransfer-Encoding: "
       "chunked\r\n\r\n0\r\n\r\n",
       400},
      {"coding beside a length",
       "POST /api/v1/health HTTP/1.1\r\nHost: localhost\r\nTransfer-Encoding: chunked\r\nContent-Length: "
       "5\r\n\r\n0\r\n\r\n",
       400},
      {"two hosts", "GET /api/v1/health HTTP/1.1\r\nHost: localhost\r\nHost: evil.example\r\n\r\n", 400},
      {"two lengths",
       "POST /api/v1/health HTTP/1.1\r\nHost: localhost\r\nContent-Length: 2\r\nContent-Length: 2\r\n\r\n{}", 400},
      {"folded line", "GET /api/v1/health HTTP/1.1\r\nHost: localhost\r\nX-Note: one\r\n two\r\n\r\n", 400},
      {"folded by tab", "GET /api/v1/health HTTP/1.1\r\nHost: localhost\r\nX-Note: one\r\n\ttwo\r\n\r\n", 400},
      {"request line of 100 KB", "GET /api/v1/health?q=" + std::string(100 * 1024, 'a') +
                                     " HTTP/1.1\r\nHost: localhost\r\n\r\n", 431},
      {"header block of 40 KB",
       "GET /api/v1/health HTTP/1.1\r\nHost: localhost\r\n" + std::string() +
           [] {
             // 400 short lines of 104 to 106 bytes, 42290 in all: no single line is long, so the
             // 431 has to come from the size of the block.
             std::string h;
             for (int i = 0; i < 400; ++i) h += "X-Filler-" + std::to_string(i) + ": " + std::string(90, 'b') + "\r\n";
             return h;
           }() + "\r\n",
       431},
      {"lines ended by a bare LF", "GET /api/v1/health HTTP/1.1\nHost: localhost\n\n", 400},
      {"a bare LF among CRLF lines", "GET /api/v1/health HTTP/1.1\r\nHost: localhost\nX-Note: a\r\n\r\n", 400},
      {"GET with a broken chunked body",
       "GET /api/v1/health HTTP/1.1\r\nHost: localhost\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n\r\n", 400},
      {"body of 2.4 MB without Expect",
       "POST /api/v1/warehouse/wh-01/batch HTTP/1.1\r\nHost: localhost\r\n" + token +
           "Content-Type: application/json\r\nContent-Length: 2400000\r\n\r\n" + std::string(2'400'000, ' '),
       413},
  };
  for (const auto& c : cases) {
    const RawAnswer a = raw_exchange(port(), c.request);
    EXPECT_EQ(raw_status(a.bytes), c.status) << c.name << ": " << a.bytes.substr(0, 200);
    EXPECT_TRUE(a.closed) << c.name;
    // Matched with its case and both line breaks, so the refusal itself must announce the close
    // that follows.
    EXPECT_NE(a.bytes.find("\r\nConnection: close\r\n"), std::string::npos) << c.name;
    // One answer: nothing after the refusal was read as a request.
    EXPECT_EQ(count_of(a.bytes, "HTTP/1.1 "), 1u) << c.name << ": " << a.bytes;
  }
  // The server still serves after all of them.
  EXPECT_EQ(get("/api/v1/units").status, 200);
}

TEST_F(HttpStrictness, ReaderTakesRawBytes) {
  // The entry point for untrusted bytes without a socket.
  auto ok = http_api::read_http_request("GET /a?b=1 HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n\r\n{}GET /next");
  // Fatal on failure, because the next lines read through `request`.
  ASSERT_EQ(ok.state, http_api::RequestReader::State::Ready);
  EXPECT_EQ(ok.request->target, "/a?b=1");
  EXPECT_EQ(ok.request->body().value_or("?"), "{}");
  // The count ends with the body, before "GET /next"; a caller finds the next pipelined request
  // from there.
  EXPECT_EQ(ok.consumed, std::string("GET /a?b=1 HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n\r\n{}").size());
  // The blank line has not come yet, so the reader asks for more bytes instead of judging the
  // head.
  auto partial = http_api::read_http_request("GET / HTTP/1.1\r\nHost: x\r\n");
  EXPECT_EQ(partial.state, http_api::RequestReader::State::NeedMore);
  // The same coding as in the first row of the socket table, refused with the same status.
  auto bad = http_api::read_http_request("GET / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: identity\r\n\r\n");
  EXPECT_EQ(bad.state, http_api::RequestReader::State::Refused);
  EXPECT_EQ(bad.refusal_status, 400);
}

TEST_F(HttpStrictness, SlowClientsLeaveAGoodOneAnsweredPromptly) {
  start();
  constexpr int kSlow = 200;
  std::vector<int> slow;
  // Each client sends 31 bytes that stop inside the name of the Host header, so its head stays
  // unfinished. MSG_NOSIGNAL makes a send to a closed connection fail instead of raising SIGPIPE,
  // which would end the test program.
  for (int i = 0; i < kSlow; ++i) {
    const int fd = raw_connect(port(), std::chrono::milliseconds(8000));
    ASSERT_GE(fd, 0);
    (void)!::send(fd, "GET /api/v1/health HTTP/1.1\r\nHo", 31, MSG_NOSIGNAL);
    slow.push_back(fd);
  }
  // One more byte each, as a trickling client sends them.
  for (int fd : slow) (void)!::send(fd, "s", 1, MSG_NOSIGNAL);

  // Timed only once all the slow connections are open and still waiting.
  const auto before = std::chrono::steady_clock::now();
  auto a = get("/api/v1/units");
  const auto took = std::chrono::steady_clock::now() - before;
  EXPECT_EQ(a.status, 200);
  // Well below the slow ones' 5 s header deadline, which a good client stuck
  // behind them would wait out.
  EXPECT_LT(took, std::chrono::seconds(1) * kSlowBuildFactor);

  // A header that does not come within its deadline ends the connection
  // (the reads time out after 8 s; the deadline is 5 s).
  char buf[256];
  // Zero means that the server closed the connection; had the read timed out instead, recv would
  // give -1. No answer is sent before this close.
  const auto n = ::recv(slow.front(), buf, sizeof buf, 0);
  EXPECT_EQ(n, 0);
  for (int fd : slow) ::close(fd);
}

TEST_F(HttpStrictness, KeepAliveAndPipelinedRequestsStillWork) {
  start();
  const std::string one = "GET /api/v1/health HTTP/1.1\r\nHost: localhost\r\n\r\n";
  const RawAnswer a =
      raw_exchange(port(), one + one + "GET /api/v1/health HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n");
  // Beside the refusals above, this shows that several requests in one write are fine in
  // themselves: each gets its 200, and the close follows only the one that asked for it.
  EXPECT_EQ(count_of(a.bytes, "HTTP/1.1 200 OK"), 3u) << a.bytes;
  EXPECT_TRUE(a.closed);
}

}  // namespace
}  // namespace pelvaro::test
