#pragma once
// What the sync worker last met at the endpoint, for the shop to see: the
// failure text of its latest push cycle that did not deliver everything it
// pushed, until a cycle delivers all it pushes or finds nothing to push.
#include <mutex>
#include <optional>
#include <string>

namespace pelvaro::sync {

class PushStatus {
 public:
  void failed(std::string text) {
    std::lock_guard lock(mu_);
    last_failure_ = std::move(text);
  }
  void cleared() {
    std::lock_guard lock(mu_);
    last_failure_.reset();
  }
  std::optional<std::string> last_failure() const {
    std::lock_guard lock(mu_);
    return last_failure_;
  }

 private:
  mutable std::mutex mu_;
  std::optional<std::string> last_failure_;
};

}  // namespace pelvaro::sync
