#pragma once
// Processes of the Linux layer: the running program's own executable, and
// starting a program that outlives us (own session, standard streams on
// /dev/null, working folder "/", no descriptor of ours inherited).
#include <expected>
#include <string>
#include <string_view>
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

// This process as "pid-starttime": a name no other process has while the
// machine runs (a pid taken again starts later).
std::string own_process_tag();
// Whether the process such a tag names still runs.
bool process_tag_alive(std::string_view tag);

}  // namespace pelvaro::platform
