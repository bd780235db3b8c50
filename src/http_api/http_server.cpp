#include "http_api/http_server.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <limits>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "platform/http_text.hpp"
#include "platform/text.hpp"
#include "platform/thread_name.hpp"
#include "platform/thread_priority.hpp"

namespace pelvaro::http_api {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

const std::string* find_header(const HttpHeaders& headers, std::string_view name) {
  for (const auto& [key, value] : headers) {
    if (platform::ascii_iequals(key, name)) return &value;
  }
  return nullptr;
}

std::expected<std::string, BodyError> HttpRequest::body() const {
  if (!body_) return std::string();
  return *body_;
}

// ---------------------------------------------------------------------------
// Reading a request

struct RequestReader::Parser {
  http::request_parser<http::string_body> p;
};

RequestReader::RequestReader(const HttpServerOptions& options) : options_(options), parser_(new Parser) {
  parser_->p.eager(false);
  parser_->p.header_limit(static_cast<std::uint32_t>(options_.max_header_bytes));
  // The body is judged after the header. Not boost::none: this Beast compares
  // a Content-Length with an empty limit as exceeding it.
  parser_->p.body_limit(std::numeric_limits<std::uint64_t>::max());
}

RequestReader::~RequestReader() = default;

bool RequestReader::header_done() const { return header_done_; }

bool RequestReader::wants_continue() const {
  if (!header_done_ || !body_pending_) return false;
  const std::string* expect = find_header(request_.headers, "Expect");
  return expect && platform::ascii_iequals(platform::trim(*expect), "100-continue");
}

bool RequestReader::keep_alive() const { return !broken_ && parser_->p.is_done() && parser_->p.keep_alive(); }

HttpRequest RequestReader::take() { return std::move(request_); }

RequestReader::State RequestReader::refuse(int status) {
  refusal_status_ = status;
  refusal_text_ = std::string(platform::reason_phrase(status));
  broken_ = true;
  return State::Refused;
}

RequestReader::State RequestReader::check_header() {
  const auto& msg = parser_->p.get();
  request_.arrived = Clock::now();
  request_.method.assign(msg.method_string().data(), msg.method_string().size());
  request_.target.assign(msg.target().data(), msg.target().size());
  int hosts = 0, lengths = 0, codings = 0;
  for (const auto& field : msg) {
    std::string name(field.name_string().data(), field.name_string().size());
    std::string value(field.value().data(), field.value().size());
    if (platform::ascii_iequals(name, "host")) ++hosts;
    if (platform::ascii_iequals(name, "content-length")) ++lengths;
    if (platform::ascii_iequals(name, "transfer-encoding")) {
      ++codings;
      // Only the chunked coding is understood; anything else (identity, a
      // list) leaves the body's end unknown.
      if (!platform::ascii_iequals(platform::trim(value), "chunked")) return refuse(400);
    }
    request_.headers.emplace_back(std::move(name), std::move(value));
  }
  if (hosts > 1 || lengths > 1 || codings > 1 || (codings > 0 && lengths > 0)) return refuse(400);
  header_done_ = true;
  if (parser_->p.is_done()) return finish_body(std::nullopt);
  body_pending_ = true;
  if (auto length = parser_->p.content_length(); length && *length > options_.max_body_bytes) {
    return finish_body(BodyError{true, "length limit exceeded"});
  }
  parser_->p.body_limit(options_.max_body_bytes);
  parser_->p.eager(true);
  return State::NeedMore;
}

RequestReader::State RequestReader::finish_body(std::optional<BodyError> error) {
  body_pending_ = false;
  if (error) {
    broken_ = true;  // the body's bytes were not all read
    request_.body_ = std::unexpected(std::move(*error));
  } else {
    request_.body_ = std::move(parser_->p.get().body());
  }
  return State::Ready;
}

RequestReader::State RequestReader::feed(std::string& in) {
  if (broken_) return refusal_status_ ? State::Refused : State::Ready;
  if (!header_done_) {
    const std::size_t end = in.find("\r\n\r\n");
    // A line ended by a bare LF: refused at once, not waited on for a CRLF
    // that will not come.
    const std::size_t scanned = end == std::string::npos ? in.size() : end + 2;
    for (std::size_t at = in.find('\n', lf_checked_); at < scanned; at = in.find('\n', at + 1)) {
      if (at == 0 || in[at - 1] != '\r') return refuse(400);
    }
    lf_checked_ = scanned;
    if (end == std::string::npos || end + 4 > options_.max_header_bytes) {
      if (in.size() > options_.max_header_bytes) return refuse(431);
      if (end == std::string::npos) return State::NeedMore;
      return refuse(431);
    }
    const std::string_view block(in.data(), end + 2);
    // A folded line (obs-fold) starts with white space.
    if (block.find("\r\n ") != std::string_view::npos || block.find("\r\n\t") != std::string_view::npos) {
      return refuse(400);
    }
    boost::beast::error_code ec;
    const std::size_t used = parser_->p.put(asio::buffer(in.data(), end + 4), ec);
    if (ec == http::error::header_limit) return refuse(431);
    if (ec || !parser_->p.is_header_done()) return refuse(400);
    in.erase(0, used);
    // Back to the caller before any of the body is read.
    return check_header();
  }
  while (!in.empty() && !parser_->p.is_done()) {
    boost::beast::error_code ec;
    const std::size_t used = parser_->p.put(asio::buffer(in.data(), in.size()), ec);
    in.erase(0, used);
    if (ec == http::error::need_more) {
      // What the parser leaves unread is a chunk-size line with its
      // extensions, or the last chunk's trailers: each is held to the
      // header's bound, never buffered on and on.
      if (in.size() > options_.max_header_bytes) return refuse(431);
      break;
    }
    if (ec == http::error::body_limit) return finish_body(BodyError{true, "length limit exceeded"});
    if (ec) return finish_body(BodyError{false, ec.message()});
    if (used == 0) break;
  }
  if (parser_->p.is_done()) return finish_body(std::nullopt);
  return State::NeedMore;
}

ReadOutcome read_http_request(std::string_view bytes) {
  static const HttpServerOptions options;
  RequestReader reader(options);
  std::string in(bytes);
  ReadOutcome out;
  out.state = reader.feed(in);
  if (out.state == RequestReader::State::NeedMore && reader.header_done()) out.state = reader.feed(in);
  out.consumed = bytes.size() - in.size();
  if (out.state == RequestReader::State::Refused) out.refusal_status = reader.refusal_status();
  if (out.state == RequestReader::State::Ready) out.request = reader.take();
  return out;
}

std::string serialize_response(const HttpResponse& res, bool head_only, bool keep_alive) {
  std::string out = serialize_response_head(res, keep_alive);
  if (!head_only) out += res.body;
  return out;
}

std::string serialize_response_head(const HttpResponse& res, bool keep_alive) {
  std::string out = "HTTP/1.1 " + platform::status_with_reason(res.status) + "\r\n";
  for (const auto& [key, value] : res.headers) {
    out += key;
    out += ": ";
    out += value;
    out += "\r\n";
  }
  out += fmt::format("Content-Length: {}\r\n", res.body.size());
  if (!keep_alive) out += "Connection: close\r\n";
  out += "\r\n";
  return out;
}

// ---------------------------------------------------------------------------
// Serving

namespace {

// A queued request: run by a worker, or dropped when the server stops first.
struct Job {
  std::function<void()> run;
  std::function<void()> drop;
};

}  // namespace

struct HttpServer::Impl {
  asio::io_context io{1};
  tcp::acceptor acceptor{io};
  std::optional<tcp::acceptor> acceptor6;  // [::1], listening
  std::optional<tcp::acceptor> held6;      // [::1], bound only: kept from other programs
  HttpHandler handler;
  HttpServerOptions options;
  // The handlers' queue and the threads that run it.
  std::mutex jobs_mu;
  std::condition_variable jobs_cv;
  std::deque<Job> jobs;
  bool jobs_closed = false;
  std::vector<std::thread> workers;
  // Open connections, oldest first; touched on the event thread only.
  struct Conn {
    tcp::socket* sock;
    Clock::time_point opened;
    Clock::time_point idle_since;  // the end of its last answer, else when it opened
    bool whole = false;       // has sent a whole request header
    bool busy = false;        // a request's header is read and its answer not yet written
    bool token_free = false;  // its last request needed no token
    bool answered = false;    // has had an answer and is kept open for another request
    bool closing = false;     // answered for the last time, or refused
    bool evicted = false;     // closed to make room; its session has not ended yet
  };
  std::list<Conn> open;
  std::atomic<bool> stopping{false};
  bool accept_failed = false;

  asio::awaitable<void> accept_loop(tcp::acceptor& from, bool main);
  asio::awaitable<void> session(tcp::socket sock);
  asio::awaitable<HttpResponse> run_handler(const HttpRequest& req);
  HttpResponse run_inline(const HttpRequest& req);
  HttpAdmission admit(const HttpRequest& header);
  struct Watched;
  asio::awaitable<void> linger(tcp::socket& sock, asio::steady_timer& watchdog, const std::shared_ptr<Watched>& watched,
                               std::size_t max_drain, std::chrono::milliseconds wait);
  // Closes connections a new one needs room from; false: the new one must go.
  bool make_room();
  void close_all();
  void start_workers();
  bool enqueue(Job job);
  // Drops what is still queued: each is answered 503 to a closing session.
  void drop_queued();
  // Waits for the workers to finish their running handlers.
  void join_workers();
};

// What a session's deadline may close: its socket while the session lasts.
// A wait that has already expired is not cancelled by re-arming or
// destroying the timer (its handler is queued), so the handler closes only
// when its arming is still the latest and the session still exists. Touched
// on the event thread only.
struct HttpServer::Impl::Watched {
  tcp::socket* sock;
  std::uint64_t armed = 0;
};

namespace {

// Closes the socket when the deadline passes; re-arming replaces the old one.
void arm(asio::steady_timer& watchdog, const std::shared_ptr<HttpServer::Impl::Watched>& watched,
         Clock::time_point deadline) {
  watchdog.expires_at(deadline);
  const std::uint64_t mine = ++watched->armed;
  watchdog.async_wait([watched, mine](const boost::system::error_code& ec) {
    if (ec || watched->sock == nullptr || watched->armed != mine) return;
    boost::system::error_code ignored;
    watched->sock->close(ignored);
  });
}

// Closes a connection from outside its session. What it has sent and is not
// read yet is taken first (a little at most), so the close ends it with a FIN
// rather than a reset.
void close_quietly(tcp::socket& sock) {
  boost::system::error_code ec;
  sock.non_blocking(true, ec);
  char sink[4096];
  for (int i = 0; i < 16 && !ec; ++i) {
    if (sock.read_some(asio::buffer(sink), ec) == 0) break;
  }
  sock.close(ec);
}

HttpResponse unavailable_response() {
  return HttpResponse{503, {{"Content-Type", "text/plain; charset=utf-8"}}, std::string(platform::reason_phrase(503))};
}

}  // namespace

bool HttpServer::Impl::enqueue(Job job) {
  {
    std::lock_guard lock(jobs_mu);
    if (jobs_closed) return false;
    jobs.push_back(std::move(job));
  }
  jobs_cv.notify_one();
  return true;
}

void HttpServer::Impl::drop_queued() {
  std::deque<Job> dropped;
  {
    std::lock_guard lock(jobs_mu);
    jobs_closed = true;
    dropped.swap(jobs);
  }
  jobs_cv.notify_all();
  for (auto& job : dropped) job.drop();
}

asio::awaitable<HttpResponse> HttpServer::Impl::run_handler(const HttpRequest& req) {
  auto exec = co_await asio::this_coro::executor;
  asio::steady_timer done(exec, asio::steady_timer::time_point::max());
  HttpResponse res;
  // The completion goes back to the event thread, where this waits.
  auto finish = [&] { asio::post(exec, [&] { done.cancel(); }); };
  Job job{[&] {
            try {
              res = handler(req);
            } catch (...) {
              res = HttpResponse{500, {}, {}};
            }
            finish();
          },
          [&] {
            res = unavailable_response();
            finish();
          }};
  if (!enqueue(std::move(job))) co_return unavailable_response();
  boost::system::error_code ec;
  co_await done.async_wait(asio::redirect_error(asio::use_awaitable, ec));
  co_return res;
}

HttpResponse HttpServer::Impl::run_inline(const HttpRequest& req) {
  try {
    return handler(req);
  } catch (...) {
    return HttpResponse{500, {}, {}};
  }
}

HttpAdmission HttpServer::Impl::admit(const HttpRequest& header) {
  if (!options.admit) return {};
  try {
    return options.admit(header);
  } catch (...) {
    return HttpAdmission{HttpAdmission::Lane::Refused, HttpResponse{500, {}, {}}};
  }
}

asio::awaitable<void> HttpServer::Impl::linger(tcp::socket& sock, asio::steady_timer& watchdog,
                                               const std::shared_ptr<Watched>& watched, std::size_t max_drain,
                                               std::chrono::milliseconds wait) {
  // Half-close, then read what the peer still sends for a moment, so that
  // closing does not reset the connection before the answer is read.
  boost::system::error_code ec;
  sock.shutdown(tcp::socket::shutdown_send, ec);
  arm(watchdog, watched, Clock::now() + wait);
  char sink[16 * 1024];
  std::size_t drained = 0;
  while (!ec && drained < max_drain) {
    drained += co_await sock.async_read_some(asio::buffer(sink), asio::redirect_error(asio::use_awaitable, ec));
  }
}

asio::awaitable<void> HttpServer::Impl::session(tcp::socket sock) {
  const auto now = Clock::now();
  const auto self = open.insert(open.end(), Conn{&sock, now, now});
  const auto watched = std::make_shared<Watched>(Watched{&sock});
  struct Forget {
    Impl* impl;
    std::list<Conn>::iterator self;
    Watched* watched;
    ~Forget() {
      impl->open.erase(self);
      watched->sock = nullptr;
    }
  } forget{this, self, watched.get()};
  asio::steady_timer watchdog(io);
  std::string buffer;
  char chunk[16 * 1024];
  const std::size_t body_drain = 16 * options.max_body_bytes;
  while (!stopping.load()) {
    RequestReader reader(options);
    arm(watchdog, watched, Clock::now() + std::chrono::milliseconds(options.header_timeout_ms));
    bool admitted = false;
    auto lane = HttpAdmission::Lane::Queued;
    auto state = reader.feed(buffer);
    while (true) {
      if (state != RequestReader::State::Refused && reader.header_done() && !admitted) {
        // The header is judged before any of the body is read.
        admitted = true;
        self->whole = true;
        self->busy = true;
        HttpAdmission verdict = admit(reader.header());
        self->token_free = verdict.token_free;
        if (verdict.lane == HttpAdmission::Lane::Refused) {
          self->closing = true;
          arm(watchdog, watched, Clock::now() + std::chrono::milliseconds(options.read_timeout_ms));
          const std::string out = serialize_response(verdict.refusal, reader.header().method == "HEAD", false);
          boost::system::error_code ec;
          co_await asio::async_write(sock, asio::buffer(out), asio::redirect_error(asio::use_awaitable, ec));
          // A moment and a little of what still comes, not the body.
          if (!ec) co_await linger(sock, watchdog, watched, 64 * 1024, std::chrono::milliseconds(500));
          co_return;
        }
        lane = verdict.lane;
        if (state == RequestReader::State::NeedMore) {
          arm(watchdog, watched, Clock::now() + std::chrono::milliseconds(options.read_timeout_ms));
          if (reader.wants_continue()) {
            boost::system::error_code ec;
            co_await asio::async_write(sock, asio::buffer(std::string_view("HTTP/1.1 100 Continue\r\n\r\n")),
                                       asio::redirect_error(asio::use_awaitable, ec));
            if (ec) co_return;
          }
          state = reader.feed(buffer);
          continue;
        }
      }
      if (state != RequestReader::State::NeedMore) break;
      boost::system::error_code ec;
      const std::size_t n =
          co_await sock.async_read_some(asio::buffer(chunk), asio::redirect_error(asio::use_awaitable, ec));
      if (ec) co_return;  // closed, reset, past its deadline or closed to make room
      buffer.append(chunk, n);
      state = reader.feed(buffer);
    }
    arm(watchdog, watched, Clock::now() + std::chrono::milliseconds(options.read_timeout_ms));
    if (state == RequestReader::State::Refused) {
      self->closing = true;
      HttpResponse refusal{reader.refusal_status(), {{"Content-Type", "text/plain; charset=utf-8"}},
                           reader.refusal_text()};
      const std::string out = serialize_response(refusal, false, false);
      boost::system::error_code ec;
      co_await asio::async_write(sock, asio::buffer(out), asio::redirect_error(asio::use_awaitable, ec));
      // Refused inside the body (a chunk line or trailers past their bound):
      // closed at once, with only a moment to read the answer.
      if (!ec && reader.header_done()) {
        co_await linger(sock, watchdog, watched, 64 * 1024, std::chrono::milliseconds(500));
      } else if (!ec) {
        co_await linger(sock, watchdog, watched, body_drain, std::chrono::seconds(2));
      }
      co_return;
    }
    const bool keep = reader.keep_alive();
    const HttpRequest req = reader.take();
    HttpResponse res;
    if (lane == HttpAdmission::Lane::Inline) {
      res = run_inline(req);
    } else {
      // The handler's time is not the client's: no deadline while it runs.
      arm(watchdog, watched, Clock::time_point::max());
      res = co_await run_handler(req);
    }
    if (!sock.is_open()) co_return;
    arm(watchdog, watched, Clock::now() + std::chrono::milliseconds(options.read_timeout_ms));
    const bool again = keep && !stopping.load();
    if (!again) self->closing = true;
    // The body goes out as it is, not copied behind the head.
    const std::string head = serialize_response_head(res, again);
    const std::array<asio::const_buffer, 2> out{asio::buffer(head),
                                                asio::buffer(req.method == "HEAD" ? std::string_view() : res.body)};
    boost::system::error_code ec;
    co_await asio::async_write(sock, out, asio::redirect_error(asio::use_awaitable, ec));
    if (ec) co_return;
    if (!again) {
      co_await linger(sock, watchdog, watched, body_drain, std::chrono::seconds(2));
      co_return;
    }
    // Idle from here until its next header: it may make room for a new one.
    self->busy = false;
    self->answered = true;
    self->idle_since = Clock::now();
  }
}

bool HttpServer::Impl::make_room() {
  const auto since = Clock::now() - std::chrono::milliseconds(options.unready_after_ms);
  auto is_unready = [](const Conn& c) { return !c.whole && !c.closing; };
  auto is_long_unready = [&](const Conn& c) { return is_unready(c) && c.opened <= since; };
  std::size_t live = 0, unready = 0;
  for (const Conn& c : open) {
    if (c.evicted) continue;
    ++live;
    if (is_long_unready(c)) ++unready;
  }
  auto evict_first = [&](auto&& which) {
    for (Conn& c : open) {
      if (c.evicted || !which(c)) continue;
      c.evicted = true;
      close_quietly(*c.sock);
      --live;
      return true;
    }
    return false;
  };
  auto is_closing = [](const Conn& c) { return c.closing; };
  if (unready >= options.max_unready_connections) (void)evict_first(is_long_unready);
  if (live < options.max_connections) return true;
  if (evict_first(is_closing)) return true;
  // Between requests, the one idle longest: first of those whose last
  // request needed no token (they have had their share), then of any.
  auto evict_idle_longest = [&](bool token_free_only) {
    Conn* oldest = nullptr;
    for (Conn& c : open) {
      if (c.evicted || c.busy || c.closing) continue;
      if (token_free_only && !(c.token_free && c.answered)) continue;
      if (oldest == nullptr || c.idle_since < oldest->idle_since) oldest = &c;
    }
    if (oldest == nullptr) return false;
    oldest->evicted = true;
    close_quietly(*oldest->sock);
    return true;
  };
  return evict_idle_longest(true) || evict_idle_longest(false);
}

asio::awaitable<void> HttpServer::Impl::accept_loop(tcp::acceptor& from, bool main) {
  while (!stopping.load()) {
    boost::system::error_code ec;
    tcp::socket sock = co_await from.async_accept(asio::redirect_error(asio::use_awaitable, ec));
    if (stopping.load()) co_return;
    if (ec) {
      if (ec == asio::error::operation_aborted || ec == asio::error::bad_descriptor) {
        if (main) accept_failed = !stopping.load();
        co_return;
      }
      // The peer went away before we took it, or a limit such as the number
      // of open files: a moment's pause, so the loop does not spin.
      asio::steady_timer pause(io, std::chrono::milliseconds(50));
      co_await pause.async_wait(asio::redirect_error(asio::use_awaitable, ec));
      continue;
    }
    if (!make_room()) continue;  // closed as it goes out of scope
    sock.set_option(tcp::no_delay(true), ec);
    asio::co_spawn(io, session(std::move(sock)), asio::detached);
  }
}

void HttpServer::Impl::start_workers() {
  const std::size_t n = options.worker_threads == 0 ? 1 : options.worker_threads;
  for (std::size_t i = 0; i < n; ++i) {
    workers.emplace_back([this] {
      platform::set_thread_name("pelvaro-http-work");
      (void)platform::lower_this_thread_priority(options.lower_priority_by);
      while (true) {
        Job job;
        {
          std::unique_lock lock(jobs_mu);
          jobs_cv.wait(lock, [&] { return jobs_closed || !jobs.empty(); });
          if (jobs.empty()) return;
          job = std::move(jobs.front());
          jobs.pop_front();
        }
        job.run();
      }
    });
  }
}

void HttpServer::Impl::join_workers() {
  drop_queued();
  for (auto& t : workers) {
    if (t.joinable()) t.join();
  }
}

void HttpServer::Impl::close_all() {
  boost::system::error_code ec;
  acceptor.close(ec);
  if (acceptor6) acceptor6->close(ec);
  for (Conn& c : open) c.sock->close(ec);
}

std::expected<std::unique_ptr<HttpServer>, std::string> HttpServer::bind(const std::string& host, std::uint16_t port,
                                                                         HttpHandler handler,
                                                                         HttpServerOptions options) {
  boost::system::error_code ec;
  const auto address = asio::ip::make_address_v4(host, ec);
  if (ec) return std::unexpected("invalid address " + host);
  std::unique_ptr<HttpServer> server(new HttpServer());
  server->impl_ = std::make_unique<Impl>();
  Impl& impl = *server->impl_;
  const tcp::endpoint endpoint(address, port);
  impl.acceptor.open(endpoint.protocol(), ec);
  // SO_REUSEADDR only (no SO_REUSEPORT): a second instance must fail to bind.
  if (!ec) impl.acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
  if (!ec) impl.acceptor.bind(endpoint, ec);
  if (!ec) impl.acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) return std::unexpected(ec.message());
  server->port_ = impl.acceptor.local_endpoint().port();
  impl.handler = std::move(handler);
  impl.options = std::move(options);
  impl.start_workers();
  return server;
}

HttpServer::SecondAddress HttpServer::add_ipv6_loopback(std::string* reason) {
  Impl& impl = *impl_;
  boost::system::error_code ec;
  const tcp::endpoint endpoint(asio::ip::address_v6::loopback(), static_cast<std::uint16_t>(port_));
  tcp::acceptor a(impl.io);
  a.open(endpoint.protocol(), ec);
  if (!ec) a.set_option(asio::ip::v6_only(true), ec);
  if (!ec) a.set_option(tcp::acceptor::reuse_address(true), ec);
  if (!ec) a.bind(endpoint, ec);
  if (ec) {
    if (reason) *reason = ec.message();
    return SecondAddress::Unavailable;
  }
  a.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    if (reason) *reason = ec.message();
    impl.held6.emplace(std::move(a));
    return SecondAddress::HeldOnly;
  }
  impl.acceptor6.emplace(std::move(a));
  return SecondAddress::Listening;
}

HttpServer::~HttpServer() {
  if (!impl_) return;
  stop();
  impl_->join_workers();
}

void HttpServer::stop() {
  if (!impl_ || impl_->stopping.exchange(true)) return;
  // What is queued is not started; running handlers finish (their statements
  // are interrupted by their owner).
  impl_->drop_queued();
  asio::post(impl_->io, [impl = impl_.get()] { impl->close_all(); });
}

bool HttpServer::serve() {
  Impl& impl = *impl_;
  if (impl.stopping.load()) return true;
  platform::set_thread_name("pelvaro-http-io");
  (void)platform::lower_this_thread_priority(impl.options.lower_priority_by);
  asio::co_spawn(impl.io, impl.accept_loop(impl.acceptor, true), asio::detached);
  if (impl.acceptor6) asio::co_spawn(impl.io, impl.accept_loop(*impl.acceptor6, false), asio::detached);
  impl.io.run();
  impl.join_workers();
  return !impl.accept_failed;
}

}  // namespace pelvaro::http_api
