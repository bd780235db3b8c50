/*
 * Turns a card's credit sale or its payment into ledger rows. A sale writes one journal entry and
 * moves no money. A payment first finds the default cash account, then writes its money movement
 * and last the journal entry, both under the same reference. The first failing step returns its
 * error, and the caller's transaction has to undo what was already written.
 */
#include "ledger/customer_card.hpp"

#include <fmt/format.h>

#include "db/try.hpp"
#include "ledger/internal/event_entry.hpp"
#include "ledger/chart_of_accounts.hpp"
#include "ledger/internal/money_movement.hpp"
#include "ledger/payment_methods.hpp"
#include "ledger/posting_rules.hpp"
#include "queries/accounting_lookups.hpp"

namespace pelvaro::ledger {

db::DbResult<void> post_card_credit_sale(db::Connection& conn, const CardCreditSale& sale) {
  // The debt comes without a VAT breakdown: the whole amount is the sale's.
  MoneyEvent posting;
  posting.event = PostingEvent::Sale;
  // On credit the receivables account takes the place the money would have, so a sale of 500
  // charges 120.01 with 500 and no cash account is looked up.
  posting.money_account = std::string(kReceivablesAccount);
  posting.amount = sale.amount;
  posting.reference_id = sale.reference_id;
  posting.reference_text = sale.entry_id;
  posting.description = sale.description;
  posting.date = sale.now;
  (void)TRY(post_money_event(conn, posting));
  return {};
}

std::string missing_collection_account_text() {
  const auto cash = find_payment_method("CASH");
  return fmt::format("{} tahsilatının gireceği {} hesabı bulunamadı; tahsilat kaydedilmedi.",
                     cash ? cash->label : std::string_view("Nakit"), money_account_kind_text("CASH"));
}

db::DbResult<void> post_card_collection(db::Connection& conn, const CardCollection& payment) {
  // An account that cannot be read ends the payment; a missing one refuses
  // it: the card's balance would fall with the money landing nowhere.
  const auto cash = TRY(queries::default_cash_account(conn, "CASH"));
  // This check stands before both writes, so a refused payment leaves no rows.
  if (!cash) return std::unexpected(db::DbError::validation(missing_collection_account_text()));
  (void)TRY(post_money_movement(
      conn, {cash->id, "INCOME", payment.amount, payment.reference_id, payment.description, payment.now}));
  MoneyEvent posting;
  posting.event = PostingEvent::Collection;
  // Derived from the account's own kind, so the journal follows the account the movement used.
  posting.money_account = TRY(money_account_code(conn, cash->id));
  posting.counter_account = std::string(kReceivablesAccount);
  posting.amount = payment.amount;
  posting.reference_id = payment.reference_id;
  posting.reference_text = payment.entry_id;
  posting.description = payment.description;
  posting.date = payment.now;
  (void)TRY(post_money_event(conn, posting));
  return {};
}

}  // namespace pelvaro::ledger
