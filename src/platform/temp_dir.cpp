#include "platform/temp_dir.hpp"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace pelvaro::platform {

std::expected<PrivateTempDir, std::string> PrivateTempDir::create(std::string_view prefix) {
  std::error_code ec;
  std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (ec) return std::unexpected(ec.message());
  // An absolute path: SQLite must never read it as a "file:" URI.
  base = std::filesystem::absolute(base, ec);
  if (ec) return std::unexpected(ec.message());
  std::string tmpl = (base / (std::string(prefix) + "XXXXXX")).string();
  // mkdtemp makes the folder with mode 0700.
  if (!mkdtemp(tmpl.data())) return std::unexpected(std::string(std::strerror(errno)));
  return PrivateTempDir(std::filesystem::path(tmpl));
}

PrivateTempDir::~PrivateTempDir() {
  if (path_.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

}  // namespace pelvaro::platform
