// Fiscal day closing commands.
#include "core/command.hpp"
#include "fiscal/end_of_day.hpp"
#include "fiscal/fiscal_reads.hpp"
#include "fiscal/invoice_sequencer.hpp"

namespace pelvaro::core {

// Adds the fiscal day, Z report and invoice number commands with the fiscal functions bound
// directly, so each binder list must follow the parameter order of the function itself. A changed
// parameter type has to be matched here, in the template argument of arg.
void add_fiscal_rows(CommandTable& t) {
  using Text = std::string;
  using OptText = std::optional<std::string>;
  using OptYear = std::optional<std::int32_t>;
  t.push_back(task_command("close_fiscal_day", fiscal::close_fiscal_day, db_handle, arg<OptText>("registerCode")));
  t.push_back(
      task_command("get_open_day_summary", fiscal::get_open_day_summary, db_handle, arg<OptText>("registerCode")));
  // The limit is a signed 64-bit optional, while the year in the invoice number entries is a
  // 32-bit one.
  t.push_back(task_command("list_z_reports", fiscal::pooled_z_report_list, db_handle, arg<OptText>("registerCode"),
                           arg<std::optional<std::int64_t>>("limit")));
  t.push_back(task_command("get_z_report_by_id", fiscal::pooled_z_report, db_handle, arg<Text>("id")));
  t.push_back(task_command("get_next_invoice_number", fiscal::get_next_invoice_number, db_handle,
                           arg<OptText>("registerCode"), arg<OptYear>("year")));
  t.push_back(task_command("peek_next_invoice_number", fiscal::peek_next_invoice_number, db_handle,
                           arg<OptText>("registerCode"), arg<OptYear>("year")));
}

}  // namespace pelvaro::core
