#pragma once
// A small GMP-3 terminal on 127.0.0.1 for the client tests: it accepts one
// connection, reads one request frame, writes its scripted reply chunks (each
// after its own pause), then closes or holds the connection open until the
// client hangs up.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace pelvaro::test {

class Gmp3Peer {
 public:
  struct Chunk {
    std::vector<std::uint8_t> bytes;
    std::chrono::milliseconds pause_before{0};
  };
  enum class After { Close, Hold };

  explicit Gmp3Peer(std::vector<Chunk> chunks, After after = After::Close)
      : chunks_(std::move(chunks)), after_(after) {
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(listen_fd_, 4);
    socklen_t len = sizeof addr;
    ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { serve(); });
  }

  ~Gmp3Peer() {
    finish();
    ::close(listen_fd_);
  }

  std::uint16_t port() const { return port_; }

  // The request frame as received; waits for the peer to finish.
  const std::vector<std::uint8_t>& request() {
    finish();
    return request_;
  }

 private:
  void finish() {
    if (thread_.joinable()) thread_.join();
  }

  static bool readable(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, ms) > 0;
  }

  void serve() {
    if (!readable(listen_fd_, 10'000)) return;
    const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    std::uint8_t buf[4096];
    while (true) {
      if (request_.size() >= 4 && request_.size() >= ((request_[2] << 8) | request_[3]) + 7U) break;
      if (!readable(fd, 10'000)) break;
      const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) break;
      request_.insert(request_.end(), buf, buf + n);
    }
    for (const auto& p : chunks_) {
      std::this_thread::sleep_for(p.pause_before);
      ::send(fd, p.bytes.data(), p.bytes.size(), MSG_NOSIGNAL);
    }
    if (after_ == After::Hold) {
      while (readable(fd, 10'000) && ::recv(fd, buf, sizeof buf, 0) > 0) {
      }
    }
    ::close(fd);
  }

  std::vector<Chunk> chunks_;
  After after_;
  int listen_fd_ = -1;
  std::uint16_t port_ = 0;
  std::vector<std::uint8_t> request_;
  std::thread thread_;
};

}  // namespace pelvaro::test
