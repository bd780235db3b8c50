#pragma once
// A small HTTP/1.1 server on one loopback address. Requests are parsed by
// Boost.Beast's parser, so the handler sees every header as it was sent (empty
// values and repeats included). One thread serves each connection, at most
// kMaxConnections at a time; the body is read only when the handler asks for
// it, so a request can be refused on its header alone.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <expected>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace pelvaro::http_api {

// Header name and value pairs in the order they came.
using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// The first header named `name` (ASCII case ignored), or nullptr.
const std::string* find_header(const HttpHeaders& headers, std::string_view name);

// Why a body could not be read.
struct BodyError {
  bool too_large = false;  // over the body limit
  std::string reason;
};

class HttpConnection;

struct HttpRequest {
  std::string method;  // as sent, e.g. "GET"
  std::string target;  // the raw request target: path and query string
  HttpHeaders headers;

  // Reads the whole body (once; later calls give the same text). A request
  // without a length and without chunked coding has an empty body.
  [[nodiscard]] std::expected<std::string, BodyError> body() const;

  HttpConnection* connection = nullptr;  // set by the server
  mutable std::optional<std::expected<std::string, BodyError>> body_;
};

struct HttpResponse {
  int status = 200;
  HttpHeaders headers;  // Content-Length and Connection are added on writing
  std::string body;
};

using HttpHandler = std::function<HttpResponse(const HttpRequest&)>;

struct HttpServerOptions {
  std::size_t max_body_bytes = 2 * 1024 * 1024;
  std::size_t max_header_bytes = 16 * 1024;
  int idle_timeout_ms = 5'000;      // between requests on one connection
  int read_timeout_ms = 30'000;     // for one request's header and body
  std::size_t max_connections = 128;
};

class HttpServer {
 public:
  // Binds host:port (port 0 picks a free one); the error is the system's text.
  [[nodiscard]] static std::expected<std::unique_ptr<HttpServer>, std::string> bind(const std::string& host, std::uint16_t port,
                                                                      HttpHandler handler,
                                                                      HttpServerOptions options = {});
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  int port() const { return port_; }
  // Accepts and serves until stop(); returns false when accepting failed.
  bool serve();
  // Ends serve(), closes every open connection and joins their threads.
  void stop();

 private:
  HttpServer() = default;
  void serve_connection(int fd);
  void reap_finished();

  int listen_fd_ = -1;
  int wake_fd_ = -1;  // eventfd: written by stop()
  int port_ = 0;
  HttpHandler handler_;
  HttpServerOptions options_;
  std::atomic<bool> stopping_{false};

  struct Worker {
    std::thread thread;
    int fd = -1;
    bool finished = false;
  };
  std::mutex mu_;
  std::condition_variable slot_free_;
  std::list<Worker> workers_;
};

}  // namespace pelvaro::http_api
