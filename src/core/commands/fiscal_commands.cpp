// Fiscal day closing commands.
#include "core/command.hpp"

namespace pelvaro::core {

void add_fiscal_commands(CommandTable& t) {
  using Text = std::string;
  using OptText = std::optional<std::string>;
  t.push_back(task_command("close_fiscal_day", pending, db_handle, arg<OptText>("registerCode")));
  t.push_back(task_command("get_open_day_summary", pending, db_handle, arg<OptText>("registerCode")));
  t.push_back(task_command("list_z_reports", pending, db_handle, arg<OptText>("registerCode"),
                           arg<std::optional<std::int64_t>>("limit")));
  t.push_back(task_command("get_z_report_by_id", pending, db_handle, arg<Text>("id")));
  t.push_back(task_command("get_next_invoice_number", pending, db_handle, arg<OptText>("registerCode"),
                           arg<std::optional<std::int32_t>>("year")));
  t.push_back(task_command("peek_next_invoice_number", pending, db_handle, arg<OptText>("registerCode"),
                           arg<std::optional<std::int32_t>>("year")));
}

}  // namespace pelvaro::core
