#include "http_api/local_http_api.hpp"

#include <httplib.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include <fmt/format.h>

#include "http_api/local_api_config.hpp"
#include "http_api/router.hpp"
#include "platform/log.hpp"
#include "platform/thread_name.hpp"

namespace pelvaro::http_api {

namespace {
constexpr std::size_t kMaxBodyBytes = 2 * 1024 * 1024;
}

LocalHttpApi::~LocalHttpApi() { stop(); }

void LocalHttpApi::stop() {
  if (serve_thread_.joinable()) {
    // httplib's stop only takes effect once listening has begun, so it is
    // repeated until the serving loop has returned.
    while (!serving_done_->load()) {
      server_->stop();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    serve_thread_.join();
  }
  if (persist_thread_.joinable()) persist_thread_.join();
}

std::unique_ptr<LocalHttpApi> start_local_http_api(const db::DbState& db, LocalApiOptions options) {
  auto log = platform::logger("pelvaro_pos::http_api");
  const std::uint16_t port = options.port ? *options.port : http_port_from_environment();
  SettledToken settled = settle_local_api_token(db);

  std::unique_ptr<LocalHttpApi> api(new LocalHttpApi());
  if (settled.generated) {
    // Stored for the next start; the outcome is not waited for and a failure
    // only means another token is generated next time.
    api->persist_thread_ = std::thread([db, token = settled.token] {
      auto stored = db.write([token](db::Connection& c) { return store_local_api_token_job(c, token); });
      (void)stored;
    });
  }

  auto state = std::make_shared<LocalApiState>(LocalApiState{std::move(settled.token), db});
  auto routes = std::make_shared<std::vector<Route>>(local_api_routes());
  api->server_ = std::make_unique<httplib::Server>();
  auto& server = *api->server_;
  server.set_payload_max_length(kMaxBodyBytes);
  // SO_REUSEADDR only: httplib's default also sets SO_REUSEPORT, which would
  // let a second instance share the port silently instead of failing to bind.
  server.set_socket_options([](socket_t sock) {
    int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&yes), sizeof(yes));
  });
  httplib::Server::Handler handler = [state, routes](const httplib::Request& req, httplib::Response& res) {
    handle_local_api_request(*state, *routes, req, res);
  };
  const char* any = R"([\s\S]*)";
  server.Get(any, handler);
  server.Post(any, handler);
  server.Put(any, handler);
  server.Patch(any, handler);
  server.Delete(any, handler);
  server.Options(any, handler);

  const std::string address = fmt::format("127.0.0.1:{}", port);
  errno = 0;
  int bound = 0;
  if (port == 0) {
    bound = server.bind_to_any_port("127.0.0.1");
  } else {
    bound = server.bind_to_port("127.0.0.1", port) ? port : -1;
  }
  if (bound <= 0) {
    const int err = errno;
    log->warn("⚠️ Pelvaro HTTP API portu ({}) bağlanamadı: {}. (Uygulamanın başka bir örneği açık olabilir)", port,
              err != 0 ? std::strerror(err) : "bind failed");
    api->server_.reset();
    return nullptr;
  }
  api->bound_port_ = bound;
  log->info("🚀 Pelvaro Yerel Envanter & Cari HTTP API başlatıldı: http://{}", address);
  api->serve_thread_ = std::thread([&server, log, done = api->serving_done_] {
    platform::set_thread_name("pelvaro-http-api");
    if (!server.listen_after_bind()) log->error("Pelvaro HTTP API sunucusu çalışma hatası: {}", "listen failed");
    done->store(true);
  });
  return api;
}

}  // namespace pelvaro::http_api
