#pragma once
// A small HTTP/1.1 server on the loopback addresses. Connections are served
// by one event thread without a thread each; a request's header must come
// within a few seconds of the connection (or of the previous answer), so
// clients that trickle bytes hold nothing but a socket. Connections are
// capped in number, and more tightly those that have not yet sent a whole
// header: a new one over that cap closes the oldest that has sent nothing
// whole. When every slot is taken, a new one closes the connection idle
// longest between requests (a kept-alive one is idle from the end of each
// answer), first among those whose last request needed no token. A chunk
// line or the trailers past the header limit get 431; the connection closes.
// Each request is judged as soon as its header is read (HttpAdmit): refused
// at once without its body being read, answered on the event thread when it
// is cheap, or queued for a few worker threads of their own. Requests are read by RequestReader, which is strict
// where RFC 9112 asks a server to be: a transfer coding other than chunked, a
// Transfer-Encoding beside a Content-Length, two Host or Content-Length
// headers and folded header lines get 400; an over-long request line or
// header block 431; every refusal is answered before the connection closes.
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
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

struct HttpRequest {
  std::string method;  // as sent, e.g. "GET"
  std::string target;  // the raw request target: path and query string
  HttpHeaders headers;
  // When its header had been read: the start of the request's time limits.
  std::chrono::steady_clock::time_point arrived{};

  // The whole body, read before the handler runs. A request without a length
  // and without chunked coding has an empty body; one over the body limit is
  // the too_large error (its bytes were not read).
  [[nodiscard]] std::expected<std::string, BodyError> body() const;

  mutable std::optional<std::expected<std::string, BodyError>> body_;
};

struct HttpResponse {
  int status = 200;
  HttpHeaders headers;  // Content-Length and Connection are added on writing
  std::string body;
};

using HttpHandler = std::function<HttpResponse(const HttpRequest&)>;

// What becomes of a request once its header is read.
struct HttpAdmission {
  enum class Lane {
    Queued,   // the handler runs on a worker once the body is read
    Inline,   // cheap (reads no database): the handler runs at once on the event thread
    Refused,  // `refusal` is answered at once; the body is not read and the connection closes
  };
  Lane lane = Lane::Queued;
  HttpResponse refusal;
  // Asked for without the token (a health check, a preflight): when every
  // slot is taken, a connection whose last request was one of these is the
  // first to make room.
  bool token_free = false;
};
// Sees the request with its header only (the body is not read yet).
using HttpAdmit = std::function<HttpAdmission(const HttpRequest& header)>;

struct HttpServerOptions {
  std::size_t max_body_bytes = 2 * 1024 * 1024;
  std::size_t max_header_bytes = 16 * 1024;
  int header_timeout_ms = 5'000;  // for a request's header, from the connection or the previous answer
  int read_timeout_ms = 30'000;   // for a request's body, and for writing an answer
  std::size_t max_connections = 64;
  // Of those, connections that have not yet sent a whole request header
  // though open this long. A client that opens several connections at once
  // sends on each a moment after the last one is taken; a connection not
  // yet that old counts only towards max_connections.
  std::size_t max_unready_connections = 8;
  int unready_after_ms = 250;
  std::size_t worker_threads = 6;
  // None queues every request.
  HttpAdmit admit;
  // Nice levels the server's threads (the event thread, which is the one
  // that calls serve(), and the workers) run below the program's others.
  int lower_priority_by = 0;
};

// Reads one request from bytes as they come. Also the entry point for
// reading untrusted bytes without a socket (see read_http_request).
class RequestReader {
 public:
  explicit RequestReader(const HttpServerOptions& options);
  ~RequestReader();
  RequestReader(const RequestReader&) = delete;
  RequestReader& operator=(const RequestReader&) = delete;

  enum class State { NeedMore, Ready, Refused };
  // Takes what it uses from the front of `in` (the rest may be the next
  // request).
  State feed(std::string& in);

  // feed() returns NeedMore once right after the header, before reading any
  // of the body, so the header can be judged first; feeding again reads on.
  bool header_done() const;
  // The request so far: after the header, its method, target and headers.
  const HttpRequest& header() const { return request_; }
  // The header asked for "100 Continue" and the body is still to come.
  bool wants_continue() const;
  // Ready: the request, with its body or the body's error.
  HttpRequest take();
  // Ready: may the connection serve another request?
  bool keep_alive() const;
  // Refused: the status (400 or 431) and a plain-text reason.
  int refusal_status() const { return refusal_status_; }
  const std::string& refusal_text() const { return refusal_text_; }

 private:
  struct Parser;
  // Answered with the status and its reason phrase as the body.
  State refuse(int status);
  State check_header();
  State finish_body(std::optional<BodyError> error);

  const HttpServerOptions& options_;
  std::unique_ptr<Parser> parser_;
  HttpRequest request_;
  bool header_done_ = false;
  bool body_pending_ = false;
  std::size_t lf_checked_ = 0;  // header bytes already looked at for a bare LF
  bool broken_ = false;  // the rest of the stream cannot be read as requests
  int refusal_status_ = 0;
  std::string refusal_text_;
};

// What read_http_request makes of a whole byte string.
struct ReadOutcome {
  RequestReader::State state = RequestReader::State::NeedMore;
  int refusal_status = 0;
  std::optional<HttpRequest> request;
  std::size_t consumed = 0;
};
// Reads the first request of `bytes` with the server's default limits.
ReadOutcome read_http_request(std::string_view bytes);

// The answer as it goes on the wire.
std::string serialize_response(const HttpResponse& res, bool head_only, bool keep_alive);
// Its status line and headers only (the body follows them unchanged).
std::string serialize_response_head(const HttpResponse& res, bool keep_alive);

class HttpServer {
 public:
  // Binds host:port (port 0 picks a free one); the error is the system's text.
  [[nodiscard]] static std::expected<std::unique_ptr<HttpServer>, std::string> bind(const std::string& host,
                                                                                   std::uint16_t port,
                                                                                   HttpHandler handler,
                                                                                   HttpServerOptions options = {});
  // Also listens on [::1] on the same port. Where that cannot listen, the
  // address is kept bound where it can be, so no other program takes it.
  // Returns what became of it, for the start line.
  enum class SecondAddress { Listening, HeldOnly, Unavailable };
  SecondAddress add_ipv6_loopback(std::string* reason);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  int port() const { return port_; }
  // Accepts and serves until stop(); returns false when accepting failed.
  bool serve();
  // Ends serve(): stops accepting, closes every connection, drops queued
  // requests and lets running handlers finish.
  void stop();

  struct Impl;

 private:
  HttpServer() = default;
  std::unique_ptr<Impl> impl_;
  int port_ = 0;
};

}  // namespace pelvaro::http_api
