#pragma once
// Current accounts, cash/bank/terminal accounts, transfers, expenses and the
// dashboard: the payloads the back office sends and the rows it lists.
//
// Balances of current accounts: positive is owed to the shop (receivable),
// negative is owed by the shop (payable). Money is kuruş, times Unix seconds.
// The readers take the values as sent; trimming, upper-casing, blank checks
// and ranges are the accounting commands' business.
#include <cstdint>
#include <optional>
#include <string>

#include "json/record.hpp"

namespace pelvaro {

// erp_create_account. An id that names an existing account updates and
// reactivates it; none or blank makes a new id.
struct CreateAccountPayload {
  std::optional<std::string> id;
  std::string account_type;  // "CUSTOMER" or "SUPPLIER"
  std::string code;          // may be blank: the command makes one
  std::string name;
  std::optional<std::string> tax_office;
  std::optional<std::string> tax_number;
  std::optional<std::string> phone;
  std::optional<std::string> email;
  std::optional<std::string> address;
  std::int64_t credit_limit = 0;
  std::optional<std::int64_t> initial_balance;  // none: 0
  friend bool operator==(const CreateAccountPayload&, const CreateAccountPayload&) = default;
};

// erp_update_account: the account named by `id`.
struct UpdateAccountPayload {
  std::string id;
  std::string account_type;
  std::string code;
  std::string name;
  std::optional<std::string> tax_office;
  std::optional<std::string> tax_number;
  std::optional<std::string> phone;
  std::optional<std::string> email;
  std::optional<std::string> address;
  std::int64_t credit_limit = 0;
  // The card's `updated_at` when the form read it: a card changed since is
  // not written over.
  std::optional<std::int64_t> expected_updated_at;
  friend bool operator==(const UpdateAccountPayload&, const UpdateAccountPayload&) = default;
};

// erp_create_cash_bank_account.
struct CreateCashBankAccountPayload {
  std::string account_type;  // "CASH", "BANK" or "POS"
  std::string name;
  std::optional<std::string> code;
  std::optional<std::string> currency;  // none: "TRY"
  std::optional<std::int64_t> initial_balance;
  friend bool operator==(const CreateCashBankAccountPayload&, const CreateCashBankAccountPayload&) = default;
};

// erp_execute_virman: a transfer between two cash/bank/terminal accounts.
struct ExecuteVirmanPayload {
  std::string from_account_id;
  std::string to_account_id;
  std::int64_t amount = 0;
  std::optional<std::string> notes;  // none: "Hesaplar Arası Virman"
  friend bool operator==(const ExecuteVirmanPayload&, const ExecuteVirmanPayload&) = default;
};

// erp_record_account_payment: a collection from or a payment to a current
// account. The three middle fields may be left off the array form.
struct AccountPaymentPayload {
  std::string account_id;
  std::string payment_type;  // "COLLECTION" or "PAYMENT"
  std::int64_t amount = 0;
  std::optional<std::string> cash_bank_account_id;
  std::optional<std::string> bank_account_id;  // used when the one above is none
  std::optional<bool> affect_cash;             // none: the command decides
  std::optional<std::string> description;
  friend bool operator==(const AccountPaymentPayload&, const AccountPaymentPayload&) = default;
};

// One row of erp_list_accounts.
struct AccountRow {
  std::string id;
  std::string account_type;
  std::string code;
  std::string name;
  std::optional<std::string> tax_office;
  std::optional<std::string> tax_number;
  std::optional<std::string> phone;
  std::optional<std::string> email;
  std::optional<std::string> address;
  std::int64_t credit_limit = 0;
  std::int64_t current_balance = 0;
  bool is_active = true;
  std::int64_t created_at = 0;
  // The last change of the card or its balance; absent on a card never changed.
  std::optional<std::int64_t> updated_at;
  friend bool operator==(const AccountRow&, const AccountRow&) = default;
};

// One ledger entry of erp_get_account_statement.
struct AccountTransactionRow {
  std::string id;
  std::string account_id;
  std::int64_t date = 0;
  std::string doc_type;  // "DEVİR", "TAHSİLAT", "ÖDEME", …
  std::int64_t debit = 0;
  std::int64_t credit = 0;
  std::int64_t balance_after = 0;
  std::optional<std::string> description;
  std::optional<std::string> reference_id;
  friend bool operator==(const AccountTransactionRow&, const AccountTransactionRow&) = default;
};

// One cash, bank or terminal account.
struct CashBankAccountRow {
  std::string id;
  std::string account_type;
  std::string code;
  std::string name;
  std::string currency;
  std::int64_t balance = 0;
  bool is_default = false;
  friend bool operator==(const CashBankAccountRow&, const CashBankAccountRow&) = default;
};

// One row of erp_list_expenses.
struct ExpenseRow {
  std::string id;
  std::string category_id;
  std::string category_name;  // "Genel Gider" when the category is gone
  std::string cash_bank_account_id;
  std::string account_name;   // "Kasa" when the account is gone
  std::int64_t amount = 0;
  std::int64_t expense_date = 0;
  std::optional<std::string> receipt_no;
  std::optional<std::string> description;
  friend bool operator==(const ExpenseRow&, const ExpenseRow&) = default;
};

struct ExpenseCategoryRow {
  std::string id;
  std::string name;
  std::optional<std::string> code;
  friend bool operator==(const ExpenseCategoryRow&, const ExpenseCategoryRow&) = default;
};

// erp_get_dashboard_metrics. Monthly figures count from the start of the
// current calendar month.
struct DashboardMetrics {
  std::int64_t total_products = 0;
  double total_stock_quantity = 0.0;
  std::int64_t critical_stock_count = 0;
  std::int64_t total_stock_cost_kurus = 0;
  std::int64_t total_customer_receivables_kurus = 0;
  std::int64_t total_supplier_payables_kurus = 0;
  std::int64_t total_cash_bank_kurus = 0;
  std::int64_t monthly_sales_kurus = 0;
  std::int64_t monthly_purchases_kurus = 0;
  std::int64_t monthly_expenses_kurus = 0;
  std::int64_t monthly_sales_vat_kurus = 0;
  std::int64_t monthly_purchases_vat_kurus = 0;
  friend bool operator==(const DashboardMetrics&, const DashboardMetrics&) = default;
};

// erp_get_month_financials: the current calendar month's income statement
// as the books see it, VAT excluded: net sales (approved sales invoices and
// till sales without an invoice), the cost of the goods they sold at their
// purchase prices, the gross profit, the expenses and the net profit.
struct MonthFinancials {
  std::int64_t net_sales_kurus = 0;
  std::int64_t cost_of_goods_sold_kurus = 0;
  std::int64_t gross_profit_kurus = 0;
  std::int64_t expenses_kurus = 0;
  std::int64_t net_profit_kurus = 0;
  friend bool operator==(const MonthFinancials&, const MonthFinancials&) = default;
};

}  // namespace pelvaro

namespace pelvaro::json {

template <>
struct Record<MonthFinancials> {
  using T = MonthFinancials;
  static constexpr std::string_view name = "MonthFinancials";
  static constexpr auto fields = std::tuple{
      field("net_sales_kurus", &T::net_sales_kurus),
      field("cost_of_goods_sold_kurus", &T::cost_of_goods_sold_kurus),
      field("gross_profit_kurus", &T::gross_profit_kurus),
      field("expenses_kurus", &T::expenses_kurus),
      field("net_profit_kurus", &T::net_profit_kurus),
  };
};

template <>
struct Record<CreateAccountPayload> {
  using T = CreateAccountPayload;
  static constexpr std::string_view name = "CreateAccountPayload";
  static constexpr auto fields = std::tuple{
      field("id", &T::id).defaulted(),
      field("account_type", &T::account_type),
      field("code", &T::code),
      field("name", &T::name),
      field("tax_office", &T::tax_office),
      field("tax_number", &T::tax_number),
      field("phone", &T::phone),
      field("email", &T::email),
      field("address", &T::address),
      field("credit_limit", &T::credit_limit),
      field("initial_balance", &T::initial_balance).defaulted(),
  };
};

template <>
struct Record<UpdateAccountPayload> {
  using T = UpdateAccountPayload;
  static constexpr std::string_view name = "UpdateAccountPayload";
  static constexpr auto fields = std::tuple{
      field("id", &T::id),
      field("account_type", &T::account_type),
      field("code", &T::code),
      field("name", &T::name),
      field("tax_office", &T::tax_office),
      field("tax_number", &T::tax_number),
      field("phone", &T::phone),
      field("email", &T::email),
      field("address", &T::address),
      field("credit_limit", &T::credit_limit),
      field("expected_updated_at", &T::expected_updated_at).defaulted(),
  };
};

template <>
struct Record<CreateCashBankAccountPayload> {
  using T = CreateCashBankAccountPayload;
  static constexpr std::string_view name = "CreateCashBankAccountPayload";
  static constexpr auto fields = std::tuple{
      field("account_type", &T::account_type),
      field("name", &T::name),
      field("code", &T::code),
      field("currency", &T::currency),
      field("initial_balance", &T::initial_balance),
  };
};

template <>
struct Record<ExecuteVirmanPayload> {
  using T = ExecuteVirmanPayload;
  static constexpr std::string_view name = "ExecuteVirmanPayload";
  static constexpr auto fields = std::tuple{
      field("from_account_id", &T::from_account_id),
      field("to_account_id", &T::to_account_id),
      field("amount", &T::amount),
      field("notes", &T::notes),
  };
};

template <>
struct Record<AccountPaymentPayload> {
  using T = AccountPaymentPayload;
  static constexpr std::string_view name = "AccountPaymentPayload";
  static constexpr auto fields = std::tuple{
      field("account_id", &T::account_id),
      field("payment_type", &T::payment_type),
      field("amount", &T::amount),
      field("cash_bank_account_id", &T::cash_bank_account_id).defaulted(),
      field("bank_account_id", &T::bank_account_id).defaulted(),
      field("affect_cash", &T::affect_cash).defaulted(),
      field("description", &T::description),
  };
};

template <>
struct Record<AccountRow> {
  using T = AccountRow;
  static constexpr std::string_view name = "AccountRow";
  static constexpr auto fields = std::tuple{
      field("id", &T::id),
      field("account_type", &T::account_type),
      field("code", &T::code),
      field("name", &T::name),
      field("tax_office", &T::tax_office),
      field("tax_number", &T::tax_number),
      field("phone", &T::phone),
      field("email", &T::email),
      field("address", &T::address),
      field("credit_limit", &T::credit_limit),
      field("current_balance", &T::current_balance),
      field("is_active", &T::is_active),
      field("created_at", &T::created_at),
      field("updated_at", &T::updated_at),
  };
};

template <>
struct Record<AccountTransactionRow> {
  using T = AccountTransactionRow;
  static constexpr std::string_view name = "AccountTransactionRow";
  static constexpr auto fields = std::tuple{
      field("id", &T::id),
      field("account_id", &T::account_id),
      field("date", &T::date),
      field("doc_type", &T::doc_type),
      field("debit", &T::debit),
      field("credit", &T::credit),
      field("balance_after", &T::balance_after),
      field("description", &T::description),
      field("reference_id", &T::reference_id),
  };
};

template <>
struct Record<CashBankAccountRow> {
  using T = CashBankAccountRow;
  static constexpr std::string_view name = "CashBankAccountRow";
  static constexpr auto fields = std::tuple{
      field("id", &T::id),
      field("account_type", &T::account_type),
      field("code", &T::code),
      field("name", &T::name),
      field("currency", &T::currency),
      field("balance", &T::balance),
      field("is_default", &T::is_default),
  };
};

template <>
struct Record<ExpenseRow> {
  using T = ExpenseRow;
  static constexpr std::string_view name = "ExpenseRow";
  static constexpr auto fields = std::tuple{
      field("id", &T::id),
      field("category_id", &T::category_id),
      field("category_name", &T::category_name),
      field("cash_bank_account_id", &T::cash_bank_account_id),
      field("account_name", &T::account_name),
      field("amount", &T::amount),
      field("expense_date", &T::expense_date),
      field("receipt_no", &T::receipt_no),
      field("description", &T::description),
  };
};

template <>
struct Record<ExpenseCategoryRow> {
  using T = ExpenseCategoryRow;
  static constexpr std::string_view name = "ExpenseCategoryRow";
  static constexpr auto fields = std::tuple{
      field("id", &T::id),
      field("name", &T::name),
      field("code", &T::code),
  };
};

template <>
struct Record<DashboardMetrics> {
  using T = DashboardMetrics;
  static constexpr std::string_view name = "DashboardMetrics";
  static constexpr auto fields = std::tuple{
      field("total_products", &T::total_products),
      field("total_stock_quantity", &T::total_stock_quantity),
      field("critical_stock_count", &T::critical_stock_count),
      field("total_stock_cost_kurus", &T::total_stock_cost_kurus),
      field("total_customer_receivables_kurus", &T::total_customer_receivables_kurus),
      field("total_supplier_payables_kurus", &T::total_supplier_payables_kurus),
      field("total_cash_bank_kurus", &T::total_cash_bank_kurus),
      field("monthly_sales_kurus", &T::monthly_sales_kurus),
      field("monthly_purchases_kurus", &T::monthly_purchases_kurus),
      field("monthly_expenses_kurus", &T::monthly_expenses_kurus),
      field("monthly_sales_vat_kurus", &T::monthly_sales_vat_kurus),
      field("monthly_purchases_vat_kurus", &T::monthly_purchases_vat_kurus),
  };
};

}  // namespace pelvaro::json
