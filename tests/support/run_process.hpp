#pragma once
// Runs a child process (the CLI, usually) and collects its output.
#include <map>
#include <string>
#include <vector>

namespace pelvaro::test {

struct ProcessResult {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// env entries are added to (or, with an empty value and unset=true, removed
// from) the current environment.
ProcessResult run_process(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env = {},
                          const std::string& stdin_text = {});

// build/pelvaro-cli with --db path and the given arguments.
ProcessResult run_cli(const std::string& db_path, const std::vector<std::string>& args,
                      const std::map<std::string, std::string>& env = {}, const std::string& stdin_text = {});

// The same through pelvaro-cli-test, which takes the test switches from the
// environment (PELVARO_SYNC_INTERVAL_MS, PELVARO_TEST_LOOPBACK_PRINTERS).
ProcessResult run_test_cli(const std::string& db_path, const std::vector<std::string>& args,
                           const std::map<std::string, std::string>& env = {}, const std::string& stdin_text = {});

// A child left running while the test goes on (`pelvaro-cli serve`, say);
// its output is dropped. stop() sends SIGTERM and waits; a child still
// running when the object goes away is killed.
class BackgroundProcess {
 public:
  BackgroundProcess(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env = {});
  ~BackgroundProcess();
  BackgroundProcess(const BackgroundProcess&) = delete;
  BackgroundProcess& operator=(const BackgroundProcess&) = delete;

  bool running();
  // The exit code (128 + signal when it was ended by one).
  int stop();

 private:
  int pid_ = -1;
  int exit_code_ = -1;
};

// The full environment of a child: this process's, with env applied.
std::vector<std::string> child_environment(const std::map<std::string, std::string>& env);

}  // namespace pelvaro::test
