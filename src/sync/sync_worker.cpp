#include "sync/sync_worker.hpp"

#include <fmt/format.h>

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
  if (d.count() % 1000 == 0) return fmt::format("{}s", d.count() / 1000);
  return fmt::format("{}ms", d.count());
}

}  // namespace

#if PELVARO_TEST_HOOKS
namespace {
std::mutex g_interval_mu;
std::optional<std::chrono::milliseconds> g_test_interval;
}  // namespace

namespace test_hooks {
void set_sync_interval(std::optional<std::chrono::milliseconds> interval) {
  std::lock_guard lock(g_interval_mu);
  g_test_interval = interval;
}
}  // namespace test_hooks
#endif

SyncWorkerOptions configured_sync_worker_options() {
  SyncWorkerOptions options;
#if PELVARO_TEST_HOOKS
  std::lock_guard lock(g_interval_mu);
  if (g_test_interval) options.interval = *g_test_interval;
#endif
  return options;
}

SyncWorker::SyncWorker(SyncWorkerSettings settings) : settings_(std::move(settings)) {
  handle_.trigger_sender = settings_.trigger_receiver;
  handle_.transport = settings_.transport;
}

SyncWorker::~SyncWorker() { stop(); }

void SyncWorker::stop() {
  settings_.trigger_receiver->close_receiver();
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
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
    const auto wake = channel->wait_until(std::chrono::steady_clock::now() + settings_.interval);
    if (wake == TriggerChannel::Wake::Closed) return;
    if (wake == TriggerChannel::Wake::Trigger) sync_log()->info("SyncWorker manuel tetiklendi, anlık paket işleniyor");
    if (run_cycle() == CycleOutcome::Stopped) return;
  }
}

CycleOutcome SyncWorker::run_cycle() {
  std::lock_guard lock(cycle_mu_);
  if (stopped_) return CycleOutcome::Stopped;
  cycles_started_.fetch_add(1);
  const CycleOutcome outcome = cycle_locked();
  cycles_finished_.fetch_add(1);
  return outcome;
}

CycleOutcome SyncWorker::cycle_locked() {
  const auto& s = settings_;
  auto log = sync_log();
  auto batch = pooled_pending_outbox_events(s.db, static_cast<std::int64_t>(s.batch_size));
  if (!batch) {
    log->error("SyncWorker outbox okuma hatası: {}", batch.error().display());
    return CycleOutcome::ReadFailed;
  }
  if (batch->empty()) return CycleOutcome::Idle;
  log->info("SyncWorker {} adet bekleyen olay aktarıma hazırlanıyor", batch->size());

  auto pushed = s.transport->push_events(*batch);
  if (pushed) {
    unreachable_reported_ = false;
    std::vector<std::string> ids;
    ids.reserve(batch->size());
    for (const auto& e : *batch) ids.push_back(e.event_id);
    const std::int64_t synced_at = platform::unix_now();
    auto marked = s.db.write([ids = std::move(ids), synced_at](db::Connection& c) {
      return mark_outbox_synced(c, ids, synced_at);
    });
    if (!marked) {
      log->error("Olaylar gönderildi fakat SYNCED güncellenemedi: {}", marked.error().display());
      return CycleOutcome::MarkFailed;
    }
    log->info("SyncWorker {} olay başarıyla merkezi sunucuya aktarıldı (SYNCED)", batch->size());
    return CycleOutcome::Synced;
  }

  const PushFailure& failure = pushed.error();
  if (!failure.answered) {
    // Nothing reached the endpoint: this was no delivery attempt, so the
    // events keep their counts and wait for the next cycle. One warning per
    // outage; the repeats go to the debug level.
    const auto level = unreachable_reported_ ? spdlog::level::debug : spdlog::level::warn;
    log->log(level, "SyncWorker merkezi sunucuya ulaşamadı: {}. Olaylar bekliyor, deneme sayaçları değişmedi.",
             failure.text);
    unreachable_reported_ = true;
    return CycleOutcome::Unreachable;
  }
  unreachable_reported_ = false;
  log->warn("SyncWorker ağ/aktarım hatası aldı: {}. Hata sayaçları güncelleniyor.", failure.text);
  // One job per event, each awaited before the next; the outcomes are not
  // looked at: an event whose count did not stick is simply pushed again.
  for (const auto& e : *batch) {
    (void)s.db.write([id = e.event_id, text = failure.text, max = s.max_attempts](db::Connection& c) {
      return record_outbox_failure(c, id, text, max);
    });
  }
  return CycleOutcome::Refused;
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
  settings.max_attempts = options.max_attempts;
  std::shared_ptr<SyncWorker> worker(new SyncWorker(std::move(settings)));

  if (mode == SyncWorkerMode::OnTrigger) {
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
    worker->thread_ = std::thread([w = worker.get()] { w->loop(); });
  } catch (const std::system_error& e) {
    return std::unexpected(fmt::format("SyncWorker thread başlatılamadı: {}", e.what()));
  }
  return worker;
}

}  // namespace pelvaro::sync
