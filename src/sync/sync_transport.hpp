#pragma once
// The one road by which outbox events leave the machine. One transport exists
// per process; the sync worker pushes batches through it and the online-status
// commands read and flip its switch.
#include <chrono>
#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "json/types/sale_types.hpp"

namespace pelvaro::sync {

// Why a batch was not delivered, and what that means for its events.
enum class PushFailureKind {
  // Nothing came back: no connection, a time-out, the offline switch.
  NoAnswer,
  // An answer that says "not now": 3xx, 408, 425, 429, 5xx and every other
  // status that is no permanent refusal. Like no answer, it is no delivery
  // attempt: the events wait and the worker backs off.
  Transient,
  // The endpoint refuses, whatever was sent: 401 and 403 (the cloud session
  // needs renewing), 404 (no such address). No attempt either: the events
  // wait, the worker backs off, and they go once the endpoint answers again.
  Endpoint,
  // A permanent refusal of what was sent: 400, 409, 410, 413, 422. Only
  // this, on a single event, counts as an attempt toward the dead letter.
  Refused,
};

struct PushFailure {
  std::string text;
  PushFailureKind kind = PushFailureKind::NoAnswer;
  // The wait the answer asked for (Retry-After), when it named one.
  std::optional<std::chrono::seconds> retry_after;
  // No answer because the exchange ran out of its time.
  bool timed_out = false;
  // The answer's status; 0 without one.
  long status = 0;
  // retry_after was given as a date (read against the answer's own Date).
  bool retry_after_dated = false;
};

// Whether an answer's status refuses what was sent for good.
bool is_permanent_refusal(long status);
// What the shop is told when the endpoint itself refuses (401, 403, 404);
// empty for any other status.
std::string_view endpoint_refusal_reason(long status);
// The kind of failure an answer with this (non-2xx) status is.
PushFailureKind failure_kind_of(long status);

using PushResult = std::expected<void, PushFailure>;

class SyncTransport {
 public:
  virtual ~SyncTransport() = default;
  // Delivers one batch, in the order given, or says why not. Blocks the
  // caller for the length of the exchange.
  [[nodiscard]] virtual PushResult push_events(std::span<const OutboxEvent> batch) = 0;
  virtual bool is_online() const = 0;
  virtual void set_online(bool online) = 0;
};

// The push body: the batch as one compact JSON array of events.
std::string push_body(std::span<const OutboxEvent> batch);

// How many of the first events fit one push body of at most `max_bytes`;
// at least one when there is any.
std::size_t events_within(std::span<const OutboxEvent> events, std::size_t max_bytes);

}  // namespace pelvaro::sync
