#pragma once
// Sets TZ (the shop's zone) for one test and puts the old value back; a
// null zone unsets it.
#include <cstdlib>
#include <optional>
#include <string>

namespace pelvaro::test {

class ZoneScope {
 public:
  explicit ZoneScope(const char* zone) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    if (zone == nullptr) {
      ::unsetenv("TZ");
    } else {
      ::setenv("TZ", zone, 1);
    }
  }
  ~ZoneScope() {
    if (old_) {
      ::setenv("TZ", old_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
  }
  ZoneScope(const ZoneScope&) = delete;
  ZoneScope& operator=(const ZoneScope&) = delete;

 private:
  std::optional<std::string> old_;
};

// The shop's default zone, whatever TZ says.
class IstanbulTime : public ZoneScope {
 public:
  IstanbulTime() : ZoneScope("Europe/Istanbul") {}
};

}  // namespace pelvaro::test
