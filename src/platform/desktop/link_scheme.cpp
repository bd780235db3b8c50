/*
 * Writes a desktop entry for a link scheme into the user's applications folder and then makes that
 * entry the default handler through GIO. The entry must be on disk first, because GIO loads it
 * from the file. Each step that fails ends the registration with a text for the user.
 */
#include "platform/desktop/link_scheme.hpp"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <fmt/format.h>

#include <fstream>
#include <sstream>

#include "platform/data_dir.hpp"
#include "platform/process.hpp"

namespace pelvaro::platform {
namespace fs = std::filesystem;

namespace {

// A path as one quoted argument of a desktop entry's Exec key.
std::string exec_argument(const std::string& path) {
  // Two layers of escaping apply: the entry file's string values and the quoting inside Exec. A
  // backslash therefore becomes four, and a quote, backtick or dollar sign gets two backslashes in
  // front: /opt/a$b is written as "/opt/a\\$b".
  std::string out = "\"";
  for (char c : path) {
    if (c == '\\') {
      out += "\\\\\\\\";
      continue;
    }
    if (c == '"' || c == '`' || c == '$') out += "\\\\";
    if (c == '%') {
      // A single percent sign would start a field code such as the %u that receives the link.
      out += "%%";
      continue;
    }
    out.push_back(c);
  }
  return out + "\"";
}

}  // namespace

fs::path own_executable() {
  auto p = running_executable_path();
  return p ? fs::path(*p) : fs::path();
}

[[nodiscard]] std::expected<void, std::string> register_link_scheme(std::string_view scheme, std::string_view desktop_id,
                                                      std::string_view app_name, const fs::path& executable) {
  fs::path data_home;
  // An unset, empty or relative XDG_DATA_HOME falls through to HOME.
  if (auto v = env_utf8("XDG_DATA_HOME"); v && fs::path(*v).is_absolute()) {
    data_home = *v;
  } else if (auto home = env_utf8("HOME"); home && !home->empty()) {
    data_home = fs::path(*home) / ".local" / "share";
  } else {
    return std::unexpected(std::string("kullanıcı klasörü bulunamadı"));
  }
  const fs::path apps = data_home / "applications";
  std::error_code ec;
  fs::create_directories(apps, ec);
  if (ec) return std::unexpected(ec.message());
  const std::string mime = fmt::format("x-scheme-handler/{}", scheme);
  const std::string entry = fmt::format(
      "[Desktop Entry]\nType=Application\nName={}\nExec={} %u\nTerminal=false\nNoDisplay=true\nMimeType={};\n",
      app_name, exec_argument(executable.string()), mime);
  const fs::path file = apps / fmt::format("{}.desktop", desktop_id);
  // A missing file reads as empty text, which differs from the entry and so leads to writing it.
  std::string current;
  {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    current = s.str();
  }
  // An unchanged entry is not rewritten, but the default handler is still set again below.
  if (current != entry) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << entry;
    if (!out) return std::unexpected(fmt::format("{} yazılamadı", file.string()));
  }
  GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(file.c_str());
  if (!info) return std::unexpected(fmt::format("{} okunamadı", file.string()));
  GError* err = nullptr;
  const gboolean ok = g_app_info_set_as_default_for_type(G_APP_INFO(info), mime.c_str(), &err);
  g_object_unref(info);
  if (!ok) {
    // The message is copied before the GError that owns it is freed.
    std::string text = err ? err->message : "bilinmeyen hata";
    if (err) g_error_free(err);
    return std::unexpected(text);
  }
  return {};
}

}  // namespace pelvaro::platform
