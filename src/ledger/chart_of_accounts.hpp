#pragma once
// The shop's chart of accounts: the journal accounts every posting names,
// and which of them holds the money of each kind of money account.
#include <string_view>

namespace pelvaro::ledger {

inline constexpr std::string_view kCashAccount = "100.01";
inline constexpr std::string_view kChequesReceivedAccount = "101.01";
inline constexpr std::string_view kBankAccount = "102.01";
inline constexpr std::string_view kChequesGivenAccount = "103.01";
inline constexpr std::string_view kCardTerminalAccount = "108.01";
inline constexpr std::string_view kReceivablesAccount = "120.01";
inline constexpr std::string_view kGoodsAccount = "153.01";
inline constexpr std::string_view kInputVatAccount = "191.01";
inline constexpr std::string_view kPayablesAccount = "320.01";
inline constexpr std::string_view kOutputVatAccount = "391.01";
// The counter account of a cheque or note recorded without a current
// account, and of an endorsement to no named account: what the document
// stands for, until its party is known.
inline constexpr std::string_view kClearingAccount = "399.01";
inline constexpr std::string_view kCapitalAccount = "500.01";
inline constexpr std::string_view kSalesAccount = "600.01";
// The counter accounts of a debit note (what a current account is charged
// without money moving) and of a credit note (what it is let off).
inline constexpr std::string_view kOtherIncomeAccount = "649.01";
inline constexpr std::string_view kOtherExpenseAccount = "659.01";
inline constexpr std::string_view kGeneralExpensesAccount = "770.01";

struct ChartAccount {
  std::string_view code;
  std::string_view name;
};

// Every account of the chart, in code order.
[[nodiscard]] const ChartAccount* chart_begin();
[[nodiscard]] const ChartAccount* chart_end();

// The name of a chart account; an unknown code names itself.
[[nodiscard]] std::string_view account_name(std::string_view code);

// The journal account of a money account's kind ("CASH", "BANK", "POS"):
// 100.01, 102.01, 108.01; any other kind is kept as cash, as the money
// accounts' own rule does.
[[nodiscard]] std::string_view money_journal_account(std::string_view money_account_type);

// The journal account of a current account's kind: 320.01 for a supplier,
// 120.01 for every other kind.
[[nodiscard]] std::string_view party_journal_account(std::string_view current_account_type);

}  // namespace pelvaro::ledger
