#pragma once
// A child process that runs beside the test (an X server, the desktop
// program): started with a full environment, its output kept in files, and
// killed when the object goes unless it has ended.
#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pelvaro::test {

class ChildProcess {
 public:
  // `env` is the child's whole environment. Standard output and error go to
  // files in `log_dir` named after `name`.
  // `pass_fd`, when set, is handed to the child as its descriptor 3.
  ChildProcess(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
               const std::string& log_dir, const std::string& name, int pass_fd = -1);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  bool running();
  // The exit code (128 + signal for a killed process), or nothing when it
  // still runs after `timeout`.
  std::optional<int> wait_for_exit(std::chrono::milliseconds timeout);
  void kill_now();
  std::string out() const;
  std::string err() const;

 private:
  pid_t pid_ = -1;
  std::optional<int> exit_code_;
  std::string out_path_, err_path_;
};

// The current environment as a map.
std::map<std::string, std::string> current_environment();

}  // namespace pelvaro::test
