/*
 * Holds the chart of accounts as one constant table and picks the codes that postings use. Callers
 * walk the table through its begin and end pointers or look a name up by code, while the two kind
 * lookups normalize the given text first and then choose a code by comparison. Nothing here
 * touches the database or changes state.
 */
#include "ledger/chart_of_accounts.hpp"

#include <array>
#include <string>

#include "platform/text.hpp"

namespace pelvaro::ledger {
namespace {

constexpr std::array kChart = {
    ChartAccount{kCashAccount, "Merkez TL Nakit Kasa Hesabı"},
    ChartAccount{kChequesReceivedAccount, "Alınan Çekler Hesabı"},
    ChartAccount{kBankAccount, "Bankalar / FAST Hesabı"},
    ChartAccount{kChequesGivenAccount, "Verilen Çekler ve Ödeme Emirleri Hesabı"},
    ChartAccount{kCardTerminalAccount, "Kredi Kartı POS Tahsilat Hesabı"},
    ChartAccount{kReceivablesAccount, "Alıcılar / Perakende Müşteri Hesabı"},
    ChartAccount{kGoodsAccount, "Ticari Mallar Stok Hesabı"},
    ChartAccount{kInputVatAccount, "İndirilecek KDV Hesabı"},
    ChartAccount{kPayablesAccount, "Satıcılar Hesabı"},
    ChartAccount{kOutputVatAccount, "Hesaplanan KDV Hesabı"},
    ChartAccount{kClearingAccount, "Diğer Çeşitli Yabancı Kaynaklar Hesabı"},
    ChartAccount{kCapitalAccount, "Sermaye Hesabı"},
    ChartAccount{kSalesAccount, "Yurtiçi Satışlar Gelir Hesabı"},
    ChartAccount{kOtherIncomeAccount, "Diğer Olağan Gelir ve Kârlar Hesabı"},
    ChartAccount{kOtherExpenseAccount, "Diğer Olağan Gider ve Zararlar Hesabı"},
    ChartAccount{kGeneralExpensesAccount, "Genel Yönetim Giderleri Hesabı"},
};

}  // namespace

const ChartAccount* chart_begin() { return kChart.data(); }
const ChartAccount* chart_end() { return kChart.data() + kChart.size(); }

std::string_view account_name(std::string_view code) {
  for (const ChartAccount& a : kChart)
    if (a.code == code) return a.name;
  // The result is then a view of the caller's own characters, valid only while they live; a found
  // name is a literal and lasts for the whole program.
  return code;
}

// The normalized copy dies on return, but the codes handed back are constants, so the view stays
// valid.
std::string_view money_journal_account(std::string_view money_account_type) {
  const std::string kind = platform::normalize_kind(money_account_type);
  if (kind == "BANK") return kBankAccount;
  if (kind == "POS") return kCardTerminalAccount;
  return kCashAccount;
}

std::string_view party_journal_account(std::string_view current_account_type) {
  return platform::normalize_kind(current_account_type) == "SUPPLIER" ? kPayablesAccount : kReceivablesAccount;
}

}  // namespace pelvaro::ledger
