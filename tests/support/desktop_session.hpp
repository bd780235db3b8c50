#pragma once
// A private desktop for window tests: an X server (Xvfb), a session bus and a
// window manager (openbox), with a home folder of its own, all in a
// temporary folder and gone when the test ends. Programs started in it get
// env(). Tests skip when the tools are missing, except under CI=true.
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/child_process.hpp"
#include "support/sanitized_build.hpp"
#include "support/temp_dir.hpp"

namespace pelvaro::test {

// Deadlines of the waits on a desktop session, generous for a loaded 2-core
// machine (a sanitized build is slower still); a wait ends at its signal.
// A program's window comes up:
inline constexpr double kWindowAppearsSeconds = 90.0 * kSlowBuildFactor;
// The window manager or the program answers an action on a window:
inline constexpr double kWindowAnswersSeconds = 30.0 * kSlowBuildFactor;
// A program ends after it was told to:
inline constexpr std::chrono::seconds kProgramEndsWithin{60 * kSlowBuildFactor};

struct DesktopSessionOptions {
  int width = 1280;
  int height = 800;
  // Monitors side by side, each an equal part of the width, the first one
  // the primary (RandR monitors on the one screen).
  int monitors = 1;
};

class DesktopSession {
 public:
  // Nothing when a tool is missing (the reason in `why`).
  static std::unique_ptr<DesktopSession> start(const DesktopSessionOptions& options, std::string& why);
  ~DesktopSession();

  const std::map<std::string, std::string>& env() const { return env_; }
  const std::filesystem::path& dir() const { return dir_.path(); }
  std::string display() const { return env_.at("DISPLAY"); }
  // The X server's process (a test may end it as a lost display).
  pid_t display_pid() const { return xvfb_->pid(); }

  // Runs a tool of the session (xdotool, xprop, xrandr …) and returns its
  // standard output; the exit code in `code`.
  std::string tool(const std::vector<std::string>& argv, int* code = nullptr) const;
  // Starts a program in the session.
  std::unique_ptr<ChildProcess> spawn(const std::vector<std::string>& argv, const std::string& name,
                                      const std::map<std::string, std::string>& extra_env = {}) const;

  // The X ids of the windows whose title matches, in xdotool's order.
  std::vector<std::string> windows_named(const std::string& title, bool only_visible) const;
  // Polls `check` until it holds or `seconds` pass (support/eventually.hpp).
  static bool eventually(const std::function<bool()>& check, double seconds);

 private:
  DesktopSession() = default;
  TempDir dir_;
  std::map<std::string, std::string> env_;
  std::unique_ptr<ChildProcess> xvfb_, bus_, wm_;
};

// True when the tests must not skip for a missing tool.
bool require_desktop_tools();

}  // namespace pelvaro::test
