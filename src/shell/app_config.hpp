#pragma once
// The fixed description of the desktop program: identity, the two windows,
// the content security policy and the link scheme. Built once at start-up
// (build_app_context) and never changed afterwards.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/asset_provider.hpp"
#include "shell/shell_acl.hpp"

namespace pelvaro::shell {

inline constexpr std::string_view kProductName = "Pelvaro POS";
inline constexpr std::string_view kVersion = "1.0.4";
inline constexpr std::string_view kIdentifier = "com.pelvaro.pos";
inline constexpr std::string_view kPackageName = "pelvaro-pos";
inline constexpr std::string_view kPackageDescription = "Pelvaro POS/ERP - Offline-First Retail Desktop";
inline constexpr std::string_view kPackageAuthors = "Pelvaro Yazılım Ekibi";
inline constexpr std::string_view kLinkScheme = "pelvaro";
inline constexpr std::string_view kDevServerUrl = "http://localhost:5173/";

inline constexpr std::string_view kMainLabel = "main";
inline constexpr std::string_view kCustomerLabel = "customer";

struct WindowLayout {
  std::string label;
  std::string url;
  std::string title;
  int width = 0;
  int height = 0;
  std::optional<int> min_width;
  std::optional<int> min_height;
  bool center = false;
  bool visible = true;
  bool fullscreen = false;
  bool resizable = true;
  bool closable = true;
  bool decorations = true;
};

struct SemVer {
  std::uint32_t major = 0, minor = 0, patch = 0;
};

struct AppConfig {
  std::string product_name;
  std::string version;
  SemVer semver;
  std::string identifier;
  std::vector<WindowLayout> windows;  // main, then customer
  std::vector<std::string> link_schemes;
};

// The policy text: directives joined by "; ", sources by a blank, closed by
// ";". `script_hashes` extend script-src after 'self'.
std::string content_security_policy(const std::vector<std::string>& script_hashes = {});

AppConfig app_config();
const WindowLayout& window_layout(const AppConfig& config, std::string_view label);

// What start-up hands to the shell.
struct AppContext {
  AppConfig config;
  std::unique_ptr<AssetProvider> assets;
  ShellAcl acl;
};

AppContext build_app_context(AssetDescriptor table);

}  // namespace pelvaro::shell
