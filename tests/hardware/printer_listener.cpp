/*
 * Binds a listening socket to a free loopback port and, in the two modes that accept, serves a
 * single connection on a background thread. run() polls the stop pipe together with its socket, so
 * the destructor can wake it with one byte and join it. The collected text and ended_ are handed
 * over under mu_, and received() waits for that. NeverAccept has no thread: the constructor blocks
 * the port with connections of its own.
 */
#include "printer_listener.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace pelvaro::test {
namespace {

sockaddr_in loopback(std::uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

// Starts a connection without waiting; true when it completed within the wait.
bool connect_completes(int fd, std::uint16_t port, int wait_ms) {
  // Non-blocking, so connect() returns at once and the poll below does the waiting, at most
  // wait_ms.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  auto a = loopback(port);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return true;
  pollfd p{fd, POLLOUT, 0};
  return poll(&p, 1, wait_ms) == 1;
}

}  // namespace

PrinterListener::PrinterListener(Mode mode) : mode_(mode) {
  listen_fd_ = socket(AF_INET, SOCK_STREAM, 0);
  if (mode_ == Mode::NeverRead) {
    // A small receive buffer makes the sender's stall come early.
    int size = 4096;
    // Set before listen(), so that the accepted connection inherits the small buffer.
    setsockopt(listen_fd_, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  }
  // Port 0 lets the system choose a free port; getsockname() below writes the chosen one back into
  // the same structure.
  auto a = loopback(0);
  if (bind(listen_fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) throw std::runtime_error("bind");
  if (listen(listen_fd_, mode_ == Mode::NeverAccept ? 0 : 4) != 0) throw std::runtime_error("listen");
  socklen_t len = sizeof a;
  getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&a), &len);
  port_ = ntohs(a.sin_port);

  if (mode_ == Mode::NeverAccept) {
    // Fill the accept queue; once a connection no longer completes, the
    // queue is full and every later attempt hangs until its time-out.
    for (int i = 0; i < 8; ++i) {
      const int fd = socket(AF_INET, SOCK_STREAM, 0);
      // Kept even when the attempt does not complete: closing these sockets early would make room
      // in the queue again.
      fillers_.push_back(fd);
      if (!connect_completes(fd, port_, 300)) break;
    }
    return;
  }
  if (pipe(stop_pipe_) != 0) throw std::runtime_error("pipe");
  thread_ = std::thread([this] { run(); });
}

PrinterListener::~PrinterListener() {
  // The thread must be finished before the descriptors it polls are closed. In NeverAccept mode
  // there is none, and the pipe ends are still -1.
  if (thread_.joinable()) {
    [[maybe_unused]] auto n = write(stop_pipe_[1], "x", 1);
    thread_.join();
  }
  for (int fd : fillers_) close(fd);
  for (int fd : stop_pipe_) {
    if (fd >= 0) close(fd);
  }
  close(listen_fd_);
}

void PrinterListener::run() {
  pollfd wait_accept[2] = {{listen_fd_, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
  if (poll(wait_accept, 2, -1) <= 0 || (wait_accept[1].revents & POLLIN)) return;
  const int conn = accept(listen_fd_, nullptr, nullptr);
  if (conn < 0) return;
  std::string got;
  while (true) {
    // With no events requested, poll() still reports a hang-up or an error on the connection, so
    // NeverRead leaves the data alone while the sender is connected.
    pollfd p[2] = {{conn, static_cast<short>(mode_ == Mode::Collect ? POLLIN : 0), 0}, {stop_pipe_[0], POLLIN, 0}};
    if (poll(p, 2, -1) <= 0 || (p[1].revents & POLLIN)) break;
    char buf[4096];
    const ssize_t n = read(conn, buf, sizeof buf);
    // A normal close and a read error both end the collection. When the stop pipe ends the loop
    // instead, ended_ stays false.
    if (n <= 0) {
      std::lock_guard lock(mu_);
      data_ = std::move(got);
      ended_ = true;
      cv_.notify_all();
      break;
    }
    got.append(buf, static_cast<std::size_t>(n));
  }
  close(conn);
}

std::optional<std::string> PrinterListener::received(std::chrono::seconds wait) {
  std::unique_lock lock(mu_);
  // The condition is also tested before waiting, so a connection that ended earlier is answered at
  // once.
  if (!cv_.wait_for(lock, wait, [&] { return ended_; })) return std::nullopt;
  return data_;
}

}  // namespace pelvaro::test
