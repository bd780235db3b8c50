#pragma once
// The sync worker drains the outbox: it reads the oldest pending events in
// batches through the read pool, pushes each batch through the transport and
// records the outcome with writer jobs. A delivered batch is marked SYNCED; a
// batch that the endpoint refused has each event's failure counted, and an
// event whose fifth push is refused becomes DEAD_LETTER; a push that got no
// answer leaves the events as they were.
//
// In the background it wakes when its interval runs out (counted from the end
// of the previous cycle) or on a manual trigger; cycles never overlap.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "db/db_state.hpp"
#include "sync/sync_transport.hpp"
#include "sync/sync_worker_handle.hpp"
#include "sync/trigger_channel.hpp"

namespace pelvaro::sync {

struct SyncWorkerOptions {
  std::chrono::milliseconds interval{5000};
  std::size_t batch_size = 50;
  std::uint32_t max_attempts = 5;
};

// The options the program starts its worker with: the defaults, unless a
// test build has set a shorter interval through test_hooks.
SyncWorkerOptions configured_sync_worker_options();

#if PELVARO_TEST_HOOKS
namespace test_hooks {
// The push interval of workers started from now on (none: the default).
// Compiled into test builds only; the programs have no such setting.
void set_sync_interval(std::optional<std::chrono::milliseconds> interval);
}  // namespace test_hooks
#endif

struct SyncWorkerSettings {
  std::chrono::milliseconds interval{5000};
  db::DbState db;
  std::shared_ptr<SyncTransport> transport;
  std::shared_ptr<TriggerChannel> trigger_receiver;
  std::size_t batch_size = 50;
  std::uint32_t max_attempts = 5;
};

enum class CycleOutcome {
  Idle,         // nothing pending
  ReadFailed,   // the batch could not be read
  Synced,       // pushed and marked
  MarkFailed,   // pushed, the mark did not stick: pushed again later
  Refused,      // the endpoint answered outside 2xx: failures counted
  Unreachable,  // no answer: events left as they were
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

 private:
  // A friend declaration cannot carry the attribute; the one above does.
  friend std::expected<std::shared_ptr<SyncWorker>, std::string> start_sync_worker(
      db::DbState, std::shared_ptr<SyncTransport>, SyncWorkerMode, SyncWorkerOptions);
  explicit SyncWorker(SyncWorkerSettings settings);
  void loop();
  CycleOutcome cycle_locked();

  SyncWorkerSettings settings_;
  SyncWorkerHandle handle_;
  std::mutex cycle_mu_;
  bool stopped_ = false;             // under cycle_mu_
  bool unreachable_reported_ = false;  // under cycle_mu_: one warning per outage
  std::atomic<std::uint64_t> cycles_started_{0};
  std::atomic<std::uint64_t> cycles_finished_{0};
  std::thread thread_;
};

}  // namespace pelvaro::sync
