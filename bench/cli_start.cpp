// A command-line call end to end: `pelvaro-cli call ping` on a migrated
// file against `sqlite3 FILE 'select 1'` and against the program's start
// alone (`pelvaro-cli commands`, which opens no database), and a call that
// reads the file, each a process of its own, the four taking turns. Most of a short call is the program's
// start: the dynamic loader's work on the shared libraries it is linked
// with (libcurl and libcups are loaded only by the commands that need them).
#include <fmt/format.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_report.hpp"
#include "db/database.hpp"

extern char** environ;

namespace {
using Clock = std::chrono::steady_clock;

constexpr int kRounds = 30;
constexpr int kPerBlock = 5;
// The goal for `call ping` against sqlite3's run: ping is handed neither the
// database nor the sync worker, so the call opens nothing and costs the
// program's start, with the C++ libraries it is linked with loaded,
// relocated and initialised (ICU, spdlog, fmt, pugixml, libstdc++;
// libcrypto, SQLite and zstd are linked into the program). A call that
// reads the database (`call erp_list_units`) adds its opening: the writer
// thread, its connection's first statement, which makes SQLite parse the
// file's whole schema (tables, indexes and the kept counts' triggers), the
// schema check and the path indexes' check; it is shown beside them.
constexpr double kPingGoal = 2.0;

// Runs argv with its output dropped; false when it did not exit 0.
bool run(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t io;
  posix_spawn_file_actions_init(&io);
  posix_spawn_file_actions_addopen(&io, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&io, 2, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  const int rc = posix_spawnp(&child, args[0], &io, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&io);
  if (rc != 0) return false;
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main() {
  using namespace pelvaro;
  benchmarks::Report report;
  const auto dir = std::filesystem::temp_directory_path() / "pelvaro-bench";
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "cli-start.db").string();
  {
    auto opened = db::open_database(path);
    if (!opened) {
      std::fprintf(stderr, "%s: %s\n", path.c_str(), opened.error().display().c_str());
      return 1;
    }
    opened->close();
  }
  const std::vector<std::string> ours{PELVARO_CLI_PATH, "--db", path, "call", "ping"};
  const std::vector<std::string> reading{PELVARO_CLI_PATH, "--db", path, "call", "erp_list_units"};
  const std::vector<std::string> bare{"sqlite3", path, "select 1"};
  // The program's start alone: the same libraries loaded and initialised,
  // no database opened (it lists the command table).
  const std::vector<std::string> start_only{PELVARO_CLI_PATH, "commands"};
  if (!run(ours) || !run(bare) || !run(start_only) || !run(reading)) {
    std::fputs("pelvaro-cli call ping, call erp_list_units, commands or sqlite3 (package sqlite3) failed\n", stderr);
    return 1;
  }
  const auto medians = benchmarks::in_turns(kRounds, kPerBlock,
                                            {[&] { return run(ours); }, [&] { return run(bare); },
                                             [&] { return run(start_only); }, [&] { return run(reading); }});
  if (medians.size() != 4) {
    std::fputs("a run failed\n", stderr);
    return 1;
  }
  std::printf(
      "pelvaro-cli call ping %.2f ms, sqlite3 'select 1' %.2f ms, pelvaro-cli commands (no database) %.2f ms, "
      "pelvaro-cli call erp_list_units %.2f ms (medians of blocks of %d)\n",
      medians[0] * 1e3, medians[1] * 1e3, medians[2] * 1e3, medians[3] * 1e3, kPerBlock);
  report.ratio("pelvaro-cli commands (the program's start, no database) / sqlite3 FILE 'select 1'", medians[2],
               medians[1]);
  report.ratio("pelvaro-cli call ping / sqlite3 FILE 'select 1', end to end", medians[0], medians[1], kPingGoal);
  report.ratio("pelvaro-cli call erp_list_units (the database opened and read) / pelvaro-cli commands", medians[3],
               medians[2]);
  report.ratio("pelvaro-cli call erp_list_units / sqlite3 FILE 'select 1'", medians[3], medians[1]);
  return report.finish();
}
