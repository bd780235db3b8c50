/*
 * Delivers pending outbox events in cycles, started by a timer or a trigger. A cycle reads the
 * oldest events, cuts them to the byte budget, pushes them, splits a refused batch to find the
 * event at fault, marks what was delivered and counts what was refused. Its outcome sets the next
 * wait, the byte budget and the failure text shown to the shop. cycle_mu_ is held for the whole
 * cycle, so cycles never overlap and stop() can release the database and transport only between
 * them.
 */
#include "sync/sync_worker.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <random>
#include <system_error>
#include <vector>

#include "platform/clock.hpp"
#include "platform/log.hpp"
#include "platform/thread_name.hpp"
#include "sync/outbox_repository.hpp"

namespace pelvaro::sync {
namespace {

std::shared_ptr<spdlog::logger> sync_log() { return platform::logger("pelvaro_pos::sync::sync_worker"); }

// 5000 ms is written "5s".
std::string short_duration(std::chrono::milliseconds d) {
  // Only whole seconds are shortened: 1500 ms stays "1500ms", where the division would show 1s.
  if (d.count() % 1000 == 0) return fmt::format("{}s", d.count() / 1000);
  return fmt::format("{}ms", d.count());
}

// A fraction in [0, 1] for the backoff's jitter.
double jitter_fraction() {
  // One generator per thread, seeded on first use, so threads that run cycles share no generator
  // state.
  thread_local std::mt19937 gen{std::random_device{}()};
  return std::uniform_real_distribution<double>(0.0, 1.0)(gen);
}

}  // namespace

#if PELVARO_TEST_HOOKS
namespace {
std::mutex g_interval_mu;
std::optional<std::chrono::milliseconds> g_test_interval;
std::optional<std::pair<std::chrono::milliseconds, std::chrono::milliseconds>> g_test_backoff;
}  // namespace

namespace test_hooks {
void set_sync_interval(std::optional<std::chrono::milliseconds> interval) {
  std::lock_guard lock(g_interval_mu);
  g_test_interval = interval;
}
void set_sync_backoff(std::optional<std::pair<std::chrono::milliseconds, std::chrono::milliseconds>> base_and_limit) {
  std::lock_guard lock(g_interval_mu);
  g_test_backoff = base_and_limit;
}
}  // namespace test_hooks
#endif

// The hooks are read only here and the worker keeps its own copy, so changing a hook does not
// reach a worker already started.
SyncWorkerOptions configured_sync_worker_options() {
  SyncWorkerOptions options;
#if PELVARO_TEST_HOOKS
  std::lock_guard lock(g_interval_mu);
  if (g_test_interval) options.interval = *g_test_interval;
  if (g_test_backoff) {
    options.backoff.base = g_test_backoff->first;
    options.backoff.limit = g_test_backoff->second;
  }
#endif
  return options;
}

// Doubles the base for each failure after the first, up to the limit, takes off up to a quarter as
// jitter, then raises the result to a longer Retry-After. With base 5 s, limit 60 s, 4 failures
// and jitter 0.5: 5, 10, 20, 40 s, less an eighth is 35 s; a Retry-After of 50 s makes it 50 s.
std::chrono::milliseconds backoff_wait(const SyncBackoff& backoff, std::uint32_t failures,
                                       std::optional<std::chrono::seconds> retry_after, double jitter) {
  using std::chrono::milliseconds;
  milliseconds wait = std::min(backoff.base, backoff.limit);
  // Ends as soon as the limit is reached, so a long outage with a high failure count neither loops
  // on nor overflows.
  for (std::uint32_t k = 1; k < failures && wait < backoff.limit; ++k) wait = std::min(wait * 2, backoff.limit);
  wait -= std::chrono::duration_cast<milliseconds>(wait * (std::clamp(jitter, 0.0, 1.0) / 4));
  if (retry_after) {
    // Compared in seconds first: a huge Retry-After would overflow in milliseconds.
    const auto limit_s = std::chrono::duration_cast<std::chrono::seconds>(backoff.retry_after_limit);
    const milliseconds asked = *retry_after >= limit_s ? backoff.retry_after_limit : milliseconds(*retry_after);
    // Applied after the jitter, which therefore cannot shorten the wait the endpoint asked for.
    wait = std::max(wait, asked);
  }
  return wait;
}

// The handle is filled from settings_, as the parameter has been moved from. With next_wait_ at
// the full interval, the first timed cycle comes one interval after the start.
SyncWorker::SyncWorker(SyncWorkerSettings settings) : settings_(std::move(settings)) {
  handle_.trigger_sender = settings_.trigger_receiver;
  handle_.transport = settings_.transport;
  handle_.status = settings_.status;
  next_wait_ = settings_.interval;
  byte_budget_ = settings_.batch_bytes;
}

SyncWorker::~SyncWorker() { stop(); }

// The channel is closed first, which wakes the loop; joining before that could wait out a whole
// interval or backoff. A call on the worker thread skips the join, since a thread cannot join
// itself.
void SyncWorker::stop() {
  settings_.trigger_receiver->close_receiver();
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
  // Waits for a cycle running on another thread. From then on run_cycle sees stopped_ and returns
  // before it touches the released database and transport.
  std::lock_guard lock(cycle_mu_);
  stopped_ = true;
  settings_.db = db::DbState{};
  settings_.transport.reset();
}

void SyncWorker::loop() {
  platform::set_thread_name("pelvaro-sync-worker");
  sync_log()->info("Pelvaro SyncWorker arka plan döngüsü başlatıldı (Aralık: {})", short_duration(settings_.interval));
  const auto channel = settings_.trigger_receiver;
  while (true) {
    // The deadline is taken anew after each cycle, so the wait counts from the end of the last
    // one. A trigger ends it early, even during a backoff.
    const auto wake = channel->wait_until(std::chrono::steady_clock::now() + next_wait());
    if (wake == TriggerChannel::Wake::Closed) return;
    if (wake == TriggerChannel::Wake::Trigger) sync_log()->info("SyncWorker manuel tetiklendi, anlık paket işleniyor");
    // Only a stopped worker ends the loop; after a failed read or push it carries on with the next
    // wait.
    if (run_cycle() == CycleOutcome::Stopped) return;
  }
}

std::chrono::milliseconds SyncWorker::next_wait() {
  std::lock_guard lock(cycle_mu_);
  return next_wait_;
}

CycleOutcome SyncWorker::run_cycle() {
  std::lock_guard lock(cycle_mu_);
  if (stopped_) return CycleOutcome::Stopped;
  // Raised before the cycle, its counterpart after it: while the two differ, a cycle is running. A
  // call on a stopped worker changes neither.
  cycles_started_.fetch_add(1);
  const CycleOutcome outcome = cycle_locked();
  cycles_finished_.fetch_add(1);
  return outcome;
}

// What one cycle's pushes came to.
struct SyncWorker::Delivery {
  // Events pushed and also marked SYNCED; a push whose mark failed is not added.
  std::size_t synced = 0;
  std::vector<OutboxFailure> refusals;  // counted together when the cycle ends
  bool mark_failed = false;
  std::optional<std::string> last_refusal;
  std::optional<PushFailure> stopped_by;  // the transient failure or missing answer that ended the cycle
  std::size_t stopped_batch = 0;          // the events of that push
};

void SyncWorker::deliver(std::span<const OutboxEvent> events, Delivery& d) {
  settle(events, settings_.transport->push_events(events), d);
}

// Turns the answer to one push into database changes and entries in d, calling itself on the
// halves of a refused batch. With one bad event among 8, the refused 8 split into 4 and 4, then 2
// and 2, then 1 and 1: seven pushes, seven events marked, one refusal counted. `events` must not
// be empty; cycle_locked returns before an empty batch, and halves of two or more hold at least
// one.
void SyncWorker::settle(std::span<const OutboxEvent> events, PushResult pushed, Delivery& d) {
  const auto& s = settings_;
  auto log = sync_log();
  if (pushed) {
    std::vector<std::string> ids;
    ids.reserve(events.size());
    for (const auto& e : events) ids.push_back(e.event_id);
    const std::int64_t synced_at = platform::unix_now();
    auto marked = s.db.write([ids = std::move(ids), synced_at](db::Connection& c) {
      return mark_outbox_synced(c, ids, synced_at);
    });
    // The endpoint has these events, but their rows are still pending, so a later cycle pushes
    // them again.
    if (!marked) {
      log->error("Olaylar gönderildi fakat SYNCED güncellenemedi: {}", marked.error().display());
      d.mark_failed = true;
      return;
    }
    d.synced += events.size();
    return;
  }
  PushFailure failure = std::move(pushed).error();
  if (failure.kind != PushFailureKind::Refused) {
    d.stopped_by = std::move(failure);
    d.stopped_batch = events.size();
    return;
  }
  if (events.size() > 1) {
    // The refusal may be one event's: each half goes again on its own, and
    // both are heard before either is taken further.
    const auto first = events.first(events.size() / 2);
    const auto second = events.subspan(events.size() / 2);
    PushResult a = s.transport->push_events(first);
    // Recorded as the end of the cycle before the second half is sent, so a failing link is not
    // tried again at once.
    if (!a && a.error().kind != PushFailureKind::Refused) return settle(first, std::move(a), d);
    PushResult b = s.transport->push_events(second);
    // Two halves refused with 422 stop here without a counted attempt, and the cycle then backs
    // off. With 413 and 422 the statuses differ, and each half is settled on its own.
    if (!a && !b && b.error().kind == PushFailureKind::Refused && a.error().status == b.error().status) {
      // Refused alike whatever they hold: the endpoint's answer, no event's.
      d.stopped_by = std::move(a).error();
      d.stopped_batch = events.size();
      return;
    }
    // A half that failed otherwise ends the cycle; the other is not taken further.
    if (!b && b.error().kind != PushFailureKind::Refused) {
      // A delivered first half is still marked, so that its events do not go again; a refused one
      // gets no count in this cycle.
      if (a) settle(first, std::move(a), d);
      if (!d.stopped_by) settle(second, std::move(b), d);
      return;
    }
    settle(first, std::move(a), d);
    if (!d.stopped_by) settle(second, std::move(b), d);
    return;
  }
  log->warn("SyncWorker ağ/aktarım hatası aldı: {}. Hata sayaçları güncelleniyor.", failure.text);
  // Copied before the text is moved into the list, which count_refusals empties before the status
  // is written.
  d.last_refusal = failure.text;
  d.refusals.push_back({events.front().event_id, std::move(failure.text)});
}

void SyncWorker::count_refusals(Delivery& d) {
  if (d.refusals.empty()) return;
  // One job for the cycle's refusals. The outcome is not looked at: an
  // event whose count did not stick is simply pushed again.
  (void)settings_.db.write([refusals = std::move(d.refusals), max = settings_.max_attempts](db::Connection& c) {
    return record_outbox_failures(c, refusals, max);
  });
}

CycleOutcome SyncWorker::cycle_locked() {
  const auto& s = settings_;
  auto log = sync_log();
  if (!revived_) {
    // Set before the attempt, so this worker tries once whatever the outcome; after an error the
    // next try comes with a new worker.
    revived_ = true;
    auto revived = s.db.write([now = platform::unix_now()](db::Connection& c) {
      return revive_endpoint_dead_letters(c, now);
    });
    if (!revived) {
      log->warn("Eski sürümün bekletilen olayları geri alınamadı: {}", revived.error().display());
    } else if (*revived > 0) {
      log->info("Bulut adresi veya oturumu yüzünden bekletilen {} olay yeniden gönderilecek", *revived);
    }
  }
  auto read = pooled_pending_outbox_events(s.db, static_cast<std::int64_t>(s.batch_size));
  // A failed read leaves the status, the failure count and the next wait as they were.
  if (!read) {
    log->error("SyncWorker outbox okuma hatası: {}", read.error().display());
    return CycleOutcome::ReadFailed;
  }
  if (read->empty()) {
    if (s.status) s.status->cleared();
    return CycleOutcome::Idle;
  }
  // The batch is bounded twice, by number in the query and by bytes here; events cut off stay
  // pending for a later cycle. The span points into *read, which has to outlive the delivery.
  const std::span<const OutboxEvent> batch(read->data(), events_within(*read, byte_budget_));
  log->info("SyncWorker {} adet bekleyen olay aktarıma hazırlanıyor", batch.size());

  Delivery d;
  deliver(batch, d);
  // Taken now because count_refusals moves the list away. The counting comes before the stopped_by
  // branch, so refusals found before the cycle was cut short still count.
  const std::size_t refused = d.refusals.size();
  count_refusals(d);
  if (d.synced > 0) log->info("SyncWorker {} olay başarıyla merkezi sunucuya aktarıldı (SYNCED)", d.synced);

  if (d.stopped_by) {
    const PushFailure& f = *d.stopped_by;
    transient_failures_ += 1;
    // A dated wait beyond the cap is no guide (the endpoint's clock may be
    // off): the plain backoff holds.
    auto asked = f.retry_after;
    // With a cap of one hour, a date three hours ahead is dropped, while a plain 10800 seconds is
    // kept and backoff_wait cuts it to the hour.
    if (asked && f.retry_after_dated && *asked > s.backoff.retry_after_limit) asked.reset();
    next_wait_ = backoff_wait(s.backoff, transient_failures_, asked, jitter_fraction());
    // A push that ran out of its time was too large for the link: smaller ones next.
    if (f.timed_out && d.stopped_batch > 1) byte_budget_ = std::max<std::size_t>(byte_budget_ / 2, 1);
    if (s.status) s.status->failed(f.text);
    // One warning per outage; the repeats go to the debug level.
    const auto level = transient_failures_ == 1 ? spdlog::level::warn : spdlog::level::debug;
    if (f.kind == PushFailureKind::NoAnswer) {
      log->log(level, "SyncWorker merkezi sunucuya ulaşamadı: {}. Olaylar bekliyor, deneme sayaçları değişmedi.",
               f.text);
    } else {
      log->log(level, "SyncWorker sunucudan geçici yanıt aldı: {}. Olaylar bekliyor, {} sonra yeniden denenecek.",
               f.text, short_duration(next_wait_));
    }
    // A batch whose halves were refused alike also ends here as Deferred.
    return f.kind == PushFailureKind::NoAnswer ? CycleOutcome::Unreachable : CycleOutcome::Deferred;
  }

  transient_failures_ = 0;
  next_wait_ = s.interval;
  // Grows back by doubling after a delivery: with batch_bytes 1000 and a budget of 250, the next
  // is 500, then 1000. From half upwards it jumps to the full size, so it never exceeds
  // batch_bytes.
  if (d.synced > 0) byte_budget_ = byte_budget_ >= s.batch_bytes / 2 ? s.batch_bytes : byte_budget_ * 2;
  if (s.status) {
    // A refusal is shown even if other events went through. After a failed mark alone, the earlier
    // text stays, neither replaced nor cleared.
    if (d.last_refusal) {
      s.status->failed(*d.last_refusal);
    } else if (!d.mark_failed) {
      s.status->cleared();
    }
  }
  // A cycle with both a refusal and a failed mark reports Refused.
  if (refused > 0) return CycleOutcome::Refused;
  return d.mark_failed ? CycleOutcome::MarkFailed : CycleOutcome::Synced;
}

std::expected<std::shared_ptr<SyncWorker>, std::string> start_sync_worker(db::DbState db,
                                                                           std::shared_ptr<SyncTransport> transport,
                                                                           SyncWorkerMode mode,
                                                                           SyncWorkerOptions options) {
  SyncWorkerSettings settings;
  settings.interval = options.interval;
  settings.db = std::move(db);
  settings.transport = std::move(transport);
  settings.trigger_receiver = std::make_shared<TriggerChannel>(kTriggerCapacity);
  settings.batch_size = options.batch_size;
  settings.batch_bytes = options.batch_bytes;
  settings.max_attempts = options.max_attempts;
  settings.backoff = options.backoff;
  settings.status = std::make_shared<PushStatus>();
  std::shared_ptr<SyncWorker> worker(new SyncWorker(std::move(settings)));

  if (mode == SyncWorkerMode::OnTrigger) {
    // The worker owns the channel and the channel holds this function; a shared_ptr here would
    // close the ring and the worker would never be destroyed.
    std::weak_ptr<SyncWorker> weak = worker;
    worker->settings_.trigger_receiver->set_direct_receiver([weak] {
      if (auto w = weak.lock()) {
        sync_log()->info("SyncWorker manuel tetiklendi, anlık paket işleniyor");
        (void)w->run_cycle();
      }
    });
    return worker;
  }
  try {
    // The raw pointer stays valid because the destructor joins the thread before the members go. A
    // shared_ptr would let the running loop keep its own worker alive.
    worker->thread_ = std::thread([w = worker.get()] { w->loop(); });
  } catch (const std::system_error& e) {
    return std::unexpected(fmt::format("SyncWorker thread başlatılamadı: {}", e.what()));
  }
  return worker;
}

}  // namespace pelvaro::sync
