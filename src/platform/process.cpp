/*
 * Starts programs that outlive this one, and names processes by pid plus start time.
 * start_detached builds the child's environment, arguments, file actions and signal attributes
 * before it spawns, so a failure while preparing returns with no child started. The tag functions
 * share one reader of /proc: own_process_tag joins the two numbers with a dash, and
 * process_tag_alive splits them again and compares the start time with what the kernel reports
 * now.
 */
#include "platform/process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <system_error>

extern char** environ;

namespace pelvaro::platform {
namespace {

// The init result decides the cleanup: destroy runs only on an object that was initialised,
// whichever return start_detached takes.
struct FileActions {
  posix_spawn_file_actions_t fa;
  int rc = posix_spawn_file_actions_init(&fa);
  ~FileActions() {
    if (rc == 0) posix_spawn_file_actions_destroy(&fa);
  }
};

struct Attributes {
  posix_spawnattr_t attr;
  int rc = posix_spawnattr_init(&attr);
  ~Attributes() {
    if (rc == 0) posix_spawnattr_destroy(&attr);
  }
};

}  // namespace

[[nodiscard]] std::expected<std::string, std::string> running_executable_path() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::unexpected(ec.message());
  return p.string();
}

[[nodiscard]] std::expected<void, std::string> start_detached(const std::vector<std::string>& argv,
                                                const std::vector<std::pair<std::string, std::string>>& env) {
  // argp[0] is the path handed to posix_spawn below; with an empty argv it would be null.
  if (argv.empty()) return std::unexpected(std::string(std::strerror(EINVAL)));

  std::vector<std::string> env_lines;
  for (char** e = environ; e && *e; ++e) {
    std::string_view line(*e);
    bool replaced = false;
    // The '=' must follow the name directly: for the name "PATH", "PATH=/bin" is dropped but
    // "PATHEXT=x" is kept.
    for (const auto& [name, value] : env) replaced = replaced || (line.starts_with(name) && line.size() > name.size() && line[name.size()] == '=');
    if (!replaced) env_lines.emplace_back(line);
  }
  for (const auto& [name, value] : env) env_lines.push_back(name + "=" + value);
  std::vector<char*> envp;
  // Pointers are taken only once env_lines is complete, because a later push_back could move the
  // strings and leave them dangling.
  for (auto& l : env_lines) envp.push_back(l.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = argv;
  std::vector<char*> argp;
  for (auto& a : args) argp.push_back(a.data());
  argp.push_back(nullptr);

  FileActions fa;
  Attributes at;
  if (fa.rc != 0) return std::unexpected(std::string(std::strerror(fa.rc)));
  if (at.rc != 0) return std::unexpected(std::string(std::strerror(at.rc)));
  // These calls return the error number instead of setting errno, so rc keeps the first failure
  // and the later steps are skipped. The child performs the actions in the order added: 1 must be
  // open before it is copied to 2.
  int rc = posix_spawn_file_actions_addopen(&fa.fa, 0, "/dev/null", O_RDONLY, 0);
  if (rc == 0) rc = posix_spawn_file_actions_addopen(&fa.fa, 1, "/dev/null", O_WRONLY, 0);
  if (rc == 0) rc = posix_spawn_file_actions_adddup2(&fa.fa, 1, 2);
  if (rc == 0) rc = posix_spawn_file_actions_addchdir_np(&fa.fa, "/");
  // Our sockets and files (the HTTP API's listening port among them) must
  // not live on in a process that outlasts us.
  if (rc == 0) rc = posix_spawn_file_actions_addclosefrom_np(&fa.fa, 3);
  sigset_t none;
  sigemptyset(&none);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int s : {SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGALRM, SIGTERM, SIGCHLD, SIGUSR1, SIGUSR2}) sigaddset(&defaults, s);
  // An ignored signal stays ignored across exec and a blocked one stays blocked, so both are reset
  // for the child.
  if (rc == 0) rc = posix_spawnattr_setflags(&at.attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  if (rc == 0) rc = posix_spawnattr_setsigmask(&at.attr, &none);
  if (rc == 0) rc = posix_spawnattr_setsigdefault(&at.attr, &defaults);
  if (rc != 0) return std::unexpected(std::string(std::strerror(rc)));

  pid_t pid = 0;
  rc = posix_spawn(&pid, argp[0], &fa.fa, &at.attr, argp.data(), envp.data());
  if (rc != 0) return std::unexpected(std::string(std::strerror(rc)));
  return {};
}

namespace {

// Field 22 of /proc/<pid>/stat, the start time in clock ticks since boot;
// none when the process is gone.
std::optional<std::string> start_time_of(const std::string& pid) {
  std::ifstream in("/proc/" + pid + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The name in field 2 may itself hold spaces or ')', so counting starts after the last one: "7
  // (a) b) S 1" yields "S" as field 3.
  const auto close = stat.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(stat.substr(close + 1));
  std::string field;
  // Fields 3 (state) to 22 follow the name.
  for (int i = 3; i <= 22; ++i) {
    if (!(fields >> field)) return std::nullopt;
  }
  return field;
}

}  // namespace

std::string own_process_tag() {
  // Read each time: a forked child is another process.
  const std::string pid = std::to_string(::getpid());
  return pid + "-" + start_time_of(pid).value_or("0");
}

bool process_tag_alive(std::string_view tag) {
  const auto dash = tag.find('-');
  if (dash == std::string_view::npos) return false;
  const std::string pid(tag.substr(0, dash));
  // The pid becomes part of a /proc path, so digits alone are accepted; "self" would otherwise
  // name the caller.
  if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) return false;
  const auto started = start_time_of(pid);
  return started && *started == tag.substr(dash + 1);
}

}  // namespace pelvaro::platform
