// pelvaro-cli-test: pelvaro-cli for the shell-level tests. The same headless
// host, linked with the test switches, which it takes from the environment:
//   PELVARO_SYNC_INTERVAL_MS=N          push cycle every N ms (N > 0)
//   PELVARO_SYNC_BACKOFF_MS=B,L         backoff after transient failures from B ms up to L ms (0 < B <= L)
//   PELVARO_TEST_LOOPBACK_PRINTERS=1    printers on 127.0.0.1 pass the address policy
//   PELVARO_TEST_SKIP_SYNC=1            the database is never synced (power-loss test)
//   PELVARO_TEST_NORMAL_SYNC=1          the writer syncs NORMAL instead of FULL (power-loss test)
// The programs that ship read none of these.
//
// One verb of its own, for tests that write through one long-lived process
// as the desktop program does:
//   pelvaro-cli-test --db PATH call-stream
// reads calls "NAME JSON" (one a line) from descriptor 3 and answers each on
// it with a line "ok JSON" or "err TEXT" (line breaks in TEXT as spaces),
// until the descriptor is closed.
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "core/cli.hpp"
#include "core/core.hpp"
#include "core/headless_app.hpp"
#include "db/pragmas.hpp"
#include "hardware/tcp_printer.hpp"
#include "sync/sync_worker.hpp"

namespace {

// A whole positive number of milliseconds.
std::optional<long long> positive_ms(std::string_view text) {
  long long ms = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), ms);
  if (ec != std::errc() || end != text.data() + text.size() || ms <= 0) return std::nullopt;
  return ms;
}

bool flag(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && std::string_view(v) == "1";
}

void apply_test_switches() {
  if (const char* v = std::getenv("PELVARO_SYNC_INTERVAL_MS")) {
    if (auto ms = positive_ms(v)) pelvaro::sync::test_hooks::set_sync_interval(std::chrono::milliseconds(*ms));
  }
  if (const char* v = std::getenv("PELVARO_SYNC_BACKOFF_MS")) {
    const std::string_view text(v);
    const auto comma = text.find(',');
    if (comma != std::string_view::npos) {
      auto base = positive_ms(text.substr(0, comma));
      auto limit = positive_ms(text.substr(comma + 1));
      if (base && limit && *base <= *limit) {
        pelvaro::sync::test_hooks::set_sync_backoff(
            std::pair{std::chrono::milliseconds(*base), std::chrono::milliseconds(*limit)});
      }
    }
  }
  if (flag("PELVARO_TEST_LOOPBACK_PRINTERS")) pelvaro::hardware::test_hooks::allow_loopback_printer(true);
  if (flag("PELVARO_TEST_SKIP_SYNC")) pelvaro::db::test_hooks::skip_sync(true);
  if (flag("PELVARO_TEST_NORMAL_SYNC")) pelvaro::db::test_hooks::lower_sync_to_normal(true);
}

bool write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

int call_stream(const std::string& db_path) {
  constexpr int kCalls = 3;
  pelvaro::core::StartOptions options;
  options.db_path = db_path;
  options.background_services = false;
  auto core = pelvaro::core::Core::start(options);
  if (!core) return 101;
  pelvaro::core::HeadlessApp app;
  std::string pending;
  char buf[65536];
  for (;;) {
    const auto end = pending.find('\n');
    if (end == std::string::npos) {
      const ssize_t n = ::read(kCalls, buf, sizeof buf);
      if (n <= 0) break;
      pending.append(buf, static_cast<std::size_t>(n));
      continue;
    }
    const std::string line = pending.substr(0, end);
    pending.erase(0, end + 1);
    const auto space = line.find(' ');
    const std::string name = line.substr(0, space);
    std::string args = space == std::string::npos ? "{}" : line.substr(space + 1);
    auto outcome = (*core)->call(name, std::move(args), &app);
    std::string answer = outcome ? "ok " + *outcome : "err " + outcome.error();
    for (char& c : answer) {
      if (c == '\n') c = ' ';
    }
    if (!write_all(kCalls, answer + "\n")) break;
  }
  (*core)->shutdown();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  apply_test_switches();
  if (argc == 4 && std::string_view(argv[1]) == "--db" && std::string_view(argv[3]) == "call-stream") {
    return call_stream(argv[2]);
  }
  return pelvaro::core::cli_main(argc, argv);
}
