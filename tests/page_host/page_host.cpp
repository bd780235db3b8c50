// pelvaro-page-host: a test-only stand-in for the desktop program's bridge.
// Serves the built pages from a folder and forwards each {cmd, args} that a
// page posts to the real dispatcher, answering {ok} or {err} as the desktop
// program does. Listens on 127.0.0.1 only, on a port the system picks, and
// takes calls only with the random token it prints at start:
//
//   pelvaro-page-host --dist DIR --db FILE [--cups-queue NAME=PORT]...
//   → prints "PORT TOKEN" and serves until standard input closes.
//
// Each --cups-queue adds a raw queue NAME to a private CUPS scheduler whose
// device is a socket on 127.0.0.1:PORT, so a page's receipt printed to NAME
// through the system's printing lands with the test's listener.
//
// Never part of a release; the page tests start it.
#include <httplib.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "core/core.hpp"
#include "core/headless_app.hpp"
#include "hardware/printer_cups_server.hpp"
#include "http_api/access_checks.hpp"
#include "json/json.hpp"
#include "platform/random_id.hpp"

namespace fs = std::filesystem;
using namespace pelvaro;

namespace {

struct Options {
  fs::path dist;
  std::string db;
  std::map<std::string, std::uint16_t> cups_queues;
};

std::optional<Options> parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string a = argv[i];
    if (a == "--dist") o.dist = argv[i + 1];
    else if (a == "--db") o.db = argv[i + 1];
    else if (a == "--cups-queue") {
      const std::string q = argv[i + 1];
      const auto eq = q.find('=');
      if (eq == std::string::npos || eq == 0) return std::nullopt;
      const int port = std::atoi(q.c_str() + eq + 1);
      if (port <= 0 || port > 65535) return std::nullopt;
      o.cups_queues[q.substr(0, eq)] = static_cast<std::uint16_t>(port);
    } else return std::nullopt;
  }
  if (o.dist.empty() || o.db.empty()) return std::nullopt;
  return o;
}

std::string random_token() {
  std::string t = platform::uuid_v4() + platform::uuid_v4();
  std::erase(t, '-');
  return t;
}

const char* content_type(const fs::path& p) {
  const auto ext = p.extension().string();
  if (ext == ".html") return "text/html; charset=utf-8";
  if (ext == ".js") return "text/javascript; charset=utf-8";
  if (ext == ".css") return "text/css; charset=utf-8";
  if (ext == ".json") return "application/json";
  if (ext == ".png") return "image/png";
  if (ext == ".svg") return "image/svg+xml";
  if (ext == ".webp") return "image/webp";
  if (ext == ".ico") return "image/x-icon";
  return "application/octet-stream";
}

std::optional<std::string> read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return std::move(s).str();
}

// A file of the folder for a request path; anything else is the entry document.
fs::path resolve_asset(const fs::path& root, const std::string& path) {
  const fs::path index = root / "index.html";
  if (path.empty() || path == "/" || path.find("..") != std::string::npos || path.find('\0') != std::string::npos) {
    return index;
  }
  fs::path candidate = root / fs::path(path.substr(1)).lexically_normal();
  std::error_code ec;
  if (fs::is_regular_file(candidate, ec)) return candidate;
  return index;
}

std::string error_answer(std::string_view text) {
  json::Writer w;
  w.begin_object();
  w.member("err", std::string(text));
  w.end_object();
  return std::move(w).take();
}

// {cmd, args} → {ok: result} | {err: text}
std::string bridge_call(core::Core& core, platform::AppHandle& app, const std::string& body) {
  auto doc = json::parse_call_document(body);
  if (!doc || !doc->is_object()) return error_answer("invalid bridge message");
  const json::Value* cmd = doc->find("cmd");
  if (cmd == nullptr || !cmd->is_string()) return error_answer("invalid bridge message");
  const json::Value* args = doc->find("args");
  std::string args_text = args != nullptr && !args->is_null() ? json::to_json_text(*args) : "{}";
  core::Outcome outcome = core.call(cmd->as_string(), std::move(args_text), &app);
  if (!outcome) return error_answer(outcome.error());
  return "{\"ok\":" + *outcome + "}";
}

}  // namespace

int main(int argc, char** argv) {
  auto options = parse(argc, argv);
  if (!options) {
    std::fputs("kullanım: pelvaro-page-host --dist KLASÖR --db DOSYA [--cups-queue AD=PORT]...\n", stderr);
    return 2;
  }
  std::unique_ptr<test::PrivateCupsServer> cups;
  if (!options->cups_queues.empty()) {
    cups = std::make_unique<test::PrivateCupsServer>(options->cups_queues);
    if (!cups->failure().empty()) {
      std::fprintf(stderr, "CUPS zamanlayıcısı başlatılamadı: %s\n", cups->failure().c_str());
      return 3;
    }
  }
  core::StartOptions start;
  start.db_path = options->db;
  start.background_services = false;
  auto started = core::Core::start(start);
  if (!started) {
    std::fprintf(stderr, "Pelvaro SQLite veritabanı motoru başlatılamadı: %s\n", started.error().debug().c_str());
    return 101;
  }
  core::Core& core = **started;
  core::HeadlessApp app;
  const std::string token = random_token();
  const fs::path root = options->dist;

  httplib::Server server;
  // Each answer is sent as soon as it is written: with Nagle's rule a kept-
  // alive connection's next answer waits for the client's delayed
  // acknowledgement (about 40 ms), a wait the desktop program's bridge never
  // has.
  server.set_tcp_nodelay(true);
  // Answers go uncompressed: on the loopback, compressing a large list costs
  // seconds that no user of the desktop program ever waits (its pages are
  // served from memory, not over HTTP). The request is the server's own
  // object, handed to this handler as const only by the library's signature.
  server.set_pre_routing_handler([](const httplib::Request& req, httplib::Response&) {
    const_cast<httplib::Request&>(req).headers.erase("Accept-Encoding");
    return httplib::Server::HandlerResponse::Unhandled;
  });
  server.Post("/__bridge", [&](const httplib::Request& req, httplib::Response& res) {
    if (!http_api::tokens_match(req.get_header_value("x-pelvaro-token"), token)) {
      res.status = 401;
      return;
    }
    res.set_content(bridge_call(core, app, req.body), "application/json");
  });
  server.Get(".*", [&](const httplib::Request& req, httplib::Response& res) {
    const fs::path file = resolve_asset(root, req.path);
    auto bytes = read_file(file);
    if (!bytes) {
      res.status = 404;
      return;
    }
    res.set_header("Cache-Control", "no-store");
    res.set_content(std::move(*bytes), content_type(file));
  });

  const int port = server.bind_to_any_port("127.0.0.1");
  if (port <= 0) {
    std::fputs("127.0.0.1 üzerinde port açılamadı\n", stderr);
    return 1;
  }
  std::thread serving([&] { server.listen_after_bind(); });
  std::printf("%d %s\n", port, token.c_str());
  std::fflush(stdout);

  // The test that started us ends us by closing our standard input.
  std::string line;
  while (std::getline(std::cin, line)) {
  }
  server.stop();
  serving.join();
  core.shutdown();
  return 0;
}
