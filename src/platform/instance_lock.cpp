#include "platform/instance_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace pelvaro::platform {

std::expected<InstanceLock, InstanceLockRefusal> InstanceLock::take(const std::string& lock_file) {
  // Close-on-exec: a program started from here (a browser, a printer filter)
  // must not keep the lock after this process ends.
  const int fd = ::open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return std::unexpected(InstanceLockRefusal{false, std::strerror(errno)});
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    const int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK) return std::unexpected(InstanceLockRefusal{true, std::strerror(err)});
    return std::unexpected(InstanceLockRefusal{false, std::strerror(err)});
  }
  return InstanceLock(fd);
}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
  if (this != &other) {
    release();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

void InstanceLock::release() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
}

}  // namespace pelvaro::platform
