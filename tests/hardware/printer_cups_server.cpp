#include "printer_cups_server.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/printing.hpp"

extern char** environ;

namespace pelvaro::test {
namespace {

namespace fs = std::filesystem;
constexpr const char* kCupsd = "/usr/sbin/cupsd";

std::uint16_t free_port() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  close(fd);
  return ntohs(a.sin_port);
}

void write_file(const fs::path& p, const std::string& text) { std::ofstream(p) << text; }

}  // namespace

PrivateCupsServer::PrivateCupsServer(const std::map<std::string, std::uint16_t>& queues) { start(queues); }

void PrivateCupsServer::start(const std::map<std::string, std::uint16_t>& queues) {
  if (access(kCupsd, X_OK) != 0) {
    failure_ = std::string(kCupsd) + " is not installed (package cups-daemon)";
    return;
  }
  dir_ = std::make_unique<TempDir>();
  const fs::path root = dir_->path();
  // The scheduler runs its backends as user lp: they must reach the spool.
  fs::permissions(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
  for (const char* sub : {"conf", "spool", "spool/tmp", "cache", "state", "log"}) fs::create_directories(root / sub);
  port_ = free_port();

  write_file(root / "conf/cups-files.conf",
             "ServerRoot " + (root / "conf").string() + "\n" +
             "RequestRoot " + (root / "spool").string() + "\n" +
             "TempDir " + (root / "spool/tmp").string() + "\n" +
             "CacheDir " + (root / "cache").string() + "\n" +
             "StateDir " + (root / "state").string() + "\n" +
             "ErrorLog " + (root / "log/error_log").string() + "\n" +
             "AccessLog " + (root / "log/access_log").string() + "\n" +
             "PageLog " + (root / "log/page_log").string() + "\n" +
             "SystemGroup root\n");
  write_file(root / "conf/cupsd.conf",
             "Listen 127.0.0.1:" + std::to_string(port_) + "\n" +
             "ServerName 127.0.0.1\n"
             "LogLevel warn\n"
             "Browsing No\n"
             "BrowseLocalProtocols none\n"
             "WebInterface No\n"
             "DefaultAuthType None\n"
             "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n");
  std::string printers;
  for (const auto& [name, device_port] : queues) {
    printers += "<Printer " + name + ">\nInfo " + name + "\nDeviceURI socket://127.0.0.1:" +
                std::to_string(device_port) + "\nState Idle\nAccepting Yes\nShared No\n</Printer>\n";
  }
  write_file(root / "conf/printers.conf", printers);

  const std::string files = (root / "conf/cups-files.conf").string();
  const std::string conf = (root / "conf/cupsd.conf").string();
  std::vector<std::string> args{kCupsd, "-f", "-s", files, "-c", conf};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  const std::string out = (root / "log/stdout").string();
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  const int rc = posix_spawn(&pid_, kCupsd, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    pid_ = -1;
    failure_ = std::string("cupsd could not be started: ") + std::strerror(rc);
    return;
  }

  const std::string server = "127.0.0.1:" + std::to_string(port_);
  setenv("CUPS_SERVER", server.c_str(), 1);
  // Ready once it answers with every queue.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < give_up) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      failure_ = "cupsd stopped at start-up: " + log();
      return;
    }
    auto names = platform::list_printers();
    if (names && names->size() == queues.size()) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  failure_ = "cupsd did not answer on " + server + ": " + log();
}

PrivateCupsServer::~PrivateCupsServer() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > give_up) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  unsetenv("CUPS_SERVER");
}

std::string PrivateCupsServer::log() const {
  if (!dir_) return {};
  std::ostringstream s;
  for (const char* f : {"log/stdout", "log/error_log"}) {
    std::ifstream in(dir_->path() / f);
    if (in) s << in.rdbuf();
  }
  return s.str();
}

}  // namespace pelvaro::test
