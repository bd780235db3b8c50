#include "core/core.hpp"

#include <filesystem>

#include "catalog/bulk_import.hpp"
#include "http_api/local_http_api.hpp"
#include "platform/log.hpp"
#include "invoicing/past_sales.hpp"
#include "sync/sync_worker.hpp"
#include "sync/transport_choice.hpp"
#include "db/try.hpp"
#include "db/writer_queue.hpp"

namespace pelvaro::core {

db::DbResult<std::unique_ptr<Core>> Core::start(StartOptions options) {
  std::unique_ptr<Core> core(new Core());
  core->db_path_ = options.db_path ? *options.db_path : db::resolve_database_path();
  auto opened = TRY(db::open_database(core->db_path_, options.database));
  core->database_ = std::move(opened);
  core->registry_.db = &core->database_.state;
  // An import a kill or a power cut left unfinished is taken out before any
  // command runs. One whose undoing fails (a disk still full) stays marked:
  // the next import takes it out first.
  if (auto undone = catalog::undo_unfinished_import(core->database_.state); !undone) {
    platform::logger("pelvaro_pos")->warn("yarım kalan içe aktarma geri alınamadı: {}", undone.error().display());
  } else if (*undone > 0) {
    core->notices_.push_back(catalog::unfinished_import_notice(*undone));
    platform::logger("pelvaro_pos")->warn("{}", core->notices_.back());
  }
  // Background services are started here as they are built.
  // Local HTTP API: a port that cannot be bound is logged and the program runs
  // on without it.
  if (options.background_services) {
    http_api::LocalApiOptions api_options;
    if (!db::is_memory_path(core->db_path_)) {
      api_options.token_dir = std::filesystem::absolute(core->db_path_).parent_path();
      api_options.database_path = core->db_path_;
    }
    std::shared_ptr<http_api::LocalHttpApi> api =
        http_api::start_local_http_api(core->database_.state, std::move(api_options));
    if (api) {
      core->api_address_ = api->address();
      core->stop_services_.push_back([api] { api->stop(); });
    }
    // Completed sales still without an invoice get one, in the background and
    // silently (shutdown waits for it like for any task).
    core->tasks_.spawn([db = &core->database_.state] { invoicing::sync_past_sales_at_startup(*db); });
  }
  // Sync: one transport per process. With the background services the worker
  // runs on its own thread; without them (a one-shot `call`, tests) no thread
  // runs and trigger_sync runs one push cycle before it answers.
  auto sync_worker = sync::start_sync_worker(
      core->database_.state, sync::sync_transport_from_environment(),
      options.background_services ? sync::SyncWorkerMode::Background : sync::SyncWorkerMode::OnTrigger,
      sync::configured_sync_worker_options());
  if (!sync_worker) return std::unexpected(db::DbError::internal(std::move(sync_worker).error()));
  core->registry_.worker = &(*sync_worker)->handle();
  core->stop_services_.push_back([worker = *sync_worker] { worker->stop(); });
  core->dispatcher_ = std::make_unique<Dispatcher>(command_table(), core->registry_, core->tasks_);
  return core;
}

Core::~Core() { shutdown(); }

Outcome Core::call(std::string_view name, std::string payload_json, platform::AppHandle* app) {
  // The caller waits for the answer anyway, so the command runs on its
  // thread: no hand-over to a task thread and back, no wake-up for either.
  // Its writer jobs too, when the writer is idle, as on a task thread:
  // handed to the writer thread, each cost two wake-ups, and on crowded
  // cores each wake-up waits for a core.
  struct OwnWriterJobs {
    bool before = db::runs_own_writer_jobs();
    OwnWriterJobs() { db::run_own_writer_jobs(true); }
    ~OwnWriterJobs() { db::run_own_writer_jobs(before); }
  } own_jobs;
  std::optional<Outcome> answer;
  Reply reply{[&answer](std::string json) { answer.emplace(std::move(json)); },
              [&answer](std::string error) { answer.emplace(std::unexpected(std::move(error))); }};
  if (!dispatcher_->run_here(name, Payload{std::move(payload_json), false}, app, std::move(reply))) {
    return std::unexpected(Dispatcher::not_found_text(name));
  }
  if (answer) return std::move(*answer);
  return std::unexpected(std::string("İç Sistem Hatası: komut yanıtsız kaldı"));
}

void Core::shutdown() {
  if (stopped_) return;
  stopped_ = true;
  tasks_.wait_idle();
  for (auto it = stop_services_.rbegin(); it != stop_services_.rend(); ++it) (*it)();
  stop_services_.clear();
  registry_ = {};
  database_.close();
}

}  // namespace pelvaro::core
