// The whole hand-over: the program (the CLI's call path, in a child process
// of this test program) answers true and exits 0 about 350 ms later; the
// script waits for it, runs the installer, restarts the program and removes
// the work folder.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/cli.hpp"
#include "platform/test_trust.hpp"
#include "update_server.hpp"

extern char** environ;

namespace pelvaro::test {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_script(const std::filesystem::path& p, const std::string& text, bool executable) {
  std::ofstream(p, std::ios::binary) << text;
  std::filesystem::permissions(p, executable ? std::filesystem::perms::owner_all : std::filesystem::perms::owner_read |
                                                                                      std::filesystem::perms::owner_write);
}

const char* env_or_null(const char* name) { return std::getenv(name); }

// Runs only when the hand-over test below starts this program for it.
TEST(UpdateHandOverChild, CallsTheCommandAsTheCliDoes) {
  const char* ca = env_or_null("PELVARO_TEST_HANDOVER_CA");
  const char* port = env_or_null("PELVARO_TEST_HANDOVER_PORT");
  const char* program = env_or_null("PELVARO_TEST_HANDOVER_PROGRAM");
  const char* db = env_or_null("PELVARO_TEST_HANDOVER_DB");
  if (!ca || !port || !program || !db) GTEST_SKIP() << "started by UpdateHandOver only";
  platform::test_hooks::set_test_trust({.ca_file = ca, .connect_to = {fmt::format("::127.0.0.1:{}", port)}});
  updater::test_hooks::set_program_to_restart(std::string(program));
  std::vector<std::string> args{"pelvaro-cli", "--db", db, "call", "download_and_install_update"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  const int rc = core::cli_main(static_cast<int>(argv.size()), argv.data());
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(rc);
}

TEST(UpdateHandOver, ProgramExitsAndTheScriptInstallsRestartsAndCleansUp) {
  PrivateTmpdir tmp;
  TempDir marks;
  const std::string installed = marks.file("installed");
  const std::string restarted = marks.file("restarted");
  // A stand-in for the self-extracting installer: it notes its arguments and
  // whether the program was still running when it started.
  const std::string installer = fmt::format(
      "#!/bin/sh\n"
      "state=gone\n"
      "if [ -e \"/proc/$PELVARO_UPD_PID\" ] && ! grep -q '^State:[[:space:]]*Z' \"/proc/$PELVARO_UPD_PID/status\"; then "
      "state=running; fi\n"
      "echo \"args=$* program=$state\" > '{}'\n",
      installed);
  const std::string program = marks.file("pelvaro-pos");
  write_script(program,
               fmt::format("#!/bin/sh\necho \"restarted args=$# upd=$(env | grep -c '^PELVARO_UPD_')\" > '{}'\n", restarted),
               true);

  UpdateServer server;
  server.package(installer);

  std::string stderr_file = marks.file("child.err");
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  posix_spawn_file_actions_addopen(&fa, 2, stderr_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addclose(&fa, out[0]);
  posix_spawn_file_actions_addclose(&fa, out[1]);
  std::vector<std::string> env_lines;
  for (char** e = environ; *e; ++e) env_lines.emplace_back(*e);
  env_lines.push_back("PELVARO_TEST_HANDOVER_CA=" + server.http().ca_file());
  env_lines.push_back(fmt::format("PELVARO_TEST_HANDOVER_PORT={}", server.http().port()));
  env_lines.push_back("PELVARO_TEST_HANDOVER_PROGRAM=" + program);
  env_lines.push_back("PELVARO_TEST_HANDOVER_DB=" + marks.file("pelvaro.db"));
  std::vector<char*> envp;
  for (auto& l : env_lines) envp.push_back(l.data());
  envp.push_back(nullptr);
  std::vector<std::string> args{"/proc/self/exe", "--gtest_filter=UpdateHandOverChild.*"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  ASSERT_EQ(posix_spawn(&child, "/proc/self/exe", &fa, nullptr, argv.data(), envp.data()), 0);
  posix_spawn_file_actions_destroy(&fa);
  ::close(out[1]);

  // Read the child's output as it comes; note when the answer appears.
  std::string output, line;
  std::optional<Clock::time_point> answered;
  char buf[4096];
  while (true) {
    const ssize_t n = ::read(out[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      if (buf[i] != '\n') {
        line.push_back(buf[i]);
        continue;
      }
      if (line == "true" && !answered) answered = Clock::now();
      output += line + "\n";
      line.clear();
    }
  }
  ::close(out[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  const auto ended = Clock::now();
  ASSERT_TRUE(answered) << output << read_file(stderr_file);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const auto after = std::chrono::duration_cast<std::chrono::milliseconds>(ended - *answered);
  EXPECT_GE(after, 300ms);
  EXPECT_LE(after, 5000ms);

  const std::string events = read_file(stderr_file);
  EXPECT_NE(events.find(R"(event app-update-progress {"stage":"verifying")"), std::string::npos) << events;
  EXPECT_NE(events.find(R"(event app-update-progress {"stage":"installing")"), std::string::npos) << events;

  // The script: the program is gone before the installer runs, the program
  // comes back without the hand-over variables, the work folder goes.
  // The script looks for the program for up to 20 s, installs, waits 0.7 s,
  // restarts it and cleans up: a minute is generous on a loaded machine.
  const auto deadline = Clock::now() + 60s;
  while (Clock::now() < deadline &&
         (!std::filesystem::exists(restarted) || !tmp.entries("pelvaro-upd-").empty())) {
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_EQ(read_file(installed), "args=--nox11 --quiet --accept program=gone\n")
      << "the program ended " << std::chrono::duration_cast<std::chrono::milliseconds>(ended - *answered).count()
      << " ms after its answer; restarted: " << std::filesystem::exists(restarted)
      << "; work folders left: " << tmp.entries("pelvaro-upd-").size();
  EXPECT_EQ(read_file(restarted), "restarted args=0 upd=0\n");
  EXPECT_TRUE(tmp.entries("pelvaro-upd-").empty());
}

}  // namespace
}  // namespace pelvaro::test
