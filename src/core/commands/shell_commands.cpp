// Desktop shell commands: windows, the customer display, kiosk mode, links
// and updates.
#include "core/command.hpp"
#include "json/types/device_types.hpp"
#include "updater/update_check.hpp"
#include "updater/update_install.hpp"

namespace pelvaro::core {

// Adds the commands for the customer display, kiosk mode, the main window, links and updates. Sync
// entries run on the thread that dispatches them, while the customer window and update entries go
// to the task pool.
void add_shell_commands(CommandTable& t) {
  using Text = std::string;
  t.push_back(task_command("open_customer_display_window", pending, app_handle));
  t.push_back(task_command("close_customer_display_window", pending, app_handle));
  t.push_back(task_command("toggle_customer_display_window", pending, app_handle));
  t.push_back(sync_command("get_available_monitors", pending, app_handle));
  t.push_back(sync_command("broadcast_cart_to_customer", pending, app_handle, arg<CustomerCartPayload>("payload")));
  t.push_back(sync_command("toggle_kiosk_mode", pending, app_handle, arg<std::optional<bool>>("enable")));
  t.push_back(sync_command("focus_main_window", pending, app_handle));
  t.push_back(sync_command("open_in_browser", pending, arg<Text>("url")));
  t.push_back(task_command("check_app_update", updater::check_app_update));
  // Takes the app handle, which check_app_update does without.
  t.push_back(task_command("download_and_install_update", updater::download_and_install_update, app_handle));
}

}  // namespace pelvaro::core
