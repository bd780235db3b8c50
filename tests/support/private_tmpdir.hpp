#pragma once
// TMPDIR points at a folder of the test's own while it lives, so a test can
// see which work folders the code under test leaves behind.
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/temp_dir.hpp"

namespace pelvaro::test {

class PrivateTmpdir {
 public:
  PrivateTmpdir() {
    if (const char* old = std::getenv("TMPDIR")) old_ = old;
    setenv("TMPDIR", dir_.path().c_str(), 1);
  }
  ~PrivateTmpdir() {
    if (old_) {
      setenv("TMPDIR", old_->c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
  }
  PrivateTmpdir(const PrivateTmpdir&) = delete;
  PrivateTmpdir& operator=(const PrivateTmpdir&) = delete;

  const std::filesystem::path& path() const { return dir_.path(); }
  bool empty() const { return std::filesystem::is_empty(dir_.path()); }
  // Names in the folder that start with `prefix`.
  std::vector<std::string> entries(std::string_view prefix = {}) const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir_.path())) {
      std::string name = e.path().filename().string();
      if (name.starts_with(prefix)) out.push_back(std::move(name));
    }
    return out;
  }

 private:
  TempDir dir_;
  std::optional<std::string> old_;
};

}  // namespace pelvaro::test
