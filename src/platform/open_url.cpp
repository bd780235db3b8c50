/*
 * Starts xdg-open as a child process and leaves its reaping to a detached thread, so success means
 * that it started, not that the address opened.
 */
#include "platform/open_url.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <thread>

extern char** environ;

namespace pelvaro::platform {

[[nodiscard]] std::expected<void, std::string> launch_url_handler(const std::string& url) {
  std::string program = "xdg-open";
  std::string argument = url;
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid = 0;
  // posix_spawnp returns its error number instead of reporting it through errno.
  if (int rc = posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ); rc != 0) {
    return std::unexpected(std::string(std::strerror(rc)));
  }
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return {};
}

}  // namespace pelvaro::platform
