// libFuzzer target for requests to the local HTTP API, end to end: the input
// goes as raw bytes over a loopback socket to the real server (started once
// on a migrated database), whose request parsing, access checks, routing and
// handlers answer it. "@TOKEN@" in an input stands for the API's token, so
// seeds reach the handlers behind the access check.
//
// Calls: db::open_database, http_api::start_local_http_api (port 0, token
// folder of its own), LocalHttpApi::bound_port.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "db/database.hpp"
#include "http_api/local_api_config.hpp"
#include "http_api/local_http_api.hpp"
#include "loopback.hpp"
#include "platform/data_dir.hpp"

namespace fs = std::filesystem;
using namespace pelvaro;

namespace {

struct Api {
  db::OpenedDatabase db;
  std::unique_ptr<http_api::LocalHttpApi> api;
  std::string token;
};

Api& api() {
  static Api* a = [] {
    auto* s = new Api;
    char tmpl[] = "/tmp/pelvaro-http-fuzz-XXXXXX";
    const fs::path dir = ::mkdtemp(tmpl);
    const std::string db_path = (dir / "fuzz.db").string();
    auto opened = db::open_database(db_path);
    if (!opened) {
      std::fprintf(stderr, "http_request_fuzz: %s\n", opened.error().display().c_str());
      std::abort();
    }
    s->db = std::move(*opened);
    http_api::LocalApiOptions options;
    options.port = 0;
    options.token_dir = dir;
    s->api = http_api::start_local_http_api(s->db.state, options);
    if (!s->api) std::abort();
    for (int i = 0; i < 200 && s->token.empty(); ++i) {
      if (auto t = platform::read_small_file(http_api::token_file_path(dir, db_path))) {
        s->token = *t;
        while (!s->token.empty() && (s->token.back() == '\n' || s->token.back() == '\r')) s->token.pop_back();
      }
      if (s->token.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return s;
  }();
  return *a;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Api& a = api();
  std::string request(reinterpret_cast<const char*>(data), size);
  for (auto at = request.find("@TOKEN@"); at != std::string::npos; at = request.find("@TOKEN@", at)) {
    request.replace(at, 7, a.token);
    at += a.token.size();
  }
  (void)fuzz::exchange(static_cast<std::uint16_t>(a.api->bound_port()), request, 2000);
  return 0;
}
