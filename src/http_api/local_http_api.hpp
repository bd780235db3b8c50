#pragma once
// The local HTTP API on 127.0.0.1: start-up (port, token, router) and the
// serving thread.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "db/db_state.hpp"

namespace httplib {
class Server;
}

namespace pelvaro::http_api {

struct LocalApiOptions {
  // Port to listen on; none reads PELVARO_HTTP_PORT (default 4040).
  std::optional<std::uint16_t> port;
};

class LocalHttpApi {
 public:
  ~LocalHttpApi();
  LocalHttpApi(const LocalHttpApi&) = delete;
  LocalHttpApi& operator=(const LocalHttpApi&) = delete;

  // The port the listener is bound to (the chosen one when 0 was asked).
  int bound_port() const { return bound_port_; }
  // Stops serving and joins the serving and token-storing threads.
  void stop();

 private:
  friend std::unique_ptr<LocalHttpApi> start_local_http_api(const db::DbState&, LocalApiOptions);
  LocalHttpApi() = default;
  std::unique_ptr<httplib::Server> server_;
  std::thread serve_thread_;
  std::shared_ptr<std::atomic<bool>> serving_done_ = std::make_shared<std::atomic<bool>>(false);
  std::thread persist_thread_;
  int bound_port_ = 0;
};

// Settles the port and the token, binds 127.0.0.1:{port} and serves on a
// thread of its own. Never fails: a port that cannot be bound is logged and
// gives no server (nullptr); the program runs on without its API.
std::unique_ptr<LocalHttpApi> start_local_http_api(const db::DbState& db, LocalApiOptions options = {});

}  // namespace pelvaro::http_api
