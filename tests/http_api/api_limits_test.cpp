// What a local program can do to the API without the token, or with it and
// many heavy requests: no work before the token, bounded connections, cheap
// requests never behind heavy ones, a prompt stop, and [::1] kept from
// other programs. Raw sockets, to 127.0.0.1 and ::1 only.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "api_fixture.hpp"
#include "db/try.hpp"
#include "platform/open_files.hpp"
#include "support/loopback_port.hpp"
#include "support/sanitized_build.hpp"

namespace pelvaro::test {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using Clock = std::chrono::steady_clock;

// This process's resident memory in MB.
long resident_mb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmRSS:")) return std::stol(line.substr(6)) / 1024;
  }
  return -1;
}

// A heavy search: every product looked at through the folding.
const std::string kHeavy = "/api/v1/products?in_stock=true&q=%25o%25e%25i%25&page=300";

class ApiLimits : public ApiFixture {
 protected:
  // A GET answered (200) and how long it took.
  std::pair<int, Clock::duration> timed_get(const std::string& path, httplib::Headers headers) {
    httplib::Client client("127.0.0.1", port());
    client.set_read_timeout(30, 0);
    const auto before = Clock::now();
    auto r = client.Get(path.c_str(), headers);
    return {r ? r->status : 0, Clock::now() - before};
  }
};

TEST_F(ApiLimits, UnauthenticatedBodiesAreRefusedUnread) {
  start();
  constexpr int kClients = 300;
  constexpr std::size_t kBody = 2 * 1024 * 1024;
  const std::string body(kBody, '[');
  std::vector<int> fds;
  for (int i = 0; i < kClients; ++i) {
    const int fd = raw_connect(port(), milliseconds(5000));
    ASSERT_GE(fd, 0);
    const std::string head = "POST /api/v1/warehouse/wh-01/batch HTTP/1.1\r\nHost: localhost\r\n"
                             "Content-Type: application/json\r\nContent-Length: " +
                             std::to_string(kBody) + "\r\n\r\n";
    (void)!::send(fd, head.data(), head.size(), MSG_NOSIGNAL);
    // As much of the body as the connection takes without waiting.
    (void)!::send(fd, body.data(), body.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    fds.push_back(fd);
  }
  const auto [status, took] = timed_get("/api/v1/units", {{"x-local-token", kApiToken}});
  EXPECT_EQ(status, 200);
  EXPECT_LT(took, seconds(1) * kSlowBuildFactor);
  EXPECT_LT(resident_mb(), 150 * kSlowBuildFactor) << "bodies of refused requests were kept";
  // The last one was answered before its body was read.
  char buf[512];
  const auto n = ::recv(fds.back(), buf, sizeof buf, 0);
  ASSERT_GT(n, 12);
  EXPECT_EQ(raw_status(std::string(buf, static_cast<std::size_t>(n))), 401);
  for (int fd : fds) ::close(fd);
}

TEST_F(ApiLimits, HalfRequestFloodLeavesGoodRequestsAnswered) {
  constexpr int kFlood = 1'100;
  ASSERT_GE(platform::raise_open_file_limit(), kFlood + 200) << "too few files for the flood";
  start();
  const std::string half = "GET /api/v1/hea";
  auto connect_half = [&] {
    const int fd = raw_connect(port(), milliseconds(2000));
    if (fd >= 0) (void)!::send(fd, half.data(), half.size(), MSG_NOSIGNAL);
    return fd;
  };
  std::atomic<bool> done{false};
  std::atomic<long> connections{0};
  std::thread flood([&] {
    std::vector<int> fds;
    for (int i = 0; i < kFlood; ++i) fds.push_back(connect_half());
    connections += kFlood;
    // Each connection the server closes comes back at once; 20 s at most.
    const auto until = Clock::now() + seconds(20);
    while (!done.load() && Clock::now() < until) {
      for (int& fd : fds) {
        char c;
        const auto n = fd < 0 ? 0 : ::recv(fd, &c, 1, MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        if (fd >= 0) ::close(fd);
        fd = connect_half();
        ++connections;
      }
    }
    for (int fd : fds) {
      if (fd >= 0) ::close(fd);
    }
  });
  // The flood is under way before the good requests go.
  while (connections.load() < kFlood) std::this_thread::sleep_for(milliseconds(10));
  int answered = 0;
  for (int i = 0; i < 20; ++i) {
    if (timed_get("/api/v1/units", {{"x-local-token", kApiToken}}).first == 200) ++answered;
  }
  done = true;
  flood.join();
  EXPECT_EQ(answered, 20) << "of 20 good requests, beside " << connections.load() << " flood connections";
}

// A client that opens many connections at once and only then sends on
// each (as wrk and connection pools do) keeps every one; connections that
// stay silent are capped all the same once they have lingered.
TEST_F(ApiLimits, ABurstOfConnectionsIsKeptAndSilentOnesAreCappedLater) {
  start();
  const std::string get = "GET /api/v1/units HTTP/1.1\r\nHost: localhost\r\nx-local-token: " + kApiToken + "\r\n\r\n";
  // Whether the server has closed fd (recv sees the end, or a reset).
  auto closed = [](int fd) {
    char c;
    const auto n = ::recv(fd, &c, 1, MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
  };
  std::vector<int> burst;
  for (int i = 0; i < 16; ++i) burst.push_back(raw_connect(port(), milliseconds(5000)));
  std::this_thread::sleep_for(milliseconds(50));
  for (int fd : burst) {
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::send(fd, get.data(), get.size(), MSG_NOSIGNAL), static_cast<ssize_t>(get.size()));
  }
  for (int fd : burst) {
    char buf[512];
    const auto n = ::recv(fd, buf, sizeof buf, 0);
    ASSERT_GT(n, 12) << "a connection of the burst was closed unanswered";
    EXPECT_EQ(raw_status(std::string(buf, static_cast<std::size_t>(n))), 200);
  }

  const std::string half = "GET /api/v1/hea";
  std::vector<int> silent;
  for (int i = 0; i < 8; ++i) {
    silent.push_back(raw_connect(port(), milliseconds(5000)));
    ASSERT_GE(silent.back(), 0);
    (void)!::send(silent.back(), half.data(), half.size(), MSG_NOSIGNAL);
  }
  // Past the time a connection may stay silent without counting, and well
  // within the header's time-out.
  std::this_thread::sleep_for(milliseconds(600));
  for (int fd : silent) EXPECT_FALSE(closed(fd));
  const int next = raw_connect(port(), milliseconds(5000));
  ASSERT_GE(next, 0);
  const auto until = Clock::now() + seconds(2) * kSlowBuildFactor;
  while (!closed(silent.front()) && Clock::now() < until) std::this_thread::sleep_for(milliseconds(10));
  EXPECT_TRUE(closed(silent.front())) << "the oldest silent connection was left open past the cap";
  for (std::size_t i = 1; i < silent.size(); ++i) EXPECT_FALSE(closed(silent[i])) << i;
  EXPECT_FALSE(closed(next));
  for (int fd : burst) ::close(fd);
  for (int fd : silent) ::close(fd);
  ::close(next);
}

TEST_F(ApiLimits, HealthBesideHeavyClientsAndTerminatingUnderThem) {
  exec(api_catalog_sql(60'000));
  const int port = unused_loopback_port();
  auto served = serve_api_process(port);
  ASSERT_TRUE(served);
  ChildProcess& serve = *served;
  std::atomic<bool> done{false};
  std::atomic<int> heavy_answers{0};
  std::vector<std::thread> heavy;
  for (int i = 0; i < 20; ++i) {
    heavy.emplace_back([&, port] {
      httplib::Client client("127.0.0.1", port);
      client.set_read_timeout(30, 0);
      const auto until = Clock::now() + seconds(60);
      while (!done.load() && Clock::now() < until) {
        auto r = client.Get(kHeavy.c_str(), httplib::Headers{{"x-local-token", kApiToken}});
        if (!r) break;  // the server has gone
        ++heavy_answers;
      }
    });
  }
  // The heavy searches are being answered (the first of them, or "busy").
  const auto until = Clock::now() + seconds(30);
  while (heavy_answers.load() == 0 && Clock::now() < until) std::this_thread::sleep_for(milliseconds(20));
  ASSERT_GT(heavy_answers.load(), 0) << "no heavy search answered in 30 s";
  for (int i = 0; i < 10; ++i) {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(30, 0);
    const auto before = Clock::now();
    auto r = client.Get("/api/v1/health");
    const auto took = Clock::now() - before;
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_LT(took, seconds(1) * kSlowBuildFactor) << "health " << i << " waited behind the heavy searches";
  }
  ASSERT_EQ(::kill(serve.pid(), SIGTERM), 0);
  const auto code = serve.wait_for_exit(seconds(1) * kSlowBuildFactor);
  done = true;
  for (auto& t : heavy) t.join();
  ASSERT_TRUE(code) << "serve still runs 1 s after SIGTERM, beside 20 heavy clients";
  EXPECT_EQ(*code, 0) << serve.err();
}

TEST_F(ApiLimits, WalStaysBoundedWhileTheApiIsReadWithoutPause) {
  exec(api_catalog_sql(20'000));
  start();
  std::atomic<bool> done{false};
  std::atomic<int> reads{0};
  std::vector<std::thread> readers;
  for (int i = 0; i < 8; ++i) {
    readers.emplace_back([&] {
      httplib::Client client("127.0.0.1", port());
      client.set_read_timeout(30, 0);
      while (!done.load()) {
        auto r = client.Get("/api/v1/products?limit=250&in_stock=true", httplib::Headers{{"x-local-token", kApiToken}});
        if (r && r->status == 200) ++reads;
      }
    });
  }
  // 40 MB written in commits of 256 KB, about 30 a second (many times what a
  // busy till writes), while the readers go on without a pause.
  std::int64_t largest = 0;
  for (int i = 0; i < 160; ++i) {
    std::this_thread::sleep_for(milliseconds(30));
    auto wrote = state().write([i](db::Connection& c) -> db::DbResult<void> {
      auto st = TRY(c.prepare("INSERT INTO _system_meta (key, value, updated_at) VALUES (?1, hex(randomblob(131072)), 0)"));
      TRY_VOID(st.bind(1, "wal-filler-" + std::to_string(i)));
      return st.run();
    });
    ASSERT_TRUE(wrote) << wrote.error().debug();
    std::error_code ec;
    const auto size = std::filesystem::file_size(path_ + "-wal", ec);
    if (!ec) largest = std::max<std::int64_t>(largest, static_cast<std::int64_t>(size));
  }
  done = true;
  for (auto& t : readers) t.join();
  EXPECT_GT(reads.load(), 0);
  EXPECT_LT(largest, 20 * 1024 * 1024) << "the -wal reached " << largest << " bytes beside " << reads.load()
                                        << " reads";
}

TEST_F(ApiLimits, Ipv6LoopbackOnThePortIsKeptFromOtherPrograms) {
  {
    // A machine without IPv6 loopback has nothing there to take.
    const int probe = ::socket(AF_INET6, SOCK_STREAM, 0);
    sockaddr_in6 any{};
    any.sin6_family = AF_INET6;
    any.sin6_addr = in6addr_loopback;
    const bool has_v6 = probe >= 0 && ::bind(probe, reinterpret_cast<sockaddr*>(&any), sizeof any) == 0;
    if (probe >= 0) ::close(probe);
    if (!has_v6) GTEST_SKIP() << "no IPv6 loopback on this machine";
  }
  start();
  const int other = ::socket(AF_INET6, SOCK_STREAM, 0);
  ASSERT_GE(other, 0);
  int one = 1;
  ::setsockopt(other, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  ::setsockopt(other, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one);
  sockaddr_in6 addr{};
  addr.sin6_family = AF_INET6;
  addr.sin6_addr = in6addr_loopback;
  addr.sin6_port = htons(static_cast<std::uint16_t>(port()));
  const int bound = ::bind(other, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  const int bind_errno = errno;
  ::close(other);
  EXPECT_EQ(bound, -1);
  EXPECT_EQ(bind_errno, EADDRINUSE);
  // And it is this server that answers there.
  httplib::Client client("::1", port());
  auto r = client.Get("/api/v1/health");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
}

}  // namespace
}  // namespace pelvaro::test
