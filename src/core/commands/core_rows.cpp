// Core runtime commands: status and tenant binding.
#include "core/command.hpp"
#include "core/status.hpp"
#include "core/tenant.hpp"

namespace pelvaro::core {

// Appends the core rows, passing each function directly as its handler.
void add_core_rows(CommandTable& t) {
  t.push_back(task_command("db_status", db_status, db_handle));
  t.push_back(sync_command("ping", system_info_now));
  // uid is read before the two optional arguments, so a call with a bad uid fails on it first.
  // Default arguments do not survive passing the function itself, hence a descriptor for each
  // parameter.
  t.push_back(task_command("bind_local_db_tenant", bind_local_db_tenant, db_handle, arg<std::string>("uid"),
                           arg<std::optional<std::string>>("name"), arg<std::optional<bool>>("replaceOwner")));
  t.push_back(task_command("get_local_db_tenant", get_local_db_tenant, db_handle));
}

}  // namespace pelvaro::core
