// Accounting and treasury commands.
#include "accounting/account_deletion.hpp"
#include "accounting/accounting_listings.hpp"
#include "accounting/account_payments.hpp"
#include "accounting/cash_bank_accounts.hpp"
#include "accounting/cheques.hpp"
#include "accounting/current_accounts.hpp"
#include "accounting/dashboard.hpp"
#include "accounting/expenses.hpp"
#include "accounting/journal_listings.hpp"
#include "accounting/virman.hpp"
#include "core/command.hpp"
#include "json/types/accounting_types.hpp"
#include "json/types/invoice_types.hpp"

namespace pelvaro::core {

// Appends the accounting rows with the database handle declared first, the place where the
// handlers take it, so the functions serve as handlers without a lambda between. The handle is
// also read first: a call with neither a database nor a valid payload is answered with the missing
// `db` text. A function passed this way loses its default arguments, so a parameter added to one
// needs a descriptor here, in the same position.
void add_accounting_rows(CommandTable& t) {
  using Text = std::string;
  using OptText = std::optional<std::string>;
  t.push_back(task_command("erp_list_accounts", accounting::erp_list_accounts, db_handle, arg<OptText>("accountType"),
                           arg<std::optional<bool>>("includeInactive")));
  // The descriptor's record type decides how the JSON under `payload` is read and which
  // argument_refusal overload, if there is one, checks it before the handler starts.
  t.push_back(task_command("erp_create_account", accounting::erp_create_account, db_handle, arg<CreateAccountPayload>("payload")));
  t.push_back(task_command("erp_update_account", accounting::erp_update_account, db_handle, arg<UpdateAccountPayload>("payload")));
  t.push_back(task_command("erp_delete_account", accounting::erp_delete_account, db_handle, arg<Text>("accountId")));
  t.push_back(task_command("erp_bulk_delete_accounts", accounting::erp_bulk_delete_accounts, db_handle,
                           arg<std::vector<Text>>("accountIds")));
  t.push_back(task_command("erp_reactivate_account", accounting::erp_reactivate_account, db_handle, arg<Text>("accountId")));
  t.push_back(task_command("erp_get_account_statement", accounting::erp_get_account_statement, db_handle, arg<Text>("accountId")));
  t.push_back(task_command("erp_record_account_payment", accounting::erp_record_account_payment, db_handle,
                           arg<AccountPaymentPayload>("payload")));
  // needs_database comes from db_handle alone, so a row without JSON arguments still counts as one
  // that needs the database.
  t.push_back(task_command("erp_list_cash_bank_accounts", accounting::erp_list_cash_bank_accounts, db_handle));
  t.push_back(task_command("erp_create_cash_bank_account", accounting::erp_create_cash_bank_account, db_handle,
                           arg<CreateCashBankAccountPayload>("payload")));
  t.push_back(task_command("erp_delete_cash_bank_account", accounting::erp_delete_cash_bank_account, db_handle,
                           arg<Text>("accountId")));
  t.push_back(task_command("erp_execute_virman", accounting::erp_execute_virman, db_handle, arg<ExecuteVirmanPayload>("payload")));
  t.push_back(task_command("erp_list_expenses", accounting::erp_list_expenses, db_handle, arg<OptText>("accountId"),
                           arg<std::optional<std::int64_t>>("limit")));
  t.push_back(task_command("erp_list_expense_categories", accounting::erp_list_expense_categories, db_handle));
  // The amount is an integer in kuruş, so 12.50 lira arrives as 1250. money_arg checks it right
  // after reading it, and a refusal names the field as given here. Reading stops there: receiptNo
  // and description are not looked at, and the handler does not run.
  t.push_back(task_command("erp_record_expense", accounting::erp_record_expense, db_handle, arg<Text>("categoryId"),
                           arg<Text>("cashBankAccountId"), money_arg("amount", "Masraf tutarı"), arg<OptText>("receiptNo"),
                           arg<OptText>("description")));
  t.push_back(task_command("erp_delete_expense", accounting::erp_delete_expense, db_handle, arg<Text>("expenseId")));
  t.push_back(task_command("erp_list_cheques", accounting::erp_list_cheques, db_handle));
  t.push_back(task_command("erp_create_cheque", accounting::erp_create_cheque, db_handle, arg<CreateChequePayload>("payload")));
  // The first two texts share one type and the two optional accounts share another, so a swap
  // within either pair compiles and hands the handler the wrong value. Keep the descriptors in the
  // order of the handler's parameters; the keys are used only to find the values in the JSON.
  t.push_back(task_command("erp_update_cheque_status", accounting::erp_update_cheque_status, db_handle, arg<Text>("id"),
                           arg<Text>("newStatus"), arg<OptText>("cashBankAccountId"),
                           arg<OptText>("endorseeAccountId")));
  t.push_back(task_command("erp_list_journal_entries", accounting::erp_list_journal_entries, db_handle,
                           arg<std::optional<std::uint64_t>>("limit")));
  t.push_back(task_command("erp_get_invoice_journal_entry", accounting::erp_get_invoice_journal_entry, db_handle,
                           arg<Text>("invoiceId")));
  t.push_back(task_command("erp_get_dashboard_metrics", accounting::erp_get_dashboard_metrics, db_handle));
  // The month is not an argument: the handler is given the database and nothing else from the
  // call.
  t.push_back(task_command("erp_get_month_financials", accounting::erp_get_month_financials, db_handle));
}

}  // namespace pelvaro::core
