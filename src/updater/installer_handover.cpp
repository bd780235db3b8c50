/*
 * Passes the rest of an update to a detached shell, because the installer should run after this
 * process has ended. The caller fills a HandOver, start_installer_handover turns its fields into
 * environment variables, and the fixed script reads them back. The script's steps run in order:
 * wait, install, restart, clean up.
 */
#include "updater/installer_handover.hpp"

#include <mutex>

#include "platform/process.hpp"

namespace pelvaro::updater {
namespace {

// Errors are not reported anywhere: every step goes on silently. The
// installer is a self-extracting archive (a shell script with its payload).
constexpr std::string_view kScript = R"SH(
pid=$PELVARO_UPD_PID
installer=$PELVARO_UPD_INSTALLER
folder=$PELVARO_UPD_TEMPDIR
program=$PELVARO_UPD_APPEXE
case $pid in ''|*[!0-9]*) pid=0 ;; esac
running() {
  [ "$pid" -gt 0 ] && [ -e "/proc/$pid" ] && ! grep -q '^State:[[:space:]]*Z' "/proc/$pid/status" 2>/dev/null
}
looks=0
while [ "$looks" -lt 40 ] && running; do
  sleep 0.5
  looks=$((looks + 1))
done
[ -f "$installer" ] && /bin/sh "$installer" --nox11 --quiet --accept </dev/null >/dev/null 2>&1
sleep 0.7
unset PELVARO_UPD_PID PELVARO_UPD_INSTALLER PELVARO_UPD_TEMPDIR PELVARO_UPD_APPEXE
[ -f "$program" ] && setsid "$program" </dev/null >/dev/null 2>&1 &
case ${folder##*/} in
  pelvaro-upd-*) [ -d "$folder" ] && rm -rf -- "$folder" ;;
esac
exit 0
)SH";

#if PELVARO_TEST_HOOKS
std::mutex g_mu;
std::optional<std::string> g_program_override;
#endif

}  // namespace

// The script looks at most 40 times, 0.5 s apart, so after about 20 s it goes on even if the
// process still runs. A pid that is not all digits becomes 0, which means no wait, and a zombie
// counts as ended. The work folder is deleted only if its last path part starts with
// "pelvaro-upd-".
std::string_view handover_script() { return kScript; }

[[nodiscard]] std::expected<std::string, std::string> program_to_restart() {
#if PELVARO_TEST_HOOKS
  {
    std::lock_guard lock(g_mu);
    if (g_program_override) return *g_program_override;
  }
#endif
  return platform::running_executable_path();
}

[[nodiscard]] std::expected<void, std::string> start_installer_handover(const HandOver& h) {
  // The text after the script becomes its $0. Paths travel as variables, so spaces or quotes in
  // them are not parsed as shell code.
  return platform::start_detached({"/bin/sh", "-c", std::string(kScript), "pelvaro-update"},
                                  {
                                      {"PELVARO_UPD_PID", std::to_string(h.pid)},
                                      {"PELVARO_UPD_INSTALLER", h.installer},
                                      {"PELVARO_UPD_TEMPDIR", h.work_folder},
                                      {"PELVARO_UPD_APPEXE", h.program},
                                  });
}

#if PELVARO_TEST_HOOKS
namespace test_hooks {
void set_program_to_restart(std::optional<std::string> path) {
  std::lock_guard lock(g_mu);
  g_program_override = std::move(path);
}
}  // namespace test_hooks
#endif

}  // namespace pelvaro::updater
