#pragma once
// The local HTTP API on 127.0.0.1: start-up (port, token, router) and the
// serving thread.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "db/db_state.hpp"
#include "http_api/queries/api_pool.hpp"

namespace pelvaro::http_api {

class HttpServer;

struct LocalApiOptions {
  // Port to listen on; none reads PELVARO_HTTP_PORT (default 4040).
  std::optional<std::uint16_t> port;
  // The data folder that holds the token file; none keeps no file.
  std::optional<std::filesystem::path> token_dir;
  // The API's own connections and time limits.
  ApiReadOptions reads;
  // The database file the API opens its own connections on; none (or a
  // database in memory) leases from the program's pool instead.
  std::optional<std::string> database_path;
};

class LocalHttpApi {
 public:
  ~LocalHttpApi();
  LocalHttpApi(const LocalHttpApi&) = delete;
  LocalHttpApi& operator=(const LocalHttpApi&) = delete;

  // The port the listener is bound to (the chosen one when 0 was asked).
  int bound_port() const { return bound_port_; }
  // "127.0.0.1:{port}" with the bound port.
  std::string address() const;
  // Stops serving and joins the serving and token-storing threads.
  void stop();
  // How many of the API's connections requests hold now.
  [[nodiscard]] std::size_t busy_connections() const { return reads_ ? reads_->leased() : 0; }

 private:
  friend std::unique_ptr<LocalHttpApi> start_local_http_api(const db::DbState&, LocalApiOptions);
  LocalHttpApi() = default;
  std::shared_ptr<ApiReads> reads_;
  std::unique_ptr<HttpServer> server_;
  std::thread serve_thread_;
  std::thread persist_thread_;
  int bound_port_ = 0;
};

// Settles the port and the token, binds 127.0.0.1:{port} and serves on a
// thread of its own. Never fails: a port that cannot be bound is logged and
// gives no server (nullptr); the program runs on without its API.
std::unique_ptr<LocalHttpApi> start_local_http_api(const db::DbState& db, LocalApiOptions options = {});

}  // namespace pelvaro::http_api
