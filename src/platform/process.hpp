#pragma once
// Processes of the Linux layer: the running program's own executable, and
// starting a program that outlives us (own session, standard streams on
// /dev/null, working folder "/", no descriptor of ours inherited).
#include <expected>
#include <string>
#include <utility>
#include <vector>

namespace pelvaro::platform {

// The full path of the running program's executable; the error is the system's text.
[[nodiscard]] std::expected<std::string, std::string> running_executable_path();

// Starts argv[0] (a full path) with argv and the inherited environment plus
// `env` (an entry replaces an inherited one of the same name). It is not
// waited for. The error is the system's text.
[[nodiscard]] std::expected<void, std::string> start_detached(
    const std::vector<std::string>& argv, const std::vector<std::pair<std::string, std::string>>& env);

}  // namespace pelvaro::platform
