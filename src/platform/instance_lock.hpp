#pragma once
// One program per database: an exclusive lock (flock) on a file beside the
// database, held for as long as the program runs. The system drops it when
// the process ends, however it ends, so a crash leaves no stale lock.
#include <expected>
#include <string>

namespace pelvaro::platform {

struct InstanceLockRefusal {
  bool held_elsewhere = false;  // another process holds the lock
  std::string text;             // the system's own text otherwise
};

class InstanceLock {
 public:
  // Takes the lock on `lock_file` (created, mode 0600, when missing) without
  // waiting.
  [[nodiscard]] static std::expected<InstanceLock, InstanceLockRefusal> take(const std::string& lock_file);

  InstanceLock() = default;
  InstanceLock(InstanceLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  InstanceLock& operator=(InstanceLock&& other) noexcept;
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;
  ~InstanceLock() { release(); }

  bool held() const { return fd_ >= 0; }
  void release();

 private:
  explicit InstanceLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace pelvaro::platform
