#include "invoicing/invoice_postings.hpp"

#include <fmt/format.h>

#include "db/try.hpp"
#include "invoicing/saturating.hpp"
#include "ledger/chart_of_accounts.hpp"
#include "ledger/invoice_journal.hpp"
#include "queries/runner.hpp"

namespace pelvaro::invoicing {
namespace {

constexpr std::string_view kAccountName = "SELECT name FROM accounts WHERE id = ?1";
constexpr std::string_view kAccountKind = "SELECT COALESCE(account_type, 'CUSTOMER') FROM accounts WHERE id = ?1";

}  // namespace

std::int64_t posting_base_amount(std::int64_t taxable, std::int64_t tax, std::int64_t net) {
  std::int64_t sum = 0;
  if (!__builtin_add_overflow(taxable, tax, &sum) && sum == net) return taxable;
  return saturating_sub(net, tax);
}

[[nodiscard]] db::DbResult<std::string> post_invoice_entry(db::Connection& conn, const InvoicePostingInput& in, std::int64_t now) {
  // No row for the account keeps a neutral name and the direction's party
  // account; a real read error ends the job.
  const std::string account =
      TRY(queries::or_default(queries::query_row(conn, kAccountName, queries::text_column, in.account_id),
                              "Cari Hesap"));
  const auto kind = TRY(queries::or_absent(queries::query_row(conn, kAccountKind, queries::text_column, in.account_id)));
  // The entry names the party account of the card's kind, the one its
  // statement line counts in: a purchase from a customer's card is 120's.
  const std::string_view party = kind ? ledger::party_journal_account(*kind)
                                      : (in.is_sale ? ledger::kReceivablesAccount : ledger::kPayablesAccount);
  ledger::InvoiceJournal journal;
  journal.event = in.is_sale ? ledger::PostingEvent::InvoiceSale : ledger::PostingEvent::InvoicePurchase;
  journal.invoice_id = in.invoice_id;
  journal.party_account = std::string(party);
  journal.party_name = fmt::format("{} - {}", party == ledger::kPayablesAccount ? "Satıcılar" : "Alıcılar", account);
  journal.net = in.net_total;
  journal.taxable = posting_base_amount(in.taxable_total, in.tax_total, in.net_total);
  journal.vat = in.tax_total > 0 ? in.tax_total : 0;
  journal.invoice_no = in.invoice_no;
  journal.description = fmt::format("{} No'lu {} - {}", in.invoice_no,
                                    in.is_sale ? "Satış Faturası" : "Alış Faturası (Mal Girişi)", account);
  journal.issue_date = in.issue_date;
  journal.now = now;
  return ledger::post_invoice_journal(conn, journal);
}

}  // namespace pelvaro::invoicing
