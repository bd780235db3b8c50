#include "http_api/local_http_api.hpp"

#include <fmt/format.h>

#include "http_api/http_server.hpp"
#include "http_api/local_api_config.hpp"
#include "http_api/router.hpp"
#include "platform/log.hpp"
#include "platform/digest.hpp"
#include "platform/thread_name.hpp"

namespace pelvaro::http_api {

namespace {
// The nice levels a background service usually runs below the foreground.
constexpr int kApiLowerPriorityBy = 10;
}  // namespace

LocalHttpApi::~LocalHttpApi() { stop(); }

std::string LocalHttpApi::address() const { return fmt::format("127.0.0.1:{}", bound_port_); }

void LocalHttpApi::stop() {
  // Running statements end first, so no request holds the server's stop.
  if (reads_) reads_->stop();
  if (server_) server_->stop();
  if (serve_thread_.joinable()) serve_thread_.join();
  if (persist_thread_.joinable()) persist_thread_.join();
}

std::unique_ptr<LocalHttpApi> start_local_http_api(const db::DbState& db, LocalApiOptions options) {
  auto log = platform::logger("pelvaro_pos::http_api");
  const std::uint16_t port = options.port ? *options.port : http_port_from_environment();
  auto reads = std::make_shared<ApiReads>(db, options.database_path.value_or(":memory:"), options.reads);
  SettledToken settled = settle_local_api_token(*reads, options.token_dir, options.database_path.value_or(""));

  std::unique_ptr<LocalHttpApi> api(new LocalHttpApi());
  api->reads_ = reads;
  if (settled.digest_to_store) {
    // Stored for the next start; the outcome is not waited for and a failure
    // only means another token is made next time.
    api->persist_thread_ = std::thread([db, digest = std::move(*settled.digest_to_store)] {
      auto stored = db.write([digest](db::Connection& c) { return store_local_api_token_job(c, digest); });
      (void)stored;
    });
  }

  auto state = std::make_shared<LocalApiState>(LocalApiState{platform::sha256(settled.token), reads});
  settled.token.assign(settled.token.size(), '\0');
  auto routes = std::make_shared<std::vector<Route>>(local_api_routes());
  HttpHandler handler = [state, routes](const HttpRequest& req) {
    return handle_local_api_request(*state, *routes, req);
  };

  // The API's threads yield to the till's work: on a busy machine a heavy
  // client slows the API, not the sales.
  HttpServerOptions serving;
  serving.lower_priority_by = kApiLowerPriorityBy;
  serving.admit = [state, routes](const HttpRequest& header) {
    return admit_local_api_request(*state, *routes, header);
  };
  auto server = HttpServer::bind("127.0.0.1", port, std::move(handler), serving);
  if (!server) {
    log->warn("⚠️ Pelvaro HTTP API portu ({}) bağlanamadı: {}. (Uygulamanın başka bir örneği açık olabilir)", port,
              server.error());
    return nullptr;
  }
  api->server_ = std::move(*server);
  api->bound_port_ = api->server_->port();
  // [::1] on the same port too, so that a client that reaches "localhost"
  // there finds this server and no other program.
  std::string v6_reason;
  std::string v6_line;
  switch (api->server_->add_ipv6_loopback(&v6_reason)) {
    case HttpServer::SecondAddress::Listening:
      v6_line = fmt::format(" ve http://[::1]:{}", api->bound_port_);
      break;
    case HttpServer::SecondAddress::HeldOnly:
      v6_line = fmt::format(" ([::1]:{} dinlenemedi ({}); başka bir program almasın diye tutuluyor)",
                            api->bound_port_, v6_reason);
      break;
    case HttpServer::SecondAddress::Unavailable:
      v6_line = fmt::format(" ([::1]:{} kullanılamıyor: {})", api->bound_port_, v6_reason);
      break;
  }
  log->info("🚀 Pelvaro Yerel Envanter & Cari HTTP API başlatıldı: http://127.0.0.1:{}{}", api->bound_port_, v6_line);
  api->serve_thread_ = std::thread([raw = api->server_.get(), log] {
    platform::set_thread_name("pelvaro-http-api");
    if (!raw->serve()) log->error("Pelvaro HTTP API sunucusu çalışma hatası: {}", "accept failed");
  });
  return api;
}

}  // namespace pelvaro::http_api
