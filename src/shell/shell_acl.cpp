/*
 * Decides which of the shell's own operations a page may call. resolved() expands a constant table
 * into full operation names held in one set, and admit() looks up a call's exact name there, for
 * local content in a granted window. Only resolved() fills the set, so a default-constructed
 * ShellAcl refuses every call.
 */
#include "shell/shell_acl.hpp"

#include <fmt/format.h>

#include <array>

#include "shell/app_config.hpp"

namespace pelvaro::shell {
namespace {

// operations only refers to its brace list. The lists in the namespace-scope table live as long as
// the table; a PluginSet returned from a function would point at a dead array.
struct PluginSet {
  std::string_view plugin;
  std::initializer_list<std::string_view> operations;
};

// The operations of the shell's nine core default sets.
const PluginSet kDefaultSets[] = {
    {"app",
     {"version", "name", "tauri_version", "identifier", "bundle_type", "register_listener", "remove_listener",
      "supports_multiple_windows"}},
    {"event", {"listen", "unlisten", "emit", "emit_to"}},
    {"image", {"new", "from_bytes", "from_path", "rgba", "size"}},
    {"menu",
     {"new", "append", "prepend", "insert", "remove", "remove_at", "items", "get", "popup", "create_default",
      "set_as_app_menu", "set_as_window_menu", "text", "set_text", "is_enabled", "set_enabled", "set_accelerator",
      "set_as_windows_menu_for_nsapp", "set_as_help_menu_for_nsapp", "is_checked", "set_checked", "set_icon"}},
    {"path", {"resolve_directory", "resolve", "normalize", "join", "dirname", "extname", "basename", "is_absolute"}},
    {"resources", {"close"}},
    {"tray",
     {"new", "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_tooltip", "set_title", "set_visible",
      "set_temp_dir_path", "set_icon_as_template", "set_icon_with_as_template", "set_show_menu_on_left_click"}},
    {"webview", {"get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools"}},
    {"window",
     {"get_all_windows", "scale_factor", "inner_position", "outer_position", "inner_size", "outer_size",
      "is_fullscreen", "is_minimized", "is_maximized", "is_focused", "is_decorated", "is_resizable",
      "is_maximizable", "is_minimizable", "is_closable", "is_visible", "is_enabled", "is_always_on_top", "title",
      "current_monitor", "primary_monitor", "monitor_from_point", "available_monitors", "cursor_position", "theme",
      "internal_toggle_maximize", "internal_on_mousemove", "internal_on_mousedown"}},
};

}  // namespace

std::string acl_refusal(std::string_view operation) { return fmt::format("Command {} not allowed by ACL", operation); }

bool is_shell_operation(std::string_view name) { return name.starts_with("plugin:"); }

ShellAcl ShellAcl::resolved() {
  ShellAcl acl;
  for (const auto& set : kDefaultSets) {
    // "window" and "title" become "plugin:window|title". The plugin part keeps equal names apart,
    // such as "new" in image, menu and tray.
    for (auto op : set.operations) acl.allowed_.insert(fmt::format("plugin:{}|{}", set.plugin, op));
  }
  return acl;
}

// An empty result means admitted, so the optional tested as a condition is true for a refusal.
std::optional<std::string> ShellAcl::admit(std::string_view operation, std::string_view window_label,
                                           bool local_origin) const {
  const bool window_granted = window_label == kMainLabel || window_label == kCustomerLabel;
  if (local_origin && window_granted && allowed_.contains(std::string(operation))) return std::nullopt;
  // The text is the same for a foreign origin, another window or an unlisted operation, so the
  // caller cannot tell which test failed.
  return acl_refusal(operation);
}

}  // namespace pelvaro::shell
