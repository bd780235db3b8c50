#pragma once
// Posts each batch to the configured address with libcurl: one exchange per
// batch, no retry inside, redirects not followed, a total time-out of 10
// seconds and one more for every 8 KiB of the body (begun), so a slow uplink
// still carries a large batch. A 2xx answer is success; any other answer is
// a failure with its status and body, permanent or transient by its status
// (sync_transport.hpp), with the wait its Retry-After asks for; no answer at
// all is a connection failure. The bearer token and the address's user-info
// never appear in a failure text.
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/http_client.hpp"
#include "sync/sync_transport.hpp"

namespace pelvaro::sync {

inline constexpr std::chrono::milliseconds kSyncPushTimeout{10'000};
// The time-out grows by this much for every 8 KiB of the body.
inline constexpr std::chrono::milliseconds kSyncPushTimeoutPer8KiB{1'000};

// The time-out of a push whose body has `body_bytes`, on top of `base`.
std::chrono::milliseconds push_timeout(std::size_t body_bytes, std::chrono::milliseconds base = kSyncPushTimeout);
// A refusal keeps at most this much of the answer's body.
inline constexpr std::size_t kMaxStoredBodyBytes = 8 * 1024;

class HttpSyncTransport final : public SyncTransport {
 public:
  // `timeout`: the time-out of an empty body, which grows with the body.
  HttpSyncTransport(std::string sync_url, std::optional<std::string> token,
                    std::chrono::milliseconds timeout = kSyncPushTimeout);
  ~HttpSyncTransport() override;
  HttpSyncTransport(const HttpSyncTransport&) = delete;
  HttpSyncTransport& operator=(const HttpSyncTransport&) = delete;

  [[nodiscard]] PushResult push_events(std::span<const OutboxEvent> batch) override;
  // The HTTP transport has no switch: it is always online.
  bool is_online() const override { return true; }
  void set_online(bool) override {}

  const std::string& sync_url() const { return sync_url_; }

 private:
  // Removes the token and the address's user-info from a text that leaves
  // the transport.
  std::string scrub(std::string text) const;

  std::string sync_url_;
  std::optional<std::string> token_;
  std::chrono::milliseconds timeout_;
  std::mutex mu_;                             // one exchange at a time on the shared client
  std::optional<platform::HttpClient> client_;  // reused so open connections are kept between pushes
};

std::shared_ptr<HttpSyncTransport> new_http_sync_transport(std::string sync_url, std::optional<std::string> token,
                                                           std::chrono::milliseconds timeout = kSyncPushTimeout);

// The address without its user-info, for log lines.
std::string redact_url(std::string_view url);

}  // namespace pelvaro::sync
