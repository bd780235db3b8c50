/*
 * Puts together the program's fixed settings and the policy text sent with its pages. app_config
 * fills one record with the identity and the two window layouts, window_layout picks a layout out
 * of such a record by label, and build_app_context joins the record with the asset provider and
 * the access rules for start-up. content_security_policy stands apart from that record: it turns
 * the directive table into one header line for each HTML answer. Nothing is shared between calls,
 * so each one builds its result anew.
 */
#include "shell/app_config.hpp"

#include <fmt/format.h>

#include <utility>

namespace pelvaro::shell {
namespace {

struct Directive {
  std::string_view name;
  std::vector<std::string_view> sources;
};

// The hosts of the web-font service and of the cloud services the pages
// reach for sign-in, backup and import, and the maker's own sites.
std::vector<Directive> policy_directives() {
  // The order here is the order in the header. Only the name script-src has a meaning to the code
  // below, which adds the hashes to that directive.
  return {
      {"default-src", {"'self'"}},
      {"script-src", {"'self'"}},
      {"style-src", {"'self'", "'unsafe-inline'", "https://fonts.googleapis.com"}},
      {"font-src", {"'self'", "data:", "https://fonts.gstatic.com"}},
      {"img-src",
       {"'self'", "asset:", "http://asset.localhost", "https://asset.localhost", "data:", "blob:", "https:"}},
      {"connect-src",
       {"'self'", "ipc:", "http://ipc.localhost", "https://ipc.localhost", "http://127.0.0.1:4040",
        "https://*.googleapis.com", "https://*.firebaseio.com", "wss://*.firebaseio.com",
        "https://*.cloudfunctions.net", "https://pelvaro.com", "https://*.pelvaro.com", "https://*.vercel.app"}},
  };
}

SemVer parse_version(std::string_view v) {
  SemVer out;
  // Each dot moves to the next number and each digit shifts the current one by ten: "1.0.4" gives
  // 1, 0 and 4, and "12" would be 1 * 10 + 2. Parts after the third are skipped. The text must
  // hold only digits and dots.
  std::uint32_t* parts[] = {&out.major, &out.minor, &out.patch};
  std::size_t i = 0;
  for (char c : v) {
    if (c == '.') {
      ++i;
    } else if (i < 3) {
      *parts[i] = *parts[i] * 10 + static_cast<std::uint32_t>(c - '0');
    }
  }
  return out;
}

}  // namespace

std::string content_security_policy(const std::vector<std::string>& script_hashes) {
  std::string out;
  for (const auto& d : policy_directives()) {
    if (!out.empty()) out += "; ";
    out += d.name;
    for (auto s : d.sources) {
      out += ' ';
      out += s;
    }
    if (d.name == "script-src") {
      // script-src has no 'unsafe-inline', so an inline script runs only when its hash is in this
      // list.
      for (const auto& h : script_hashes) out += ' ' + h;
    }
  }
  return out + ";";
}

AppConfig app_config() {
  AppConfig c;
  c.product_name = kProductName;
  c.version = kVersion;
  c.semver = parse_version(kVersion);
  c.identifier = kIdentifier;
  WindowLayout main;
  main.label = kMainLabel;
  main.url = "index.html";
  main.title = "Pelvaro ERP & Ön Muhasebe";
  main.width = 1280;
  main.height = 800;
  main.min_width = 800;
  main.min_height = 600;
  main.center = true;
  main.visible = true;
  main.fullscreen = true;
  main.closable = true;
  WindowLayout customer;
  customer.label = kCustomerLabel;
  customer.url = "index.html";
  customer.title = "Pelvaro - Müşteri Ekranı";
  customer.width = 1024;
  customer.height = 768;
  // Created hidden at start-up; show_customer_window places it and then shows it.
  customer.visible = false;
  customer.fullscreen = true;
  customer.closable = false;
  // The main window must stay first: window_layout falls back to the front entry, and start-up
  // creates the windows in this order.
  c.windows = {std::move(main), std::move(customer)};
  c.link_schemes = {std::string(kLinkScheme)};
  return c;
}

// Answers a reference into `config`, which must outlive it. An unknown label gets the first
// layout, so the list must not be empty.
const WindowLayout& window_layout(const AppConfig& config, std::string_view label) {
  for (const auto& w : config.windows) {
    if (w.label == label) return w;
  }
  return config.windows.front();
}

AppContext build_app_context(AssetDescriptor table) {
  AppContext ctx;
  ctx.config = app_config();
  // Held by pointer, so the provider keeps its address when the context is moved; the web
  // context's scheme handler keeps that address.
  ctx.assets = std::make_unique<AssetProvider>(table);
  ctx.acl = ShellAcl::resolved();
  return ctx;
}

}  // namespace pelvaro::shell
