#pragma once
// The hand-over to a verified installer: a detached /bin/sh runs a fixed
// script that waits for this process to end, runs the installer silently,
// starts the program again in a session of its own and removes the work
// folder. Every value reaches the script through the environment only:
// PELVARO_UPD_PID, PELVARO_UPD_INSTALLER, PELVARO_UPD_TEMPDIR, PELVARO_UPD_APPEXE.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace pelvaro::updater {

struct HandOver {
  long pid = 0;
  std::string installer;
  std::string work_folder;
  std::string program;
};

std::string_view handover_script();

// The executable to start again after the installation; the error is the system's text.
[[nodiscard]] std::expected<std::string, std::string> program_to_restart();

// The error is the system's text.
[[nodiscard]] std::expected<void, std::string> start_installer_handover(const HandOver& h);

#if PELVARO_TEST_HOOKS
namespace test_hooks {
// Restart this program instead of the running executable (none: the running one).
void set_program_to_restart(std::optional<std::string> path);
}  // namespace test_hooks
#endif

}  // namespace pelvaro::updater
