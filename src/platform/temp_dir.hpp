#pragma once
// A new, uniquely named folder under the system's temporary folder, readable
// and writable by its owner only, removed with everything in it when the
// owning object ends (a failure to remove is ignored).
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace pelvaro::platform {

class PrivateTempDir {
 public:
  // prefix: the start of the folder's name, e.g. "pelvaro-catalog-". The error
  // is the system's own text.
  [[nodiscard]] static std::expected<PrivateTempDir, std::string> create(std::string_view prefix);

  PrivateTempDir(PrivateTempDir&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }
  PrivateTempDir& operator=(PrivateTempDir&&) = delete;
  PrivateTempDir(const PrivateTempDir&) = delete;
  PrivateTempDir& operator=(const PrivateTempDir&) = delete;
  ~PrivateTempDir();

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path file(std::string_view name) const { return path_ / name; }
  // Gives up ownership: the folder stays when the object ends.
  std::filesystem::path release() && {
    std::filesystem::path p = std::move(path_);
    path_.clear();
    return p;
  }

 private:
  explicit PrivateTempDir(std::filesystem::path p) : path_(std::move(p)) {}
  std::filesystem::path path_;
};

}  // namespace pelvaro::platform
