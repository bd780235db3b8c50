#pragma once
// The windows of the desktop program as commands see them: every operation
// addresses a window by its label, answers at once or with the window
// system's error text, and may be called from any thread (the desktop host
// carries it out on its main loop). The headless host has none.
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelvaro::platform {

struct Monitor {
  std::optional<std::string> name;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
};

struct WindowBuild {
  std::string label;
  std::string page;  // "index.html" of the embedded front-end
  std::string title;
  int width = 0;
  int height = 0;
  bool resizable = true;
};

template <class T = void>
using WindowResult = std::expected<T, std::string>;

class WindowHost {
 public:
  virtual ~WindowHost() = default;

  virtual bool exists(std::string_view label) = 0;
  [[nodiscard]] virtual WindowResult<> build(const WindowBuild& window) = 0;
  [[nodiscard]] virtual WindowResult<std::vector<Monitor>> available_monitors() = 0;
  // Nothing when the window system names no primary monitor.
  [[nodiscard]] virtual WindowResult<std::optional<Monitor>> primary_monitor() = 0;
  // The monitor the window stands on; nothing when it is not known.
  [[nodiscard]] virtual WindowResult<std::optional<Monitor>> monitor_of(std::string_view label) {
    (void)label;
    return std::optional<Monitor>{};
  }

  [[nodiscard]] virtual WindowResult<bool> is_visible(std::string_view label) = 0;
  [[nodiscard]] virtual WindowResult<bool> is_fullscreen(std::string_view label) = 0;
  [[nodiscard]] virtual WindowResult<bool> is_focused(std::string_view label) = 0;
  [[nodiscard]] virtual WindowResult<> show(std::string_view label) = 0;
  [[nodiscard]] virtual WindowResult<> hide(std::string_view label) = 0;
  [[nodiscard]] virtual WindowResult<> set_focus(std::string_view label) = 0;
  [[nodiscard]] virtual WindowResult<> set_position(std::string_view label, std::int32_t x, std::int32_t y) = 0;
  [[nodiscard]] virtual WindowResult<> set_fullscreen(std::string_view label, bool on) = 0;
  [[nodiscard]] virtual WindowResult<> set_decorations(std::string_view label, bool on) = 0;
  [[nodiscard]] virtual WindowResult<> set_resizable(std::string_view label, bool on) = 0;
  [[nodiscard]] virtual WindowResult<> set_always_on_top(std::string_view label, bool on) = 0;
  [[nodiscard]] virtual WindowResult<> unminimize(std::string_view label) = 0;
  [[nodiscard]] virtual WindowResult<> request_user_attention(std::string_view label) = 0;

  // Runs `step` on the window system's own thread after `delay`; returns at
  // once.
  virtual void after(std::chrono::milliseconds delay, std::function<void()> step) = 0;
};

}  // namespace pelvaro::platform
