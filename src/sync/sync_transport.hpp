#pragma once
// The one road by which outbox events leave the machine. One transport exists
// per process; the sync worker pushes batches through it and the online-status
// commands read and flip its switch.
#include <expected>
#include <span>
#include <string>

#include "json/types/sale_types.hpp"

namespace pelvaro::sync {

// Why a batch was not delivered. `answered` tells whether the endpoint gave an
// HTTP answer outside 2xx: only such a refusal counts as a delivery attempt.
// A push that got no answer (no connection, time-out, offline switch) leaves
// the events as they were.
struct PushFailure {
  std::string text;
  bool answered = false;
};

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

}  // namespace pelvaro::sync
