#pragma once
// Diagnostic log lines with a target named after their module
// ("pelvaro_pos", "pelvaro_pos::http_api", …). Lines go to standard error at
// the level PELVARO_LOG names (off, error, warn, info, debug; warn by default).
#include <spdlog/spdlog.h>

#include <memory>
#include <string>

namespace pelvaro::platform {
std::shared_ptr<spdlog::logger> logger(const std::string& target);
}
