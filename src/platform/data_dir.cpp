/*
 * Finds the per-user data folder from the environment and creates, replaces and reads files for
 * their owner alone. Failures come back as an error code or as an empty optional, not as
 * exceptions from the system calls. Replacing a file goes through a temporary neighbour, so a
 * reader sees the old content or the new, not a half-written mix.
 */
#include "platform/data_dir.hpp"
#include "platform/text.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace pelvaro::platform {
namespace fs = std::filesystem;

std::optional<std::string> env_utf8(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return std::nullopt;
  std::string value(v);
  if (!is_valid_utf8(value)) return std::nullopt;
  return value;
}

std::optional<fs::path> local_app_data() {
  if (auto v = env_utf8("LOCALAPPDATA"); v && !v->empty()) return fs::path(*v);
  // A relative XDG_DATA_HOME is passed over, as the XDG base directory rules ask, and HOME is
  // tried next.
  if (auto v = env_utf8("XDG_DATA_HOME"); v && !v->empty() && fs::path(*v).is_absolute()) return fs::path(*v);
  if (auto v = env_utf8("HOME"); v && !v->empty()) return fs::path(*v) / ".local" / "share";
  return std::nullopt;
}

// Works from the top down by calling itself on the parent first. Folders that already exist keep
// their mode; only the ones made here get 0700.
std::error_code create_private_dirs(const fs::path& dir) {
  if (dir.empty()) return {};
  std::error_code ec;
  if (fs::is_directory(dir, ec)) return {};
  if (auto parent = dir.parent_path(); !parent.empty() && parent != dir) {
    if (auto e = create_private_dirs(parent)) return e;
  }
  // EEXIST is let through because another process may have made the folder since the check above;
  // the next check still refuses a plain file of that name.
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return {errno, std::generic_category()};
  if (!fs::is_directory(dir, ec)) return std::make_error_code(std::errc::not_a_directory);
  return {};
}

std::error_code create_private_file(const fs::path& file) {
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    // An existing file counts as success and keeps its content and mode.
    if (errno == EEXIST) return {};
    return {errno, std::generic_category()};
  }
  ::close(fd);
  return {};
}

std::error_code write_private_file(const fs::path& file, std::string_view content) {
  fs::path temp = file;
  temp += ".tmp";
  ::unlink(temp.c_str());
  // O_EXCL needs the name to be free, hence the unlink of any leftover first. The mode holds from
  // creation on, so the content is not readable by others even for a moment.
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return {errno, std::generic_category()};
  std::string_view rest = content;
  while (!rest.empty()) {
    ssize_t n = ::write(fd, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      std::error_code ec(errno, std::generic_category());
      ::close(fd);
      ::unlink(temp.c_str());
      return ec;
    }
    // A write may take only part: if 4 of 10 bytes went out, the next round sends the remaining 6.
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  // The data is flushed to disk before the rename, so that the final name does not come to point
  // at content not yet stored.
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    std::error_code ec(errno, std::generic_category());
    ::unlink(temp.c_str());
    return ec;
  }
  if (::rename(temp.c_str(), file.c_str()) != 0) {
    std::error_code ec(errno, std::generic_category());
    ::unlink(temp.c_str());
    return ec;
  }
  return {};
}

std::optional<std::string> read_small_file(const fs::path& file, std::size_t max_bytes) {
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string out;
  char buf[4096];
  while (true) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
    // A file of exactly max_bytes is accepted; one byte more gives none, not a shortened text.
    if (out.size() > max_bytes) {
      ::close(fd);
      return std::nullopt;
    }
  }
  ::close(fd);
  return out;
}

}  // namespace pelvaro::platform
