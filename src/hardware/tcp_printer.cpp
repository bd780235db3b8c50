/*
 * Sends a byte stream to a network printer over TCP, only to private or link-local addresses, and
 * blocks the caller until it is done. The host is resolved, its addresses are checked, then the
 * stream is written piece by piece and the sending side is shut. Each waiting stage has its own
 * time limit; there is none for the whole call. The asio operations run on the calling thread
 * through run_until, and only a name lookup uses a second thread. After a failed write the printer
 * may already hold part of the stream.
 */
#include "hardware/tcp_printer.hpp"

#include <netdb.h>
#include <sys/socket.h>

#include <asio.hpp>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/log.hpp"
#include "platform/text.hpp"

namespace pelvaro::hardware {
namespace {

using asio::ip::tcp;
using Endpoints = std::vector<tcp::endpoint>;

#if PELVARO_TEST_HOOKS
// Atomic, so it may be switched while another thread is sending.
std::atomic<bool> g_allow_loopback{false};
#endif

// Accepts the private and link-local ranges of IPv4 and the unique local and link-local ranges of
// IPv6; everything else, loopback included, is refused unless the test hook lets the IPv4 loopback
// through.
bool allowed(const asio::ip::address& a) {
  if (a.is_v4()) {
    const auto v4 = a.to_v4();
#if PELVARO_TEST_HOOKS
    if (g_allow_loopback.load() && v4 == asio::ip::address_v4::loopback()) return true;
#endif
    const auto b = v4.to_bytes();
    // The mask 0xF0 lets second bytes 16 to 31 through after 172: 20 & 0xF0 is 16 and passes, 32 &
    // 0xF0 is 32 and fails.
    return b[0] == 10 || (b[0] == 172 && (b[1] & 0xF0) == 16) || (b[0] == 192 && b[1] == 168) ||
           (b[0] == 169 && b[1] == 254);
  }
  // An IPv4-mapped address (::ffff:a.b.c.d) starts with zero bytes and so
  // falls outside both ranges.
  const auto b = a.to_v6().to_bytes();
  // 0xFE drops the lowest bit, so first bytes 0xFC and 0xFD match. 0xC0 keeps the top two bits, so
  // 0x80 to 0xBF match after 0xFE.
  return (b[0] & 0xFE) == 0xFC || (b[0] == 0xFE && (b[1] & 0xC0) == 0x80);
}

// Shared by the waiting caller and the helper thread, each holding a shared_ptr, so the last one
// to finish frees it. mu guards the other fields; ok and endpoints are meaningful only once done
// is true.
struct Lookup {
  std::mutex mu;
  std::condition_variable cv;
  bool done = false;
  bool ok = false;
  Endpoints endpoints;
};

// The system resolver runs on a helper thread of its own, so that the
// caller can stop waiting when the time-out runs out; a late answer is
// dropped with the shared state.
std::optional<Endpoints> resolve(const std::string& host, std::uint16_t port, std::chrono::milliseconds timeout) {
  asio::error_code ec;
  // A literal address needs no lookup and so no thread.
  const auto literal = asio::ip::make_address(host, ec);
  if (!ec) return Endpoints{tcp::endpoint(literal, port)};

  auto lookup = std::make_shared<Lookup>();
  try {
    // host and port are captured by copy because the thread may outlive the call. It is detached
    // because getaddrinfo cannot be interrupted, and joining would bring back the wait that the
    // time-out is there to end.
    std::thread([lookup, host, port] {
      addrinfo hints{};
      hints.ai_family = AF_UNSPEC;
      hints.ai_socktype = SOCK_STREAM;
      hints.ai_flags = AI_NUMERICSERV;
      addrinfo* res = nullptr;
      const int rc = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &res);
      Endpoints found;
      if (rc == 0) {
        for (const addrinfo* ai = res; ai; ai = ai->ai_next) {
          // Keeps IPv4 and IPv6 only. The length check also keeps the raw copy below within the
          // endpoint's storage.
          if ((ai->ai_family != AF_INET && ai->ai_family != AF_INET6) || ai->ai_addrlen > sizeof(sockaddr_in6)) continue;
          tcp::endpoint ep;
          std::memcpy(ep.data(), ai->ai_addr, ai->ai_addrlen);
          ep.resize(ai->ai_addrlen);
          found.push_back(ep);
        }
        freeaddrinfo(res);
      }
      std::lock_guard lock(lookup->mu);
      lookup->ok = rc == 0;
      lookup->endpoints = std::move(found);
      lookup->done = true;
      lookup->cv.notify_all();
    }).detach();
  } catch (const std::exception&) {
    // No thread could be started; this counts as a failed lookup.
    return std::nullopt;
  }
  std::unique_lock lock(lookup->mu);
  // The predicate covers both an answer that came before the wait began and a spurious wake-up.
  if (!lookup->cv.wait_for(lock, timeout, [&] { return lookup->done; })) return std::nullopt;
  if (!lookup->ok) return std::nullopt;
  return std::move(lookup->endpoints);
}

NetworkPrinterError write_failed(const std::string& why) {
  NetworkPrinterError e;
  e.kind = NetworkPrinterError::Kind::WriteFailed;
  e.system_error = why;
  return e;
}

// Runs the io_context until `done` or the time-out; on the time-out the
// socket is closed, which ends the pending operation, and false is returned.
bool run_until(asio::io_context& io, tcp::socket& socket, const bool& done, std::chrono::milliseconds timeout) {
  // An io_context that has run out of work stays stopped, and would return at once on the next run
  // without this. send uses the same context for the connect and for each write.
  io.restart();
  io.run_for(timeout);
  if (done) return true;
  asio::error_code ignored;
  socket.close(ignored);
  io.restart();
  // Lets the aborted handler run now, while the caller's locals it refers to still exist.
  io.run();
  return false;
}

[[nodiscard]] std::expected<void, NetworkPrinterError> send(const std::string& host, std::uint16_t port,
                                              std::span<const std::uint8_t> bytes, std::chrono::milliseconds timeout,
                                              std::chrono::milliseconds stall_timeout) {
  auto endpoints = resolve(host, port, timeout);
  // An unknown name, a lookup that timed out and an empty answer all end as InvalidAddress.
  if (!endpoints || endpoints->empty()) return std::unexpected(NetworkPrinterError::invalid_address());
  // One address outside the ranges refuses the whole host, because the connect below may try any
  // of them. It uses this same list and does not resolve the name again.
  for (const auto& ep : *endpoints) {
    if (!allowed(ep.address())) {
      platform::logger("pelvaro_pos::hardware::tcp_printer")
          ->warn("Yazıcı adresi izin verilen aralıkta değil: {} ({})", host, ep.address().to_string());
      return std::unexpected(NetworkPrinterError::invalid_address());
    }
  }

  asio::io_context io;
  tcp::socket socket(io);

  bool connected = false;
  asio::error_code connect_error;
  // Tries the endpoints in turn until one accepts, all within a single time-out. connected means
  // that the attempt has ended, not that it succeeded; connect_error tells which.
  asio::async_connect(socket, *endpoints, [&](const asio::error_code& ec, const tcp::endpoint&) {
    connect_error = ec;
    connected = true;
  });
  if (!run_until(io, socket, connected, timeout)) {
    NetworkPrinterError e;
    e.kind = NetworkPrinterError::Kind::ConnectTimeout;
    e.host = host;
    e.port = port;
    e.timeout_secs = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(timeout).count());
    return std::unexpected(std::move(e));
  }
  if (connect_error) {
    NetworkPrinterError e;
    e.kind = NetworkPrinterError::Kind::ConnectFailed;
    e.host = host;
    e.port = port;
    e.system_error = connect_error.message();
    return std::unexpected(std::move(e));
  }

  std::size_t sent = 0;
  // A write may take only part of what is offered. Of 5000 bytes, if 4096 are taken, the next
  // round offers 904 from offset 4096. The stall limit starts anew each round, so a long job may
  // go on as long as the printer keeps accepting bytes.
  while (sent < bytes.size()) {
    bool written = false;
    asio::error_code write_error;
    std::size_t n = 0;
    socket.async_write_some(asio::buffer(bytes.data() + sent, bytes.size() - sent),
                            [&](const asio::error_code& ec, std::size_t count) {
                              write_error = ec;
                              n = count;
                              written = true;
                            });
    if (!run_until(io, socket, written, stall_timeout)) {
      return std::unexpected(write_failed(std::make_error_code(std::errc::timed_out).message()));
    }
    if (write_error) return std::unexpected(write_failed(write_error.message()));
    // Without this, sent would not advance and the loop could repeat forever.
    if (n == 0) return std::unexpected(write_failed("yazma işlemi hiç bayt kabul etmedi"));
    sent += n;
  }

  // Sends what is left in the socket's buffer and the end of the stream, so
  // the printer sees a clean end rather than a reset.
  asio::error_code ec;
  socket.shutdown(tcp::socket::shutdown_send, ec);
  if (ec) {
    NetworkPrinterError e;
    e.kind = NetworkPrinterError::Kind::FlushFailed;
    e.system_error = ec.message();
    return std::unexpected(std::move(e));
  }
  // An error from close is not looked at. Success means that the system took the bytes for
  // sending, not that the printer has printed them.
  socket.close(ec);
  return {};
}

}  // namespace

// Takes literals only: a host name does not parse and gives false, without a lookup.
bool is_allowed_printer_address(std::string_view ip_literal) {
  asio::error_code ec;
  const auto a = asio::ip::make_address(std::string(ip_literal), ec);
  return !ec && allowed(a);
}

[[nodiscard]] std::expected<void, NetworkPrinterError> send_to_network_printer(std::string_view host, std::uint16_t port,
                                                                 std::span<const std::uint8_t> bytes,
                                                                 std::optional<std::chrono::milliseconds> timeout,
                                                                 std::chrono::milliseconds stall_timeout) {
  const std::string trimmed = platform::trim(host);
  // Port 0 is no port to connect to, so it is refused like an empty host, before any lookup.
  if (trimmed.empty() || port == 0) return std::unexpected(NetworkPrinterError::invalid_address());
  try {
    return send(trimmed, port, bytes, timeout.value_or(kPrinterTimeout), stall_timeout);
  } catch (const std::exception& ex) {
    // Exceptions, for instance from setting up asio, stop here and become ConnectFailed, so
    // callers have only the expected to check.
    NetworkPrinterError e;
    e.kind = NetworkPrinterError::Kind::ConnectFailed;
    e.host = trimmed;
    e.port = port;
    e.system_error = ex.what();
    return std::unexpected(std::move(e));
  }
}

#if PELVARO_TEST_HOOKS
namespace test_hooks {
void allow_loopback_printer(bool on) { g_allow_loopback.store(on); }
}  // namespace test_hooks
#endif

}  // namespace pelvaro::hardware
