/*
 * Brings up a desktop in dependency order: X server, monitors, session bus, window manager, each
 * confirmed before the next one starts. The environment grows along the way, with DISPLAY and then
 * the bus address, and is copied to env_ for tool() and spawn() to use. A step that fails puts its
 * reason in `why` and returns null, and the half-built session's destructor ends whatever already
 * runs.
 */
#include "support/desktop_session.hpp"

#include "support/eventually.hpp"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "support/run_process.hpp"

namespace pelvaro::test {
namespace fs = std::filesystem;

namespace {

// The full name of a program found on PATH; empty when there is none.
std::string find_on_path(const std::string& tool) {
  // A name with a slash is taken as a path and returned unchecked; only bare names are searched
  // for.
  if (tool.find('/') != std::string::npos) return tool;
  const char* path = std::getenv("PATH");
  std::string p = path ? path : "";
  std::size_t start = 0;
  // With `<=` the last entry is handled even when PATH ends in a colon; empty entries are skipped,
  // not read as the current folder.
  while (start <= p.size()) {
    const std::size_t end = p.find(':', start);
    const std::string dir = p.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!dir.empty() && ::access((dir + "/" + tool).c_str(), X_OK) == 0) return dir + "/" + tool;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return {};
}

bool on_path(const std::string& tool) { return !find_on_path(tool).empty(); }

}  // namespace

bool require_desktop_tools() {
  // Only the exact value "true" counts; CI=1 does not.
  const char* ci = std::getenv("CI");
  return ci && std::string(ci) == "true";
}

bool DesktopSession::eventually(const std::function<bool()>& check, double seconds) {
  // The fraction survives down to milliseconds: 0.5 becomes 500.
  return test::eventually(check, std::chrono::milliseconds(static_cast<long>(seconds * 1000)));
}

std::unique_ptr<DesktopSession> DesktopSession::start(const DesktopSessionOptions& options, std::string& why) {
  for (const char* tool : {"Xvfb", "openbox", "dbus-daemon", "xdotool", "xprop", "import"}) {
    if (!on_path(tool)) {
      why = std::string(tool) + " bulunamadı";
      return nullptr;
    }
  }
  std::unique_ptr<DesktopSession> s(new DesktopSession());
  const fs::path home = s->dir() / "home";
  const fs::path run = s->dir() / "run";
  fs::create_directories(home);
  fs::create_directories(run);
  ::chmod(run.c_str(), 0700);
  // The environment is built from nothing, so the user's own display, bus and settings do not leak
  // into the session.
  std::map<std::string, std::string> base;
  // The sanitizers' options too, so that the sanitized programs started here
  // read the suppression files of the test run.
  for (const char* keep : {"PATH", "PELVARO_LOG", "CI", "ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"}) {
    if (const char* v = std::getenv(keep)) base[keep] = v;
  }
  base["LANG"] = "C.UTF-8";
  base["HOME"] = home.string();
  base["XDG_RUNTIME_DIR"] = run.string();
  base["NO_AT_BRIDGE"] = "1";
  base["GDK_BACKEND"] = "x11";

  // Xvfb picks a free display itself and writes its number to this pipe, so parallel test runs
  // need not agree on one.
  int fds[2];
  if (::pipe(fds) != 0) {
    why = "pipe";
    return nullptr;
  }
  std::vector<std::string> xvfb{"Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0",
                                std::to_string(options.width) + "x" + std::to_string(options.height) + "x24"};
  // Monitors set up before any client stays connected must outlive the
  // server's reset at the last client's end.
  if (options.monitors > 1) xvfb.push_back("-noreset");
  s->xvfb_ = std::make_unique<ChildProcess>(xvfb, base, s->dir().string(), "xvfb", fds[1]);
  ::close(fds[1]);
  std::string number;
  pollfd pfd{fds[0], POLLIN, 0};
  // The number may arrive in pieces, so reading goes on until the newline. Our copy of the write
  // end is closed by now, which lets read() report end of file if the server dies early. The 30
  // seconds apply to each wait, not to the whole loop.
  while (number.find('\n') == std::string::npos && ::poll(&pfd, 1, 30000) > 0) {
    char buf[16];
    const ssize_t n = ::read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    number.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fds[0]);
  while (!number.empty() && (number.back() == '\n' || number.back() == '\r')) number.pop_back();
  if (number.empty()) {
    why = "Xvfb başlamadı: " + s->xvfb_->err();
    return nullptr;
  }
  base["DISPLAY"] = ":" + number;
  // tool() reads env_, so DISPLAY must be in it before the xrandr calls below.
  s->env_ = base;
  // The window manager reads the monitors when it starts: they come first.
  if (options.monitors > 1) {
    // The geometry gives pixels and millimetres, the latter as a quarter of the pixels. With
    // 1280x800 and two monitors, part is 640: M1 gets "640/160x800/200+0+0" and M2
    // "640/160x800/200+640+0". Only the first is tied to the real output "screen" and marked
    // primary with "*".
    const int part = options.width / options.monitors;
    for (int i = 0; i < options.monitors; ++i) {
      const std::string geometry = std::to_string(part) + "/" + std::to_string(part / 4) + "x" +
                                   std::to_string(options.height) + "/" + std::to_string(options.height / 4) + "+" +
                                   std::to_string(i * part) + "+0";
      int code = 0;
      s->tool({"xrandr", "--setmonitor", (i == 0 ? "*" : "") + std::string("M") + std::to_string(i + 1), geometry,
               i == 0 ? "screen" : "none"},
              &code);
      if (code != 0) {
        why = "xrandr --setmonitor başarısız";
        return nullptr;
      }
    }
  }

  const fs::path bus = s->dir() / "bus";
  s->bus_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=unix:path=" + bus.string()},
      base, s->dir().string(), "dbus");
  // The socket file appearing is the sign that the bus listens.
  if (!eventually([&] { return fs::exists(bus); }, 30)) {
    why = "oturum veri yolu başlamadı: " + s->bus_->err();
    return nullptr;
  }
  base["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + bus.string();
  s->env_ = base;

  // On a machine busy with a whole test run the window manager can take long
  // to claim the screen, or end before it does: it is started again then.
  const auto start_wm = [&] {
    // The lambda holds `base` by reference, so it must be called after the bus address was added.
    s->wm_ = std::make_unique<ChildProcess>(std::vector<std::string>{"openbox", "--sm-disable"}, base,
                                            s->dir().string(), "openbox");
  };
  start_wm();
  int wm_starts = 1;
  if (!eventually(
          [&] {
            // A running window manager sets this root property, and xprop then prints a "window
            // id"; a live process alone would not prove that it has claimed the screen.
            if (s->tool({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).find("window id") != std::string::npos) {
              return true;
            }
            // Only a process that has ended is replaced, up to three starts in all, and the 90
            // seconds cover them together.
            if (!s->wm_->running() && wm_starts < 3) {
              start_wm();
              ++wm_starts;
            }
            return false;
          },
          90)) {
    why = "pencere yöneticisi başlamadı (" + std::to_string(wm_starts) + " kez başlatıldı, " +
          (s->wm_->running() ? "çalışıyor" : "sona erdi") + "): " + s->wm_->err();
    return nullptr;
  }
  return s;
}

DesktopSession::~DesktopSession() {
  // The clients end before the X server they are connected to. After a failed start some of these
  // are null, and reset() does nothing for them.
  wm_.reset();
  bus_.reset();
  xvfb_.reset();
}

std::string DesktopSession::tool(const std::vector<std::string>& argv, int* code) const {
  std::vector<std::string> args = argv;
  // `argv` must hold at least the program name. It is resolved against the test's own PATH, the
  // one copied into the session.
  args[0] = find_on_path(args[0]);
  ProcessResult r = run_process(args, env_);
  if (code) *code = r.exit_code;
  return r.out;
}

std::unique_ptr<ChildProcess> DesktopSession::spawn(const std::vector<std::string>& argv, const std::string& name,
                                                    const std::map<std::string, std::string>& extra_env) const {
  auto env = env_;
  // Entries in extra_env win over the session's own values for the same name.
  for (const auto& [k, v] : extra_env) env[k] = v;
  return std::make_unique<ChildProcess>(argv, env, dir().string(), name);
}

std::vector<std::string> DesktopSession::windows_named(const std::string& title, bool only_visible) const {
  std::vector<std::string> args{"xdotool", "search"};
  if (only_visible) args.push_back("--onlyvisible");
  args.insert(args.end(), {"--name", title});
  std::vector<std::string> out;
  std::string text = tool(args);
  std::size_t start = 0;
  // Splits the output into lines, with or without a final newline: "123\n456\n" gives "123" and
  // "456", and no output gives an empty list.
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

}  // namespace pelvaro::test
