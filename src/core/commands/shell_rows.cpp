// Desktop shell commands: windows, the customer display, kiosk mode, links
// and updates.
#include "core/command.hpp"
#include "json/types/device_types.hpp"
#include "shell/cart_broadcast.hpp"
#include "shell/customer_window.hpp"
#include "shell/main_window_controls.hpp"
#include "updater/update_check.hpp"
#include "updater/update_install.hpp"

namespace pelvaro::core {

void add_shell_rows(CommandTable& t) {
  using Text = std::string;
  // The customer window's commands share a lane: one show or hide at a time,
  // in the order the calls came.
  t.push_back(in_lane("customer_window",
                      task_command("open_customer_display_window", shell::open_customer_display_window, app_handle)));
  t.push_back(in_lane("customer_window",
                      task_command("close_customer_display_window", shell::close_customer_display_window, app_handle)));
  t.push_back(in_lane("customer_window", task_command("toggle_customer_display_window",
                                                      shell::toggle_customer_display_window, app_handle)));
  t.push_back(sync_command("get_available_monitors", shell::get_available_monitors, app_handle));
  t.push_back(sync_command("broadcast_cart_to_customer", shell::broadcast_cart_to_customer, app_handle,
                           arg<CustomerCartPayload>("payload")));
  t.push_back(sync_command("toggle_kiosk_mode", shell::toggle_kiosk_mode, app_handle, arg<std::optional<bool>>("enable")));
  t.push_back(sync_command("focus_main_window", shell::focus_main_window, app_handle));
  t.push_back(sync_command("open_in_browser", shell::open_in_browser, arg<Text>("url")));
  t.push_back(task_command("check_app_update", updater::check_app_update));
  t.push_back(task_command("download_and_install_update", updater::download_and_install_update, app_handle));
}

}  // namespace pelvaro::core
