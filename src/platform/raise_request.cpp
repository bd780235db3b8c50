/*
 * Passes requests through a FIFO, one byte each. RaiseListener::open makes or reuses the FIFO,
 * checks what it opened, and holds both a read and a write end; drain then empties it without
 * waiting. The asking side opens the same path for writing, makes the same check, writes its byte
 * and closes.
 */
#include "platform/raise_request.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace pelvaro::platform {

namespace {

// A FIFO of this user, and nothing else, may carry the request.
bool own_fifo(int fd) {
  // Checking the descriptor rather than the path means the answer is about the very object that
  // was opened.
  struct stat st {};
  return ::fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode) && st.st_uid == ::geteuid();
}

}  // namespace

std::expected<RaiseListener, std::string> RaiseListener::open(const std::string& fifo_path) {
  if (::mkfifo(fifo_path.c_str(), 0600) != 0 && errno != EEXIST) return std::unexpected(std::strerror(errno));
  RaiseListener l;
  l.read_fd_ = ::open(fifo_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
  // From here on, an early return closes what is already open through l's destructor.
  if (l.read_fd_ < 0) return std::unexpected(std::strerror(errno));
  if (!own_fifo(l.read_fd_)) return std::unexpected(std::string("bir FIFO değil ya da başka bir kullanıcının"));
  // This must follow the read open: a non-blocking write-only open of a FIFO fails while no reader
  // exists.
  l.keep_fd_ = ::open(fifo_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
  if (l.keep_fd_ < 0) return std::unexpected(std::strerror(errno));
  l.drain();  // what an earlier run left unread asks nothing of this one
  return l;
}

RaiseListener::RaiseListener(RaiseListener&& other) noexcept
    : read_fd_(std::exchange(other.read_fd_, -1)), keep_fd_(std::exchange(other.keep_fd_, -1)) {}

RaiseListener& RaiseListener::operator=(RaiseListener&& other) noexcept {
  if (this != &other) {
    close_all();
    read_fd_ = std::exchange(other.read_fd_, -1);
    keep_fd_ = std::exchange(other.keep_fd_, -1);
  }
  return *this;
}

RaiseListener::~RaiseListener() { close_all(); }

void RaiseListener::close_all() {
  if (read_fd_ >= 0) ::close(read_fd_);
  if (keep_fd_ >= 0) ::close(keep_fd_);
  // -1 means nothing is held, so a second call, or the destructor of a moved-from object, closes
  // nothing.
  read_fd_ = keep_fd_ = -1;
}

int RaiseListener::drain() {
  if (read_fd_ < 0) return 0;
  int requests = 0;
  char buf[64];
  for (;;) {
    const ssize_t n = ::read(read_fd_, buf, sizeof buf);
    if (n > 0) {
      // Bytes are counted, not reads: 70 waiting bytes come as 64 and then 6, and the answer is
      // 70.
      requests += static_cast<int>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return requests;
  }
}

bool ask_running_program_forward(const std::string& fifo_path) {
  // Without a reader the open fails (ENXIO) rather than waiting.
  const int fd = ::open(fifo_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  bool asked = false;
  if (own_fifo(fd)) {
    const char one = '1';
    ssize_t n;
    do n = ::write(fd, &one, 1);
    while (n < 0 && errno == EINTR);
    asked = n == 1;
  }
  ::close(fd);
  return asked;
}

}  // namespace pelvaro::platform
