// Cloud sync and catalog bootstrap commands.
#include "core/command.hpp"
#include "sync/bootstrap.hpp"
#include "sync/demo_catalog.hpp"
#include "sync/sync_commands.hpp"

namespace pelvaro::core {

// Adds the sync and catalog bootstrap commands, which reach the database, the sync worker or the
// app through handles, not through the payload. The online status pair is sync and answers on the
// calling thread. trigger_sync is a task command, as it can run a whole push cycle before it
// answers.
void add_sync_rows(CommandTable& t) {
  using OptText = std::optional<std::string>;
  t.push_back(task_command("trigger_sync", sync::trigger_sync, worker_handle));
  t.push_back(task_command("get_outbox_stats", sync::get_outbox_stats, db_handle, worker_handle));
  t.push_back(sync_command("get_sync_online_status", sync::get_sync_online_status, worker_handle));
  t.push_back(sync_command("set_sync_online_status", sync::set_sync_online_status, worker_handle, arg<bool>("online")));
  t.push_back(task_command("trigger_catalog_bootstrap", sync::trigger_catalog_bootstrap, app_handle, db_handle, arg<OptText>("downloadUrl")));
  t.push_back(task_command("bootstrap_demo_snapshot", sync::bootstrap_demo_snapshot, app_handle, db_handle));
}

}  // namespace pelvaro::core
