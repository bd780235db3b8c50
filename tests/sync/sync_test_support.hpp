#pragma once
// An HTTP sink on 127.0.0.1 that records every push and answers as told (a
// fixed answer, or one decided from each push), reading bodies at full speed
// or at a set rate (a slow uplink), and small helpers for outbox rows.
#include <fmt/format.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace pelvaro::test {

struct ReceivedPush {
  std::string path;
  std::string body;
  std::string content_type;
  bool has_authorization = false;
  std::string authorization;
  std::chrono::steady_clock::time_point at;  // when its body had been read
  int status = 0;                            // what the sink answered
};

struct SinkAnswer {
  int status = 200;
  std::string body;
  std::string content_type = "text/plain";
  std::vector<std::pair<std::string, std::string>> headers;
};

class HttpSink {
 public:
  // port 0: any free port.
  explicit HttpSink(int port = 0) {
    // Pushes to the loopback never go through a proxy of the environment.
    setenv("no_proxy", "127.0.0.1,localhost", 1);
    setenv("NO_PROXY", "127.0.0.1,localhost", 1);
    // One request per connection: stopping never waits on an idle kept-alive one.
    server_.set_keep_alive_max_count(1);
    server_.Post(R"(.*)", [this](const httplib::Request& req, httplib::Response& res,
                                 const httplib::ContentReader& content) {
      ReceivedPush p;
      const std::size_t rate = read_rate_.load();
      const auto started = std::chrono::steady_clock::now();
      content([&](const char* data, std::size_t n) {
        p.body.append(data, n);
        // No faster than the rate: each piece waits for the time the bytes so far take.
        if (rate > 0) std::this_thread::sleep_until(started + std::chrono::microseconds(p.body.size() * 1'000'000 / rate));
        return true;
      });
      p.at = std::chrono::steady_clock::now();
      p.path = req.path;
      p.content_type = req.get_header_value("Content-Type");
      p.has_authorization = req.has_header("Authorization");
      p.authorization = req.get_header_value("Authorization");
      std::function<void()> hook;
      std::function<SinkAnswer(const ReceivedPush&)> decide;
      SinkAnswer a;
      {
        std::lock_guard lock(mu_);
        decide = decide_;
        a = answer_;
      }
      if (decide) a = decide(p);
      p.status = a.status;
      {
        std::lock_guard lock(mu_);
        received_.push_back(p);
        hook = on_request_;
      }
      res.status = a.status;
      for (const auto& [name, value] : a.headers) res.set_header(name, value);
      if (!a.body.empty()) res.set_content(a.body, a.content_type);
      if (hook) hook();
    });
    // Any other method (a followed redirect would come as one) is recorded too.
    server_.Get(R"(.*)", [this](const httplib::Request& req, httplib::Response& res) {
      ReceivedPush p;
      p.at = std::chrono::steady_clock::now();
      p.path = req.path;
      p.status = 404;
      std::lock_guard lock(mu_);
      received_.push_back(p);
      res.status = 404;
    });
    port_ = port == 0 ? server_.bind_to_any_port("127.0.0.1") : (server_.bind_to_port("127.0.0.1", port) ? port : -1);
    if (port_ <= 0) throw std::runtime_error("sink cannot bind");
    // The socket listens from here on; the loop only accepts.
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() only reaches a loop that runs.
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~HttpSink() { stop(); }
  HttpSink(const HttpSink&) = delete;
  HttpSink& operator=(const HttpSink&) = delete;

  void stop() {
    if (!thread_.joinable()) return;
    server_.stop();
    thread_.join();
  }

  int port() const { return port_; }
  std::string url() const { return fmt::format("http://127.0.0.1:{}/push", port_); }

  // Every later request is answered with this status, body and headers.
  void answer(int status, std::string body = {}, std::string content_type = "text/plain",
              std::vector<std::pair<std::string, std::string>> headers = {}) {
    std::lock_guard lock(mu_);
    answer_ = {status, std::move(body), std::move(content_type), std::move(headers)};
    decide_ = nullptr;
  }
  // Every later request is answered as `decide` says from what it carried.
  void answer_with(std::function<SinkAnswer(const ReceivedPush&)> decide) {
    std::lock_guard lock(mu_);
    decide_ = std::move(decide);
  }
  // Request bodies are read at no more than this many bytes a second (0: at once).
  void read_rate(std::size_t bytes_per_second) { read_rate_.store(bytes_per_second); }
  // Runs inside each request's handler, after it was recorded (to hold a push).
  void on_request(std::function<void()> hook) {
    std::lock_guard lock(mu_);
    on_request_ = std::move(hook);
  }
  std::vector<ReceivedPush> received() const {
    std::lock_guard lock(mu_);
    return received_;
  }
  std::size_t count() const {
    std::lock_guard lock(mu_);
    return received_.size();
  }

 private:
  httplib::Server server_;
  int port_ = -1;
  std::thread thread_;
  mutable std::mutex mu_;
  std::vector<ReceivedPush> received_;
  SinkAnswer answer_;
  std::function<SinkAnswer(const ReceivedPush&)> decide_;
  std::atomic<std::size_t> read_rate_{0};
  std::function<void()> on_request_;
};

// A port on which nothing listens (a sink that was there and went away).
inline int closed_port() {
  HttpSink sink;
  return sink.port();
}

// Polls until pred() holds or the limit passes; the result is pred()'s last value.
template <class P>
bool eventually(P pred, std::chrono::seconds limit = std::chrono::seconds(30)) {
  auto until = std::chrono::steady_clock::now() + limit;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > until) return pred();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// One outbox row as a business transaction writes it.
// "Sun, 06 Nov 1994 08:49:37 GMT" of a Unix instant.
inline std::string http_date(std::int64_t unix_seconds) {
  const std::time_t t = unix_seconds;
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[64];
  std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &tm);  // the C locale's names
  return text;
}

inline std::string insert_event_sql(const std::string& id, std::int64_t created_at, std::int64_t retry_count = 0,
                                    const std::string& status = "PENDING") {
  return fmt::format(
      "INSERT INTO outbox_events (event_id, idempotency_key, aggregate_type, aggregate_id, payload, status, "
      "retry_count, last_error, created_at, synced_at) VALUES ('{0}', 'SALE:{0}', 'SALE', 'sale-{0}', "
      "'{{\"id\":\"sale-{0}\",\"note\":\"a \\\"quoted\\\" word\"}}', '{2}', {3}, NULL, {1}, NULL);",
      id, created_at, status, retry_count);
}

}  // namespace pelvaro::test
