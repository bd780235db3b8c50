#include "api_fixture.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace pelvaro::test {

// Counts i from 1 to n and writes one product and one stock row for each; n must be at least 1.
// For i = 4 that is BC-4 at price 400, with quantity 4 in wh-02. With n = 10 the names end in 9,
// 8, 7 and so on, so name order differs from insertion order. Every fifth product has zero stock.
// Foreign key checks stay off on the connection afterwards.
std::string api_catalog_sql(int n) {
  return "PRAGMA foreign_keys = OFF;"
         "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < " +
         std::to_string(n) +
         ") INSERT INTO products (id, code, name, unit_id, sale_price, is_active, created_at) "
         "SELECT 'bp' || i, 'BC-' || i, 'Çocuk Gömleği ' || (i * 7919 % " + std::to_string(n) +
         "), 'unit-adet', 100 * i, 1, 1 FROM k;"
         "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < " +
         std::to_string(n) +
         ") INSERT INTO warehouse_stocks (id, warehouse_id, product_id, quantity, updated_at) "
         "SELECT 'bs' || i, 'wh-0' || (1 + i % 3), 'bp' || i, i % 5, 1 FROM k;";
}

// There is no time-out: if the server keeps the connection open, the call waits for it. An empty
// result can also mean that connecting failed.
std::string raw_http(int port, const std::string& request) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return {};
  }
  (void)!::write(fd, request.data(), request.size());
  std::string out;
  char buf[4096];
  while (true) {
    auto n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return out;
}

int raw_status(const std::string& answer) {
  // In "HTTP/1.1 200" the code is at positions 9 to 11, so twelve characters are needed; a shorter
  // answer, such as an empty one, gives 0.
  if (answer.size() < 12) return 0;
  return std::stoi(answer.substr(9, 3));
}

int raw_connect(int port, std::chrono::milliseconds timeout) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  timeval tv{};
  // Split because the microsecond part must stay below one million: 1500 ms become 1 s and 500000
  // us.
  tv.tv_sec = static_cast<time_t>(timeout.count() / 1000);
  tv.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  // The caller owns the descriptor and has to close it.
  return fd;
}

RawAnswer raw_exchange(int port, const std::string& request, std::chrono::milliseconds timeout) {
  RawAnswer out;
  const int fd = raw_connect(port, timeout);
  if (fd < 0) return out;
  // Sent in pieces, reading between them, as a client that does not wait
  // for the whole request to go out would see the answer.
  std::size_t sent = 0;
  while (sent < request.size()) {
    const auto n = ::send(fd, request.data() + sent, std::min<std::size_t>(64 * 1024, request.size() - sent),
                          MSG_NOSIGNAL);
    // A failed send ends only the sending. The answer is still read, since a server may reply
    // before it has taken the whole request. MSG_NOSIGNAL turns a closed peer into an error here
    // instead of a SIGPIPE that would end the test process.
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  // The time starts after sending. A single recv() may itself wait as long as the time-out, so the
  // loop can run past this moment.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  char buf[4096];
  while (std::chrono::steady_clock::now() < deadline) {
    const auto n = ::recv(fd, buf, sizeof buf, 0);
    if (n == 0) {
      out.closed = true;
      break;
    }
    if (n < 0) {
      // A reset counts as closed too. After a time-out closed is left unset, and the bytes read so
      // far are still returned.
      if (errno == ECONNRESET) out.closed = true;
      break;
    }
    out.bytes.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return out;
}

}  // namespace pelvaro::test
