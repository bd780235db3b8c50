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

// Appends the accounting rows with the database handle declared last. The entry reads its
// descriptors in order and stops at the first failure, so a bad argument is reported here before a
// missing database is. Values reach the handler by position, and the accounting functions called
// here take the database first, so the lambdas turn the order round. The values stay alive until
// the result has been written as JSON, so a lambda may take them by const reference or by value
// and move them on.
void add_accounting_commands(CommandTable& t) {
  using Text = std::string;
  using OptText = std::optional<std::string>;
  t.push_back(task_command(
      "erp_list_accounts",
      [](OptText type, std::optional<bool> inactive, const db::DbState& db) {
        return accounting::erp_list_accounts(db, std::move(type), inactive);
      },
      arg<OptText>("accountType"), arg<std::optional<bool>>("includeInactive"), db_handle));
  // The record sits one level down in the call's JSON, as in {"payload": {...}}. If its type has
  // an argument_refusal overload, read_param applies it before the lambda runs, so a refused
  // record never reaches the database code.
  t.push_back(task_command(
      "erp_create_account",
      [](const CreateAccountPayload& p, const db::DbState& db) { return accounting::erp_create_account(db, p); },
      arg<CreateAccountPayload>("payload"), db_handle));
  t.push_back(task_command(
      "erp_update_account",
      [](const UpdateAccountPayload& p, const db::DbState& db) { return accounting::erp_update_account(db, p); },
      arg<UpdateAccountPayload>("payload"), db_handle));
  t.push_back(task_command(
      "erp_delete_account", [](const Text& id, const db::DbState& db) { return accounting::erp_delete_account(db, id); },
      arg<Text>("accountId"), db_handle));
  // The id list goes to the handler whole, in one call. This row adds no rule of its own for an
  // empty list or repeated ids.
  t.push_back(task_command(
      "erp_bulk_delete_accounts",
      [](const std::vector<Text>& ids, const db::DbState& db) { return accounting::erp_bulk_delete_accounts(db, ids); },
      arg<std::vector<Text>>("accountIds"), db_handle));
  t.push_back(task_command(
      "erp_reactivate_account",
      [](const Text& id, const db::DbState& db) { return accounting::erp_reactivate_account(db, id); },
      arg<Text>("accountId"), db_handle));
  t.push_back(task_command(
      "erp_get_account_statement",
      [](Text id, const db::DbState& db) { return accounting::erp_get_account_statement(db, std::move(id)); },
      arg<Text>("accountId"), db_handle));
  t.push_back(task_command(
      "erp_record_account_payment",
      [](const AccountPaymentPayload& p, const db::DbState& db) { return accounting::erp_record_account_payment(db, p); },
      arg<AccountPaymentPayload>("payload"), db_handle));
  // With the database as the only parameter there is no order to turn round, so the function is
  // the handler itself. No JSON argument is declared, so the entry never asks for the call
  // document, and argument text that is not JSON goes unnoticed by it.
  t.push_back(task_command("erp_list_cash_bank_accounts", accounting::erp_list_cash_bank_accounts, db_handle));
  t.push_back(task_command(
      "erp_create_cash_bank_account",
      [](const CreateCashBankAccountPayload& p, const db::DbState& db) {
        return accounting::erp_create_cash_bank_account(db, p);
      },
      arg<CreateCashBankAccountPayload>("payload"), db_handle));
  t.push_back(task_command(
      "erp_delete_cash_bank_account",
      [](const Text& id, const db::DbState& db) { return accounting::erp_delete_cash_bank_account(db, id); },
      arg<Text>("accountId"), db_handle));
  t.push_back(task_command(
      "erp_execute_virman",
      [](const ExecuteVirmanPayload& p, const db::DbState& db) { return accounting::erp_execute_virman(db, p); },
      arg<ExecuteVirmanPayload>("payload"), db_handle));
  t.push_back(task_command(
      "erp_list_expenses",
      [](OptText account, std::optional<std::int64_t> limit, const db::DbState& db) {
        return accounting::erp_list_expenses(db, std::move(account), limit);
      },
      arg<OptText>("accountId"), arg<std::optional<std::int64_t>>("limit"), db_handle));
  t.push_back(task_command("erp_list_expense_categories", accounting::erp_list_expense_categories, db_handle));
  t.push_back(task_command(
      "erp_record_expense",
      [](Text category, Text account, std::int64_t amount, OptText receipt, OptText description,
         const db::DbState& db) {
        // The braces build one argument from five values by position. The category and the account
        // are both strings, and the receipt and the description both optional strings, so swapping
        // either pair still compiles and puts each value in the other's place.
        return accounting::erp_record_expense(
            db, {std::move(category), std::move(account), amount, std::move(receipt), std::move(description)});
      },
      arg<Text>("categoryId"), arg<Text>("cashBankAccountId"), arg<std::int64_t>("amount"), arg<OptText>("receiptNo"),
      arg<OptText>("description"), db_handle));
  t.push_back(task_command(
      "erp_delete_expense",
      [](Text id, const db::DbState& db) { return accounting::erp_delete_expense(db, std::move(id)); },
      arg<Text>("expenseId"), db_handle));
  t.push_back(task_command("erp_list_cheques", accounting::erp_list_cheques, db_handle));
  t.push_back(task_command(
      "erp_create_cheque",
      [](const CreateChequePayload& p, const db::DbState& db) { return accounting::erp_create_cheque(db, p); },
      arg<CreateChequePayload>("payload"), db_handle));
  // Only position ties a key to a lambda parameter. The id and the new status are both strings, so
  // exchanging their two descriptors would compile and pass the status as the id.
  t.push_back(task_command(
      "erp_update_cheque_status",
      [](const Text& id, const Text& status, const OptText& account, const db::DbState& db) {
        return accounting::erp_update_cheque_status(db, id, status, account);
      },
      arg<Text>("id"), arg<Text>("newStatus"), arg<OptText>("cashBankAccountId"), db_handle));
  // The descriptor's type must match the lambda's. An optional<int64_t> holding -1 would convert
  // silently to the unsigned parameter as 18446744073709551615, so change both together. The limit
  // of erp_list_expenses is signed on both sides.
  t.push_back(task_command(
      "erp_list_journal_entries",
      [](std::optional<std::uint64_t> limit, const db::DbState& db) {
        return accounting::erp_list_journal_entries(db, limit);
      },
      arg<std::optional<std::uint64_t>>("limit"), db_handle));
  t.push_back(task_command(
      "erp_get_invoice_journal_entry",
      [](Text id, const db::DbState& db) { return accounting::erp_get_invoice_journal_entry(db, std::move(id)); },
      arg<Text>("invoiceId"), db_handle));
  t.push_back(task_command("erp_get_dashboard_metrics", accounting::erp_get_dashboard_metrics, db_handle));
}

}  // namespace pelvaro::core
