#include "http_api/http_server.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/status.hpp>
#include <boost/beast/http/string_body.hpp>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <limits>

#include <fmt/format.h>

#include "platform/text.hpp"
#include "platform/thread_name.hpp"

namespace pelvaro::http_api {

namespace http = boost::beast::http;
using Clock = std::chrono::steady_clock;

namespace {

int remaining_ms(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(left);
}

std::string reason_phrase(int status) {
  const auto text = http::obsolete_reason(static_cast<http::status>(status));
  return text.empty() ? std::string("Unknown") : std::string(text.data(), text.size());
}

}  // namespace

const std::string* find_header(const HttpHeaders& headers, std::string_view name) {
  for (const auto& [key, value] : headers) {
    if (platform::ascii_iequals(key, name)) return &value;
  }
  return nullptr;
}

// One accepted socket: the bytes read ahead and the parser of the request
// being served.
class HttpConnection {
 public:
  HttpConnection(int fd, const HttpServerOptions& options) : fd_(fd), options_(options) {}

  enum class Head { Ok, Closed, Bad, TooLarge };

  Head read_head(HttpRequest& req) {
    parser_.emplace();
    parser_->eager(false);
    parser_->header_limit(static_cast<std::uint32_t>(options_.max_header_bytes));
    // The body is judged after the header (read_body). Not boost::none: this
    // Beast compares a Content-Length with an empty limit as exceeding it.
    parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
    deadline_ = Clock::now() + std::chrono::milliseconds(options_.read_timeout_ms);
    bool waiting_first_byte = buffer_.empty();
    while (!parser_->is_header_done()) {
      if (!buffer_.empty()) {
        boost::beast::error_code ec;
        const std::size_t used = parser_->put(boost::asio::buffer(buffer_.data(), buffer_.size()), ec);
        buffer_.erase(0, used);
        if (ec == http::error::header_limit) return Head::TooLarge;
        if (ec && ec != http::error::need_more) return Head::Bad;
        if (!ec && used > 0) continue;
      }
      const int timeout = waiting_first_byte ? options_.idle_timeout_ms : remaining_ms(deadline_);
      if (!fill(timeout)) return Head::Closed;
      waiting_first_byte = false;
    }
    const auto& msg = parser_->get();
    req.method.assign(msg.method_string().data(), msg.method_string().size());
    req.target.assign(msg.target().data(), msg.target().size());
    req.headers.clear();
    for (const auto& field : msg) {
      req.headers.emplace_back(std::string(field.name_string().data(), field.name_string().size()),
                               std::string(field.value().data(), field.value().size()));
    }
    return Head::Ok;
  }

  [[nodiscard]] std::expected<std::string, BodyError> read_body() {
    if (!parser_) return std::unexpected(BodyError{false, "no request"});
    if (!parser_->is_done()) {
      if (auto length = parser_->content_length(); length && *length > options_.max_body_bytes) {
        broken_ = true;
        return std::unexpected(BodyError{true, "length limit exceeded"});
      }
      parser_->body_limit(options_.max_body_bytes);
      parser_->eager(true);
      const auto& msg = parser_->get();
      auto expect = msg.find(http::field::expect);
      if (expect != msg.end() && platform::ascii_iequals(std::string_view(expect->value().data(), expect->value().size()),
                                               "100-continue")) {
        send_all("HTTP/1.1 100 Continue\r\n\r\n");
      }
      while (!parser_->is_done()) {
        if (!buffer_.empty()) {
          boost::beast::error_code ec;
          const std::size_t used = parser_->put(boost::asio::buffer(buffer_.data(), buffer_.size()), ec);
          buffer_.erase(0, used);
          if (ec == http::error::body_limit) {
            broken_ = true;
            return std::unexpected(BodyError{true, "length limit exceeded"});
          }
          if (ec && ec != http::error::need_more) {
            broken_ = true;
            return std::unexpected(BodyError{false, ec.message()});
          }
          if (!ec && used > 0) continue;
        }
        if (!fill(remaining_ms(deadline_))) {
          broken_ = true;
          return std::unexpected(BodyError{false, "the connection ended before the whole body came"});
        }
      }
    }
    return parser_->get().body();
  }

  // Keep the connection for another request?
  bool reusable() const { return !broken_ && parser_ && parser_->is_done() && parser_->keep_alive(); }

  bool write(const HttpResponse& res, bool head_only, bool keep_alive) {
    std::string out = fmt::format("HTTP/1.1 {} {}\r\n", res.status, reason_phrase(res.status));
    for (const auto& [key, value] : res.headers) {
      out += key;
      out += ": ";
      out += value;
      out += "\r\n";
    }
    out += fmt::format("Content-Length: {}\r\n", res.body.size());
    if (!keep_alive) out += "Connection: close\r\n";
    out += "\r\n";
    if (!head_only) out += res.body;
    return send_all(out);
  }

 private:
  // Reads more bytes within timeout_ms; false on end of stream, error or time-out.
  bool fill(int timeout_ms) {
    pollfd p{fd_, POLLIN, 0};
    int ready = 0;
    do {
      ready = ::poll(&p, 1, timeout_ms);
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0) return false;
    char chunk[16 * 1024];
    ssize_t n = 0;
    do {
      n = ::recv(fd_, chunk, sizeof chunk, 0);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) return false;
    buffer_.append(chunk, static_cast<std::size_t>(n));
    return true;
  }

  bool send_all(std::string_view data) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(options_.read_timeout_ms);
    while (!data.empty()) {
      ssize_t n = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0) {
        data.remove_prefix(static_cast<std::size_t>(n));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        pollfd p{fd_, POLLOUT, 0};
        if (::poll(&p, 1, remaining_ms(deadline)) <= 0) return false;
        continue;
      }
      return false;
    }
    return true;
  }

  int fd_;
  const HttpServerOptions& options_;
  std::string buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  Clock::time_point deadline_{};
  bool broken_ = false;
};

std::expected<std::string, BodyError> HttpRequest::body() const {
  if (!body_) {
    body_ = connection ? connection->read_body() : std::expected<std::string, BodyError>(std::string());
  }
  return *body_;
}

std::expected<std::unique_ptr<HttpServer>, std::string> HttpServer::bind(const std::string& host, std::uint16_t port,
                                                                         HttpHandler handler,
                                                                         HttpServerOptions options) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  if (::inet_pton(AF_INET, host.c_str(), &addr.sin_addr) != 1) return std::unexpected("invalid address " + host);
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::unexpected(std::string(std::strerror(errno)));
  // SO_REUSEADDR only (no SO_REUSEPORT): a second instance must fail to bind.
  int yes = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, SOMAXCONN) != 0) {
    const std::string text = std::strerror(errno);
    ::close(fd);
    return std::unexpected(text);
  }
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  std::unique_ptr<HttpServer> server(new HttpServer());
  server->listen_fd_ = fd;
  server->wake_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  server->port_ = ntohs(addr.sin_port);
  server->handler_ = std::move(handler);
  server->options_ = options;
  return server;
}

HttpServer::~HttpServer() {
  stop();
  if (listen_fd_ >= 0) ::close(listen_fd_);
  if (wake_fd_ >= 0) ::close(wake_fd_);
}

void HttpServer::stop() {
  stopping_.store(true);
  if (wake_fd_ >= 0) {
    const std::uint64_t one = 1;
    (void)!::write(wake_fd_, &one, sizeof one);
  }
  slot_free_.notify_all();
}

void HttpServer::reap_finished() {
  for (auto it = workers_.begin(); it != workers_.end();) {
    if (it->finished) {
      it->thread.join();
      it = workers_.erase(it);
    } else {
      ++it;
    }
  }
}

bool HttpServer::serve() {
  bool ok = true;
  while (!stopping_.load()) {
    pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
    const int ready = ::poll(fds, 2, -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    if (stopping_.load()) break;
    if ((fds[0].revents & POLLIN) == 0) continue;
    const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;  // the peer went away before we took it, or a transient limit
    int yes = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    std::unique_lock lock(mu_);
    reap_finished();
    slot_free_.wait(lock, [&] {
      if (stopping_.load()) return true;
      reap_finished();
      return workers_.size() < options_.max_connections;
    });
    if (stopping_.load()) {
      ::close(fd);
      break;
    }
    Worker& w = workers_.emplace_back();
    w.fd = fd;
    w.thread = std::thread([this, &w, fd] {
      platform::set_thread_name("pelvaro-http-conn");
      serve_connection(fd);
      std::lock_guard done(mu_);
      ::close(fd);
      w.fd = -1;
      w.finished = true;
      slot_free_.notify_all();
    });
  }
  std::unique_lock lock(mu_);
  for (auto& w : workers_) {
    if (w.fd >= 0) ::shutdown(w.fd, SHUT_RDWR);
  }
  std::list<Worker> all = std::move(workers_);
  workers_.clear();
  lock.unlock();
  for (auto& w : all) w.thread.join();
  return ok;
}

void HttpServer::serve_connection(int fd) {
  HttpConnection conn(fd, options_);
  while (!stopping_.load()) {
    HttpRequest req;
    req.connection = &conn;
    const auto head = conn.read_head(req);
    if (head == HttpConnection::Head::Closed) return;
    if (head != HttpConnection::Head::Ok) {
      HttpResponse refusal;
      refusal.status = head == HttpConnection::Head::TooLarge ? 431 : 400;
      refusal.headers.emplace_back("Content-Type", "text/plain; charset=utf-8");
      refusal.body = head == HttpConnection::Head::TooLarge ? "Request Header Fields Too Large" : "Bad Request";
      conn.write(refusal, false, false);
      return;
    }
    HttpResponse res;
    try {
      res = handler_(req);
    } catch (...) {
      res = HttpResponse{500, {}, {}};
    }
    const bool keep = conn.reusable() && !stopping_.load();
    if (!conn.write(res, req.method == "HEAD", keep) || !keep) return;
  }
}

}  // namespace pelvaro::http_api
