#pragma once
// An HTTPS server on 127.0.0.1 for client tests. At start it makes a test
// certificate authority and a server certificate signed by it (for the host
// names given, "localhost" and 127.0.0.1), answers with the handlers the
// test sets, and logs every request. TrustScope points every outbound
// libcurl client of ours at it through the test-build trust hook.
#include <httplib.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.hpp"

namespace pelvaro::test {

struct LoggedRequest {
  std::string method;
  std::string host;  // the Host header, port included when the client sent one
  std::string path;
  std::string body;
  httplib::Headers headers;
  std::string header(const std::string& name) const;
};

// What a body helper sends.
struct BodyPlan {
  std::uint64_t size = 0;            // bytes sent in all
  char fill = 'x';                   // the byte repeated when `bytes` is empty
  std::string bytes;                 // repeated (cut to size) when not empty
  bool content_length = true;        // false: no Content-Length, the body ends when the connection closes
  bool chunked = false;              // with content_length false: chunked transfer encoding
  std::size_t piece = 64 * 1024;     // bytes written at a time
  std::chrono::milliseconds pause{}; // wait before each piece after the first
};

class HttpsServer {
 public:
  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

  // host_names: extra DNS names the certificate covers (e.g. the allowed update hosts).
  explicit HttpsServer(std::vector<std::string> host_names = {});
  ~HttpsServer();
  HttpsServer(const HttpsServer&) = delete;
  HttpsServer& operator=(const HttpsServer&) = delete;

  // Answers requests of any method for exactly this path (no query);
  // a later call for the same path replaces the handler. Unrouted paths get 404.
  void on(const std::string& path, Handler handler);

  int port() const { return port_; }
  // "https://host:port/path"
  std::string url(const std::string& host, const std::string& path) const;
  // The PEM file of the test certificate authority.
  const std::string& ca_file() const { return ca_file_; }

  std::vector<LoggedRequest> requests() const;
  std::vector<std::string> paths() const;  // of the logged requests, in order
  void clear_log();

 private:
  void serve(const httplib::Request& req, httplib::Response& res);

  TempDir dir_;
  std::string ca_file_;
  std::unique_ptr<httplib::SSLServer> server_;
  int port_ = -1;
  std::thread thread_;
  mutable std::mutex mu_;
  std::map<std::string, Handler> routes_;
  std::vector<LoggedRequest> log_;
};

// Handler helpers.
void redirect(httplib::Response& res, const std::string& location, int status = 302);
void send_body(httplib::Response& res, BodyPlan plan, const std::string& content_type = "application/octet-stream");

// While it lives, every libcurl client of ours trusts the server's test
// authority and connects to the server whatever host and port its address
// names (the host name is still checked against the certificate).
class TrustScope {
 public:
  explicit TrustScope(const HttpsServer& server);
  ~TrustScope();
  TrustScope(const TrustScope&) = delete;
  TrustScope& operator=(const TrustScope&) = delete;
};

}  // namespace pelvaro::test
