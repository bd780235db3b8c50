#include "core/cli.hpp"

#include <fmt/format.h>
#include <signal.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <expected>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/core.hpp"
#include "core/headless_app.hpp"
#include "core/single_program.hpp"
#include "db/open_failure.hpp"
#include "ledger/payment_methods_module.hpp"
#include "platform/open_files.hpp"
#include "json/value.hpp"

namespace pelvaro::core {
namespace {

constexpr const char* kUsage =
    "kullanım: pelvaro-cli [--db YOL] migrate | commands | call AD [JSON | -] | serve [--seconds N] | "
    "payment-methods-ts\n";
constexpr int kStartupFailure = 101;

struct CliArgs {
  std::optional<std::string> db_path;
  std::vector<std::string> rest;
};

CliArgs parse_args(int argc, char** argv) {
  CliArgs args;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--db" && i + 1 < argc) {
      args.db_path = argv[++i];
    } else {
      args.rest.push_back(std::move(a));
    }
  }
  return args;
}

// All of standard input (`call NAME -`): an argument too large for the
// command line.
[[nodiscard]] std::expected<std::string, std::string> read_standard_input() {
  std::string text;
  char buf[65536];
  for (;;) {
    const std::size_t n = std::fread(buf, 1, sizeof buf, stdin);
    text.append(buf, n);
    if (n < sizeof buf) break;
  }
  if (std::ferror(stdin)) return std::unexpected(std::string(std::strerror(errno)));
  return text;
}

int start_failure(const db::DbError& err) {
  fmt::print(stderr, "Pelvaro SQLite veritabanı motoru başlatılamadı: {}\n", db::start_failure_reason(err));
  return kStartupFailure;
}

// What the start did that the user is told of, one line each.
void tell_notices(const Core& core) {
  for (const auto& notice : core.notices()) fmt::print(stderr, "{}\n", notice);
  std::fflush(stderr);
}

int list_commands() {
  for (const auto& entry : command_table()) {
    fmt::print("{} {}{}\n", entry.name, entry.mode == Mode::Sync ? "sync" : "task",
               entry.placeholder ? " placeholder" : "");
  }
  return 0;
}

int migrate(const CliArgs& args) {
  auto opened = db::open_database(args.db_path ? *args.db_path : db::resolve_database_path());
  if (!opened) return start_failure(opened.error());
  opened->close();
  return 0;
}

// Writes a call's answer and ends it: the exit code.
int answer_and_end(const Outcome& outcome, HeadlessApp& app, Core* core) {
  // Written out as it is: an answer can be tens of megabytes, and a
  // formatted print would copy it once more.
  const std::string& text = outcome ? *outcome : outcome.error();
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
  // A command that asked to end the program (the update hand-over) gets its
  // delay and its exit code.
  const std::optional<int> requested = app.wait_for_requested_exit();
  if (core) core->shutdown();
  if (requested) return *requested;
  return outcome ? 0 : 1;
}

int call(const CliArgs& args) {
  if (args.rest.size() < 2 || args.rest.size() > 3) {
    fputs(kUsage, stderr);
    return 2;
  }
  // The argument is read here, before anything is opened: text that is not
  // JSON is the caller's mistake and is named as such (the dispatcher would
  // take it for a raw byte payload).
  std::string payload = "{}";
  if (args.rest.size() == 3) {
    if (args.rest[2] == "-") {
      auto text = read_standard_input();
      if (!text) {
        fmt::print(stderr, "JSON argümanı standart girdiden okunamadı: {}\n", text.error());
        return 2;
      }
      payload = std::move(*text);
    } else {
      payload = args.rest[2];
    }
    if (auto parsed = json::parse(payload, json::MemberOrder::SortedLastWins); !parsed) {
      fmt::print(stderr, "JSON argümanı okunamadı: {}\n", json::parse_error_in_turkish(payload, parsed.error()));
      return 2;
    }
  }
  // A command handed neither the database nor the sync worker runs without
  // them: nothing is opened for it, and its answer costs the program's start
  // alone.
  for (const CommandEntry& entry : command_table()) {
    if (entry.name != args.rest[1] || entry.needs_database) continue;
    HeadlessApp app;
    std::optional<Outcome> answer;
    Reply reply{[&answer](std::string json) { answer.emplace(std::move(json)); },
                [&answer](std::string error) { answer.emplace(std::unexpected(std::move(error))); }};
    run_entry(entry, StateRegistry{}, Payload{std::move(payload), false}, &app, reply);
    const Outcome outcome =
        answer ? std::move(*answer) : std::unexpected(std::string("İç Sistem Hatası: komut yanıtsız kaldı"));
    return answer_and_end(outcome, app, nullptr);
  }
  StartOptions options;
  options.db_path = args.db_path;
  options.background_services = false;
  // Read connections are opened by the command that reads, each with a
  // one-shot call's small caches: a call that reads nothing opens none.
  options.database.pool.min_idle = 0;
  options.database.pool.small_caches = true;
  auto core = Core::start(options);
  if (!core) return start_failure(core.error());
  tell_notices(**core);
  HeadlessApp app;
  Outcome outcome = (*core)->call(args.rest[1], std::move(payload), &app);
  return answer_and_end(outcome, app, core->get());
}

std::atomic<bool> g_stop{false};
void on_signal(int) { g_stop = true; }

int serve(const CliArgs& args) {
  std::optional<double> seconds;
  for (std::size_t i = 1; i < args.rest.size(); ++i) {
    if (args.rest[i] == "--seconds" && i + 1 < args.rest.size()) {
      try {
        seconds = std::stod(args.rest[++i]);
      } catch (...) {
        fputs(kUsage, stderr);
        return 2;
      }
    } else {
      fputs(kUsage, stderr);
      return 2;
    }
  }
  StartOptions options;
  options.db_path = args.db_path ? *args.db_path : db::resolve_database_path();
  // One program per database: a second serve, or serve beside the desktop
  // program, would run a second writer, sync worker and API on the file.
  if (auto claimed = claim_database_for_this_program(*options.db_path); !claimed) {
    fmt::print(stderr, "{}\n", claimed.error());
    return 1;
  }
  auto core = Core::start(options);
  if (!core) return start_failure(core.error());
  tell_notices(**core);
  const std::string& api = (*core)->api_address();
  fmt::print(stderr, "Pelvaro çalışıyor — veritabanı: {} — yerel API: {} — durdurmak için Ctrl+C (SIGINT/SIGTERM)\n",
             (*core)->db_path(), api.empty() ? std::string("kapalı") : "http://" + api);
  std::fflush(stderr);
  struct sigaction sa {};
  sa.sa_handler = on_signal;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  auto until = std::chrono::steady_clock::now() +
               std::chrono::milliseconds(static_cast<long long>(seconds.value_or(0) * 1000));
  while (!g_stop && (!seconds || std::chrono::steady_clock::now() < until)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  (*core)->shutdown();
  return 0;
}

}  // namespace

int cli_main(int argc, char** argv) {
  // A write past the file-size limit (ulimit -f) then fails with EFBIG and is
  // answered in words instead of ending the process.
  ::signal(SIGXFSZ, SIG_IGN);
  // The local API's sockets and the program's own files draw on one limit.
  (void)platform::raise_open_file_limit();
  CliArgs args = parse_args(argc, argv);
  if (args.rest.empty()) {
    fputs(kUsage, stderr);
    return 2;
  }
  const std::string& verb = args.rest[0];
  if (verb == "migrate") return migrate(args);
  if (verb == "commands") return list_commands();
  // The pages' copy of the payment methods (frontend/src/generated).
  if (verb == "payment-methods-ts") {
    fputs(ledger::payment_methods_module().c_str(), stdout);
    return 0;
  }
  if (verb == "call") return call(args);
  if (verb == "serve") return serve(args);
  fputs(kUsage, stderr);
  return 2;
}

}  // namespace pelvaro::core
