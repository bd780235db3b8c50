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
                      const std::map<std::string, std::string>& env = {});

}  // namespace pelvaro::test
