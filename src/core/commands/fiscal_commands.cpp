// Fiscal day closing commands.
#include "core/command.hpp"
#include "fiscal/end_of_day.hpp"
#include "fiscal/fiscal_reads.hpp"
#include "fiscal/invoice_sequencer.hpp"

namespace pelvaro::core {

// Adds the fiscal day, Z report and invoice number commands to the table; each entry ties a
// command name to a small lambda and to the binders that fill its parameters. Binders are matched
// by position, so db_handle comes first and the named arguments follow in the lambda's order. The
// lambdas pass the values on untouched, so what an empty register code, limit or year means is
// settled in the fiscal functions. As task commands they run on the task pool when dispatched.
void add_fiscal_commands(CommandTable& t) {
  using Text = std::string;
  using OptText = std::optional<std::string>;
  using OptYear = std::optional<std::int32_t>;
  t.push_back(task_command(
      "close_fiscal_day",
      [](const db::DbState& db, const OptText& register_code) { return fiscal::close_fiscal_day(db, register_code); },
      db_handle, arg<OptText>("registerCode")));
  t.push_back(task_command(
      "get_open_day_summary",
      [](const db::DbState& db, const OptText& register_code) {
        return fiscal::get_open_day_summary(db, register_code);
      },
      db_handle, arg<OptText>("registerCode")));
  t.push_back(task_command(
      "list_z_reports",
      [](const db::DbState& db, const OptText& register_code, std::optional<std::int64_t> limit) {
        return fiscal::pooled_z_report_list(db, register_code, limit);
      },
      db_handle, arg<OptText>("registerCode"), arg<std::optional<std::int64_t>>("limit")));
  // The id is a plain string here, not an optional one as the register code is elsewhere, so the
  // handler has no empty case to deal with.
  t.push_back(task_command(
      "get_z_report_by_id", [](const db::DbState& db, const Text& id) { return fiscal::pooled_z_report(db, id); },
      db_handle, arg<Text>("id")));
  t.push_back(task_command(
      "get_next_invoice_number",
      [](const db::DbState& db, const OptText& register_code, OptYear year) {
        return fiscal::get_next_invoice_number(db, register_code, year);
      },
      db_handle, arg<OptText>("registerCode"), arg<OptYear>("year")));
  // Takes the same keys and types as get_next_invoice_number, so only the command name and the
  // function behind it tell the two apart.
  t.push_back(task_command(
      "peek_next_invoice_number",
      [](const db::DbState& db, const OptText& register_code, OptYear year) {
        return fiscal::peek_next_invoice_number(db, register_code, year);
      },
      db_handle, arg<OptText>("registerCode"), arg<OptYear>("year")));
}

}  // namespace pelvaro::core
