/*
 * Starts child processes with posix_spawn, either run to the end with their output collected or
 * left running behind an object that owns the pid. Both ways build the environment with
 * child_environment and pass pointers into local string vectors, which have to outlive the spawn
 * call. run_process serves the three pipes from one poll loop and reaps the child afterwards;
 * run_cli and run_test_cli put the program and its --db argument in front and go through it. The
 * program is taken as a path, as posix_spawn does not search PATH.
 */
#include "support/run_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace pelvaro::test {

// An entry of env replaces an inherited variable of the same name, and the exact value "\x01unset"
// removes it; an empty value sets the variable to an empty string. The map gives one entry per
// name, sorted.
std::vector<std::string> child_environment(const std::map<std::string, std::string>& env) {
  std::map<std::string, std::string> merged;
  for (char** e = environ; *e; ++e) {
    std::string kv = *e;
    auto eq = kv.find('=');
    if (eq != std::string::npos) merged[kv.substr(0, eq)] = kv.substr(eq + 1);
  }
  for (auto& [k, v] : env) {
    if (v == "\x01unset") {
      merged.erase(k);
    } else {
      merged[k] = v;
    }
  }
  std::vector<std::string> out;
  for (auto& [k, v] : merged) out.push_back(k + "=" + v);
  return out;
}

ProcessResult run_process(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                          const std::string& stdin_text) {
  std::vector<std::string> env_strings = child_environment(env);
  std::vector<char*> envp;
  for (auto& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = argv;
  std::vector<char*> argp;
  for (auto& s : args) argp.push_back(s.data());
  argp.push_back(nullptr);

  int out_pipe[2], err_pipe[2], in_pipe[2];
  if (pipe(out_pipe) || pipe(err_pipe) || pipe(in_pipe)) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
  // File actions run in the order they were added, so the copies to 0, 1 and 2 exist before the
  // originals are closed. A child that kept in_pipe[1] would hold its own input open and never
  // read its end.
  for (int fd : {out_pipe[0], err_pipe[0], in_pipe[1], out_pipe[1], err_pipe[1], in_pipe[0]})
    posix_spawn_file_actions_addclose(&actions, fd);
  // A child that stops reading its input must not end this process: the
  // parent ignores SIGPIPE, the child gets the default back.
  static const bool sigpipe_ignored = [] {
    signal(SIGPIPE, SIG_IGN);
    return true;
  }();
  (void)sigpipe_ignored;
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, argp[0], &actions, &attr, argp.data(), envp.data());
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  // While the parent holds the write ends, reads of the output never reach end of file and the
  // loop below would not finish.
  close(out_pipe[1]);
  close(err_pipe[1]);
  close(in_pipe[0]);
  if (rc != 0) throw std::runtime_error(std::string("posix_spawn: ") + strerror(rc));
  // Standard input is fed while the output is read, so that a large input
  // and a chatty child cannot wait on each other.
  std::size_t fed = 0;
  int in_fd = in_pipe[1];
  if (stdin_text.empty()) {
    close(in_fd);
    in_fd = -1;
  } else {
    // A blocking write of more than the pipe has room for would stop the loop from draining the
    // child's output.
    fcntl(in_fd, F_SETFL, fcntl(in_fd, F_GETFL) | O_NONBLOCK);
  }

  ProcessResult result;
  pollfd fds[3] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}, {in_fd, POLLOUT, 0}};
  // Counts the two outputs; a finished descriptor is set to -1, which poll skips.
  int open_fds = 2;
  char buf[65536];
  while (open_fds > 0 || fds[2].fd >= 0) {
    if (poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP))) {
        ssize_t n = read(fds[i].fd, buf, sizeof buf);
        if (n <= 0) {
          close(fds[i].fd);
          fds[i].fd = -1;
          --open_fds;
        } else {
          (i == 0 ? result.out : result.err).append(buf, static_cast<std::size_t>(n));
        }
      }
    }
    if (fds[2].fd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t n = (fds[2].revents & POLLOUT) ? write(fds[2].fd, stdin_text.data() + fed, stdin_text.size() - fed) : -1;
      if (n > 0) fed += static_cast<std::size_t>(n);
      if (n < 0 && errno == EAGAIN) continue;
      if (n <= 0 || fed == stdin_text.size()) {
        close(fds[2].fd);
        fds[2].fd = -1;
      }
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A death by signal is reported as a shell does it: SIGKILL, 9, gives 137.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

namespace {

int exit_code_of(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

}  // namespace

BackgroundProcess::BackgroundProcess(const std::vector<std::string>& argv,
                                     const std::map<std::string, std::string>& env) {
  std::vector<std::string> env_strings = child_environment(env);
  std::vector<char*> envp;
  for (auto& e : env_strings) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = argv;
  std::vector<char*> argp;
  for (auto& a : args) argp.push_back(a.data());
  argp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error(std::string("posix_spawn: ") + strerror(rc));
  pid_ = pid;
}

BackgroundProcess::~BackgroundProcess() {
  // The test on pid_ matters: kill with -1 would signal every process this user may signal. The
  // wait reaps the child, so no zombie is left.
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
}

// Also reaps: waitpid with WNOHANG gives 0 while the child runs and its pid once it has ended. The
// exit code is kept then and pid_ set to -1, so that a pid the system may hand out again is not
// signalled.
bool BackgroundProcess::running() {
  if (pid_ <= 0) return false;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) == pid_) {
    exit_code_ = exit_code_of(status);
    pid_ = -1;
    return false;
  }
  return true;
}

// A child that had already ended, or a second call, gets the stored code back. The wait has no
// limit, so the child must end on SIGTERM; one without a handler for it gives 128 + 15 = 143.
int BackgroundProcess::stop() {
  if (running()) {
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    exit_code_ = exit_code_of(status);
    pid_ = -1;
  }
  return exit_code_;
}

namespace {

ProcessResult run_host(const char* program, const std::string& db_path, const std::vector<std::string>& args,
                       const std::map<std::string, std::string>& env, const std::string& stdin_text) {
  std::vector<std::string> argv = {program, "--db", db_path};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_process(argv, env, stdin_text);
}

}  // namespace

ProcessResult run_cli(const std::string& db_path, const std::vector<std::string>& args,
                      const std::map<std::string, std::string>& env, const std::string& stdin_text) {
  return run_host(PELVARO_CLI_PATH, db_path, args, env, stdin_text);
}

ProcessResult run_test_cli(const std::string& db_path, const std::vector<std::string>& args,
                           const std::map<std::string, std::string>& env, const std::string& stdin_text) {
  return run_host(PELVARO_CLI_TEST_PATH, db_path, args, env, stdin_text);
}

}  // namespace pelvaro::test
