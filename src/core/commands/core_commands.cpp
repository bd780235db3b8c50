// Core runtime commands: status and tenant binding.
#include "core/command.hpp"
#include "core/status.hpp"
#include "core/tenant.hpp"

namespace pelvaro::core {

// Appends the core rows; the first descriptor of a row is the first thing its entry checks.
void add_core_commands(CommandTable& t) {
  t.push_back(task_command("db_status", db_status, db_handle));
  // With no descriptors, both folds in make_command run over an empty pack and give false, so
  // needs_database is false.
  t.push_back(sync_command("ping", system_info_now));
  t.push_back(task_command(
      "bind_local_db_tenant",
      [](const db::DbState& db, const std::string& uid) { return bind_local_db_tenant(db, uid); }, db_handle,
      arg<std::string>("uid")));
}

}  // namespace pelvaro::core
