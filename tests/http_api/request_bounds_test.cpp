// Every part of a request is bounded, and the connection slots are shared:
// chunk lines and trailers that never end, bodies sent to routes that take
// none, and token-free pollers holding every slot. Raw sockets to 127.0.0.1.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "api_fixture.hpp"
#include "http_api/http_server.hpp"
#include "support/loopback_port.hpp"
#include "support/sanitized_build.hpp"

namespace pelvaro::test {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using Clock = std::chrono::steady_clock;
using State = http_api::RequestReader::State;

// A process's resident memory in MB.
long resident_mb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    // The value is in kB and stol stops at the unit, so "VmRSS:  20480 kB" gives 20480 / 1024 =
    // 20.
    if (line.starts_with("VmRSS:")) return std::stol(line.substr(6)) / 1024;
  }
  // A process that is gone gives -1, which the memory test rejects as a baseline and std::max
  // drops among the later samples.
  return -1;
}

// What one connection saw. `sent` counts the repeated bytes and leaves out the head. `closed`
// stays false when the time ran out or the connection was never made, so a caller's check of it
// fails in both cases.
struct Endless {
  std::string answer;
  bool closed = false;
  std::size_t sent = 0;
};

// Sends `head`, then `piece` over and over until the server answers and
// closes, `limit` bytes are sent or `time` passes.
Endless send_endlessly(int port, const std::string& head, const std::string& piece, std::size_t limit,
                       Clock::duration time) {
  Endless out;
  const int fd = raw_connect(port, milliseconds(2000));
  if (fd < 0) return out;
  std::string block;
  while (block.size() < 64 * 1024) block += piece;
  (void)!::send(fd, head.data(), head.size(), MSG_NOSIGNAL);
  const auto until = Clock::now() + time;
  char buf[4096];
  while (Clock::now() < until && !out.closed) {
    pollfd p{fd, POLLIN | POLLOUT, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    // Reading goes first and skips the send below, so an answer is collected as soon as it
    // arrives, even while the socket would still take more bytes.
    if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
      const auto n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
      if (n > 0) {
        out.answer.append(buf, static_cast<std::size_t>(n));
      } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
        // Zero is an orderly end, and an error such as ECONNRESET counts as closed too; EAGAIN
        // just means there is nothing to read yet.
        out.closed = true;
      }
      continue;
    }
    // The limit is tested before a send, so the total may pass it by less than one block. After
    // that the loop goes on waiting for the answer until the time is up.
    if ((p.revents & POLLOUT) && out.sent < limit) {
      // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE that
      // would end the test process.
      const auto n = ::send(fd, block.data(), block.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0) out.sent += static_cast<std::size_t>(n);
    }
  }
  ::close(fd);
  return out;
}

class RequestBounds : public ApiFixture {};

TEST_F(RequestBounds, ChunkLinesAndTrailersAreHeldToTheHeaderLimit) {
  const std::string head = "POST /api/v1/warehouse/wh-01/batch HTTP/1.1\r\nHost: localhost\r\nx-local-token: " +
                           kApiToken + "\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n";
  // Taken from the default options, so the sizes below follow a change of the default.
  const std::size_t limit = http_api::HttpServerOptions{}.max_header_bytes;
  struct Case {
    std::string name;
    std::string start;  // after the header
    char filler;        // then this, and the line's end
    bool refused;
  };
  const std::vector<Case> cases = {
      {"chunk line within the limit", "1;", 'a', false},
      {"chunk line past the limit", "1;", 'a', true},
      {"extension past the limit", "5;name=", 'v', true},
      {"trailer within the limit", "2\r\n{}\r\n0\r\nX-Note: ", 't', false},
      {"trailer past the limit", "2\r\n{}\r\n0\r\nX-Note: ", 't', true},
  };
  for (const auto& c : cases) {
    // Just under or just over the limit, counted from the first byte the
    // parser has not taken (the line or the trailers).
    const std::size_t fill = c.refused ? limit + 1 : limit - 64;
    // The filler has no line end, so input under the limit is unfinished rather than wrong. With
    // "X-Note: " (8 bytes) the pending part is limit - 56 or limit + 9 bytes long; the chunk
    // before it does not count.
    const auto at = http_api::read_http_request(head + c.start + std::string(fill, c.filler));
    EXPECT_EQ(at.state, c.refused ? State::Refused : State::NeedMore) << c.name;
    if (c.refused) {
      EXPECT_EQ(at.refusal_status, 431) << c.name;
    }
  }
  // Many short trailer lines count together.
  std::string trailers = "2\r\n{}\r\n0\r\n";
  while (trailers.size() < 2 * limit) trailers += "X-A: b\r\n";
  // Each line has 8 bytes, so a bound on single lines would not stop this input; it is their sum
  // that gets refused.
  const auto many = http_api::read_http_request(head + trailers);
  EXPECT_EQ(many.state, State::Refused);
  EXPECT_EQ(many.refusal_status, 431);
  // A chunked body within its bounds is still read whole.
  const auto whole = http_api::read_http_request(head + "2;x=y\r\n{}\r\n0\r\nX-Note: t\r\n\r\n");
  ASSERT_EQ(whole.state, State::Ready);
  // The extension ";x=y" and the trailer stay out of the body, leaving the chunk's two bytes. The
  // "?" stands for no body at all, as distinct from an empty one.
  EXPECT_EQ(whole.request->body().value_or("?"), "{}");
}

TEST_F(RequestBounds, EndlessChunkLinesAndTrailersLeaveTheServersMemoryFlat) {
  const int port = unused_loopback_port();
  // The server runs in a process of its own, so its VmRSS leaves out the buffers of the sending
  // threads.
  auto served = serve_api_process(port);
  ASSERT_TRUE(served);
  const pid_t pid = served->pid();
  const long before = resident_mb(pid);
  ASSERT_GT(before, 0);
  const std::string token = "x-local-token: " + kApiToken + "\r\n";
  const std::string chunked = "POST /api/v1/warehouse/wh-01/batch HTTP/1.1\r\nHost: localhost\r\n" + token +
                              "Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n";
  struct Case {
    std::string name;
    std::string head;
    std::string piece;
    int status;
  };
  // The first two carry no token and expect 400 for having a body at all; the others go to a route
  // that takes one and expect 431 for its framing. The declared 100000000 bytes exceed the 64 MB
  // (67108864) a sender may send, so that body never completes.
  const std::vector<Case> cases = {
      {"health with an endless chunk line",
       "GET /api/v1/health HTTP/1.1\r\nHost: localhost\r\nTransfer-Encoding: chunked\r\n\r\n1;", "a", 400},
      {"preflight with a body", "OPTIONS /api/v1/units HTTP/1.1\r\nHost: localhost\r\nContent-Length: 100000000\r\n\r\n",
       "a", 400},
      {"endless chunk line", chunked + "1;", "a", 431},
      {"endless extension", chunked + "5;name=", "v", 431},
      {"endless trailer", chunked + "2\r\n{}\r\n0\r\nX-Note: ", "t", 431},
      {"endless trailer lines", chunked + "2\r\n{}\r\n0\r\n", "X-A: b\r\n", 431},
  };
  // Each case on eight connections at once, each sending as fast as the
  // server takes bytes, for up to 64 MB or 4 s.
  std::vector<std::vector<Endless>> got(cases.size(), std::vector<Endless>(8));
  std::atomic<bool> done{false};
  // A plain long is enough: the watch thread alone changes it, and it is read after that thread is
  // joined.
  long peak = before;
  std::thread watch([&] {
    while (!done.load()) {
      peak = std::max(peak, resident_mb(pid));
      std::this_thread::sleep_for(milliseconds(20));
    }
  });
  std::vector<std::thread> senders;
  for (std::size_t c = 0; c < cases.size(); ++c) {
    for (std::size_t i = 0; i < 8; ++i) {
      // c and i are copied because the loops go on changing them. Each thread writes its own
      // element of `got`, whose size is fixed beforehand, so no lock is needed.
      senders.emplace_back([&, c, i] {
        got[c][i] = send_endlessly(port, cases[c].head, cases[c].piece, 64u << 20, seconds(4) * kSlowBuildFactor);
      });
    }
  }
  for (auto& t : senders) t.join();
  // Set after the senders are joined, so sampling covers the whole load.
  done = true;
  watch.join();
  for (std::size_t c = 0; c < cases.size(); ++c) {
    for (const Endless& e : got[c]) {
      EXPECT_EQ(raw_status(e.answer), cases[c].status) << cases[c].name << ": " << e.answer.substr(0, 120);
      EXPECT_TRUE(e.closed) << cases[c].name << ": left open after " << e.sent << " bytes";
      EXPECT_NE(e.answer.find("\r\nConnection: close\r\n"), std::string::npos) << cases[c].name;
    }
  }
  // Six cases times eight make 48 connections, so growth must stay below 1 MB for each on average.
  // Keeping what a single sender may send, 64 MB, would already break the bound.
  EXPECT_LT(peak - before, 48) << "the server grew from " << before << " MB to " << peak << " MB";
  // And it still answers.
  httplib::Client client("127.0.0.1", port);
  auto r = client.Get("/api/v1/units", httplib::Headers{{"x-local-token", kApiToken}});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
}

TEST_F(RequestBounds, TokenFreeRoutesTakeNoBody) {
  start();
  struct Case {
    std::string name;
    std::string request;
    int status;
  };
  // An empty chunked body is refused as well, while Content-Length: 0 counts as no body. The 200
  // cases ask for the close themselves; the 400 cases do not, so there it must come from the
  // server.
  const std::vector<Case> cases = {
      {"health with a length", "POST /api/v1/health HTTP/1.1\r\nHost: localhost\r\nContent-Length: 2\r\n\r\n{}", 400},
      {"ping with chunks", "GET /api/v1/ping HTTP/1.1\r\nHost: localhost\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
       400},
      {"preflight with a length",
       "OPTIONS /api/v1/units HTTP/1.1\r\nHost: localhost\r\nContent-Length: 5\r\n\r\nhello", 400},
      {"health with a zero length",
       "GET /api/v1/health HTTP/1.1\r\nHost: localhost\r\nContent-Length: 0\r\nConnection: close\r\n\r\n", 200},
      {"preflight without a body", "OPTIONS /api/v1/units HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n",
       200},
  };
  for (const auto& c : cases) {
    const RawAnswer a = raw_exchange(port(), c.request);
    EXPECT_EQ(raw_status(a.bytes), c.status) << c.name << ": " << a.bytes.substr(0, 200);
    EXPECT_TRUE(a.closed) << c.name;
  }
}

// One whole answer on a kept-alive connection; false when the server closed
// it first (or gave no answer within 3 s).
bool ask(int fd, const std::string& request) {
  if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) return false;
  std::string in;
  char buf[4096];
  while (true) {
    const auto n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return false;
    in.append(buf, static_cast<std::size_t>(n));
    const auto end = in.find("\r\n\r\n");
    if (end == std::string::npos) continue;
    const auto at = in.find("Content-Length: ");
    // The 16 is the length of "Content-Length: ". With a value of 15 the answer is whole at end +
    // 4 + 15 bytes, the 4 being the "\r\n\r\n" after the header. A missing header counts as no
    // body.
    const std::size_t length = at == std::string::npos ? 0 : std::stoul(in.substr(at + 16));
    // A whole answer with a status other than 200 gives false too.
    if (in.size() >= end + 4 + length) return raw_status(in) == 200;
  }
}

TEST_F(RequestBounds, TokenFreePollersLeaveAClientWithTheTokenServed) {
  start();
  const std::string health = "GET /api/v1/health HTTP/1.1\r\nHost: localhost\r\n\r\n";
  const std::string preflight = "OPTIONS /api/v1/units HTTP/1.1\r\nHost: localhost\r\n\r\n";
  std::atomic<bool> done{false};
  std::atomic<int> polls{0};
  std::atomic<int> connected{0};
  std::vector<std::thread> pollers;
  // 70 kept-alive connections asking again every 150 ms (a poller's 3 s,
  // compressed); each closed one comes back at once.
  for (int i = 0; i < 70; ++i) {
    pollers.emplace_back([&, i] {
      const std::string& request = i % 2 == 0 ? health : preflight;
      int fd = -1;
      bool counted = false;
      while (!done.load()) {
        if (fd < 0) fd = raw_connect(port(), milliseconds(3000));
        if (fd >= 0 && ask(fd, request)) {
          ++polls;
          // Counts a poller once however often it reconnects, so 70 means that every poller has
          // been answered at least once.
          if (!counted) ++connected;
          counted = true;
          std::this_thread::sleep_for(milliseconds(150));
        } else if (fd >= 0) {
          ::close(fd);
          fd = -1;
        }
      }
      if (fd >= 0) ::close(fd);
    });
  }
  const auto until = Clock::now() + seconds(10);
  while (connected.load() < 70 && Clock::now() < until) std::this_thread::sleep_for(milliseconds(20));
  // Timing starts after this point; earlier, the requests with the token could succeed simply
  // because slots were still free.
  ASSERT_EQ(connected.load(), 70) << "the pollers did not all get an answer";
  const std::string units =
      "GET /api/v1/units HTTP/1.1\r\nHost: localhost\r\nx-local-token: " + kApiToken + "\r\n\r\n";
  int answered = 0;
  Clock::duration slowest{};
  for (int i = 0; i < 40; ++i) {
    const auto before = Clock::now();
    // A new connection for each request, so each one needs a slot of its own, and the measured
    // time includes connecting.
    const int fd = raw_connect(port(), milliseconds(2000));
    if (fd >= 0 && ask(fd, units)) ++answered;
    if (fd >= 0) ::close(fd);
    slowest = std::max(slowest, Clock::now() - before);
    std::this_thread::sleep_for(milliseconds(50));
  }
  done = true;
  for (auto& t : pollers) t.join();
  EXPECT_EQ(answered, 40) << "of 40 requests with the token, beside " << polls.load() << " polls";
  EXPECT_LT(slowest, seconds(1) * kSlowBuildFactor);
}

}  // namespace
}  // namespace pelvaro::test
