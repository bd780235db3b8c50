// pelvaro-cli-test: pelvaro-cli for the shell-level tests. The same headless
// host, linked with the test switches, which it takes from the environment:
//   PELVARO_SYNC_INTERVAL_MS=N          push cycle every N ms (N > 0)
//   PELVARO_SYNC_BACKOFF_MS=B,L         backoff after transient failures from B ms up to L ms (0 < B <= L)
//   PELVARO_TEST_LOOPBACK_PRINTERS=1    printers on 127.0.0.1 pass the address policy
//   PELVARO_TEST_SKIP_SYNC=1            the database is never synced (power-loss test)
// The programs that ship read none of these.
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "core/cli.hpp"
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
}

}  // namespace

int main(int argc, char** argv) {
  apply_test_switches();
  return pelvaro::core::cli_main(argc, argv);
}
