#pragma once
// The sync worker drains the outbox: it reads the oldest pending events in
// batches (at most 50 events and 64 KiB of push body, at least one event)
// through the read pool, pushes each batch through the transport and
// records the outcome with writer jobs. A delivered batch is marked SYNCED.
// A batch the endpoint refuses for good is split in halves and each pushed
// again, so the refusal lands on the events that cause it: a single refused
// event has its failure counted (the cycle's refusals in one writer job) and
// becomes DEAD_LETTER at its fifth. Two halves refused alike are the
// endpoint's answer, not an event's, and count for no event. A push that got
// no answer, a transient one or the endpoint's own refusal (401, 403, 404;
// sync_transport.hpp) counts for no event: the cycle ends, the events wait,
// and the worker backs off. The first cycle of a worker sets back to PENDING,
// once for the file, the events an earlier build dead-lettered for the
// endpoint's refusals.
//
// In the background it wakes when its interval runs out (counted from the end
// of the previous cycle) or on a manual trigger; cycles never overlap. After
// transient failures in a row the wait is the backoff instead: its base
// doubled for each failure after the first, up to its limit, less up to a
// quarter at random (so many tills do not come back at once), and never
// shorter than a Retry-After the answer asked for (up to its own limit). A
// delivery ends the backoff; a trigger pushes at once all the same. A push
// that ran out of its time halves the body size of the next batches (down to
// one event); each delivery doubles it back.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <utility>

#include "db/db_state.hpp"
#include "sync/push_status.hpp"
#include "sync/sync_transport.hpp"
#include "sync/sync_worker_handle.hpp"
#include "sync/trigger_channel.hpp"

namespace pelvaro::sync {

// The waits after transient failures.
struct SyncBackoff {
  std::chrono::milliseconds base{5'000};
  std::chrono::milliseconds limit{300'000};
  std::chrono::milliseconds retry_after_limit{900'000};
};

// The wait after `failures` transient failures in a row (1 for the first):
// base doubled failures - 1 times, at most the limit, less a quarter of it
// times `jitter` (0 to 1), and at least `retry_after` up to its limit.
std::chrono::milliseconds backoff_wait(const SyncBackoff& backoff, std::uint32_t failures,
                                       std::optional<std::chrono::seconds> retry_after, double jitter);

struct SyncWorkerOptions {
  std::chrono::milliseconds interval{5000};
  std::size_t batch_size = 50;
  std::size_t batch_bytes = 64 * 1024;
  std::uint32_t max_attempts = 5;
  SyncBackoff backoff;
};

// The options the program starts its worker with: the defaults, unless a
// test build has set a shorter interval or backoff through test_hooks.
SyncWorkerOptions configured_sync_worker_options();

#if PELVARO_TEST_HOOKS
namespace test_hooks {
// The push interval of workers started from now on (none: the default).
// Compiled into test builds only; the programs have no such setting.
void set_sync_interval(std::optional<std::chrono::milliseconds> interval);
// The backoff's base and limit for workers started from now on (none: the
// defaults). Test builds only, like the interval.
void set_sync_backoff(std::optional<std::pair<std::chrono::milliseconds, std::chrono::milliseconds>> base_and_limit);
}  // namespace test_hooks
#endif

struct SyncWorkerSettings {
  std::chrono::milliseconds interval{5000};
  db::DbState db;
  std::shared_ptr<SyncTransport> transport;
  std::shared_ptr<TriggerChannel> trigger_receiver;
  std::size_t batch_size = 50;
  std::size_t batch_bytes = 64 * 1024;
  std::uint32_t max_attempts = 5;
  SyncBackoff backoff;
  std::shared_ptr<PushStatus> status;
};

enum class CycleOutcome {
  Idle,         // nothing pending
  ReadFailed,   // the batch could not be read
  Synced,       // pushed and marked
  MarkFailed,   // pushed, a mark did not stick: pushed again later
  Refused,      // some events refused for good (failures counted), the rest delivered
  Deferred,     // a transient answer: the events not yet delivered wait, the worker backs off
  Unreachable,  // no answer: the events not yet delivered wait, the worker backs off
  Stopped,      // the worker was stopped
};

enum class SyncWorkerMode {
  Background,  // own thread "pelvaro-sync-worker": timer and triggers
  OnTrigger,   // no thread: each trigger runs one cycle on the sender's thread
};

class SyncWorker;

// Builds the trigger channel (capacity 10) and the settings and starts the
// worker. Background mode starts the thread; a thread that cannot be created
// fails with "SyncWorker thread başlatılamadı: {}".
[[nodiscard]] std::expected<std::shared_ptr<SyncWorker>, std::string> start_sync_worker(
    db::DbState db, std::shared_ptr<SyncTransport> transport, SyncWorkerMode mode,
    SyncWorkerOptions options = {});

class SyncWorker {
 public:
  ~SyncWorker();
  SyncWorker(const SyncWorker&) = delete;
  SyncWorker& operator=(const SyncWorker&) = delete;

  // What the commands receive as `worker`.
  SyncWorkerHandle& handle() { return handle_; }

  // One push cycle; waits for a cycle already running.
  CycleOutcome run_cycle();

  // Ends the loop after its current cycle and drops the worker's references
  // to the database and the transport. Later triggers are not served.
  void stop();

  std::uint64_t cycles_started() const { return cycles_started_.load(); }
  std::uint64_t cycles_finished() const { return cycles_finished_.load(); }

  // The wait before the next timer-driven cycle: the interval, or the
  // backoff after transient failures.
  std::chrono::milliseconds next_wait();

 private:
  // A friend declaration cannot carry the attribute; the one above does.
  friend std::expected<std::shared_ptr<SyncWorker>, std::string> start_sync_worker(
      db::DbState, std::shared_ptr<SyncTransport>, SyncWorkerMode, SyncWorkerOptions);
  explicit SyncWorker(SyncWorkerSettings settings);
  struct Delivery;
  void loop();
  CycleOutcome cycle_locked();
  // Pushes `events`, splitting a refused batch; stops at a transient failure.
  void deliver(std::span<const OutboxEvent> events, Delivery& d);
  // What one push of `events` came to: marked, split, counted or the stop.
  void settle(std::span<const OutboxEvent> events, PushResult pushed, Delivery& d);
  // Counts the failures of the events refused in a cycle, in one writer job.
  void count_refusals(Delivery& d);

  SyncWorkerSettings settings_;
  SyncWorkerHandle handle_;
  std::mutex cycle_mu_;
  // Under cycle_mu_:
  bool stopped_ = false;
  bool revived_ = false;  // the first cycle has looked for endpoint dead letters
  std::uint32_t transient_failures_ = 0;  // in a row; the first one of an outage is warned about
  std::chrono::milliseconds next_wait_{0};
  std::size_t byte_budget_ = 0;  // the batch's body size now (halved after a time-out)
  std::atomic<std::uint64_t> cycles_started_{0};
  std::atomic<std::uint64_t> cycles_finished_{0};
  std::thread thread_;
};

}  // namespace pelvaro::sync
