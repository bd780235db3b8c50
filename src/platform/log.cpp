/*
 * Hands out one spdlog logger per target, made on first request and found in spdlog's registry
 * afterwards, with one stderr sink shared by all of them.
 */
#include "platform/log.hpp"

#include <spdlog/sinks/stdout_sinks.h>

#include <cstdlib>
#include <mutex>

namespace pelvaro::platform {
namespace {
spdlog::level::level_enum level_from_env() {
  const char* v = std::getenv("PELVARO_LOG");
  if (!v || !*v) return spdlog::level::warn;
  return spdlog::level::from_str(v);
}
}  // namespace

std::shared_ptr<spdlog::logger> logger(const std::string& target) {
  static std::mutex mu;
  static auto sink = std::make_shared<spdlog::sinks::stderr_sink_mt>();
  // Lookup and registration are one step under the lock: two threads adding the same target would
  // make register_logger throw.
  std::lock_guard lock(mu);
  if (auto existing = spdlog::get(target)) return existing;
  auto log = std::make_shared<spdlog::logger>(target, sink);
  log->set_level(level_from_env());
  log->set_pattern("[%Y-%m-%dT%H:%M:%S] [%l] [%n] %v");
  spdlog::register_logger(log);
  return log;
}
}  // namespace pelvaro::platform
