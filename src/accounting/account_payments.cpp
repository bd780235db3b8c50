/*
 * Records a collection from or a payment to a current account in one transaction. The entry point
 * checks amount and type, makes the posting id and hands a normalised copy to the writer job. The
 * job reads the account, decides whether cash moves, and posts either to the account alone or
 * together with a money account. Every path that succeeds commits and returns the id made at the
 * start; an error return comes before the commit.
 */
#include "accounting/account_payments.hpp"

#include <fmt/format.h>

#include "accounting/cash_bank_accounts.hpp"
#include "db/execute.hpp"
#include "db/transaction.hpp"
#include "db/try.hpp"
#include "ledger/account_payment.hpp"
#include "platform/random_id.hpp"
#include "platform/text.hpp"
#include "queries/accounting_lookups.hpp"
#include "queries/runner.hpp"

namespace pelvaro::accounting {

namespace {

struct AccountHead {
  std::string account_type;
  std::int64_t balance = 0;
  std::string name;
};

// A missing type reads as CUSTOMER, and an id without a row becomes the unknown-account error
// instead of a bare "no rows".
[[nodiscard]] db::DbResult<AccountHead> read_account_head(db::Connection& conn, const std::string& id) {
  return queries::or_not_found(queries::query_row(
      conn, "SELECT COALESCE(account_type, 'CUSTOMER'), current_balance, name FROM accounts WHERE id = ?1",
      [](const queries::Row& r) -> db::DbResult<AccountHead> {
        auto type = TRY(r.text(0));
        auto balance = TRY(r.integer(1));
        auto name = TRY(r.text(2));
        return AccountHead{std::move(type), balance, std::move(name)};
      },
      id), queries::unknown_account_text(id));
}

}  // namespace

std::expected<std::string, std::string> erp_record_account_payment(const db::DbState& db,
                                                                   const AccountPaymentPayload& payload) {
  if (payload.amount < 1) return std::unexpected(std::string("İşlem tutarı pozitif olmalıdır"));
  // The job compares the type with exact text, so it gets the normalised copy. The refusal below
  // quotes the type as the user sent it.
  AccountPaymentPayload p = payload;
  p.payment_type = platform::normalize_kind(payload.payment_type);
  if (p.payment_type != "PAYMENT" && p.payment_type != "COLLECTION")
    return std::unexpected(fmt::format("Geçersiz işlem tipi: {}", payload.payment_type));
  std::string posting_id = fmt::format("act-{}-{}", platform::unix_now(), platform::uuid_prefix(8));
  auto id = db.write([p = std::move(p), posting_id = std::move(posting_id)](db::Connection& c) {
    return record_account_payment_job(c, p, posting_id);
  });
  if (!id) return std::unexpected(id.error().display());
  return std::move(*id);
}

db::DbResult<std::string> record_account_payment_job(db::Connection& conn, const AccountPaymentPayload& p,
                                                     const std::string& posting_id) {
  auto tx = TRY(db::Transaction::begin(conn));
  const std::int64_t now = platform::unix_now();
  const bool collection = p.payment_type == "COLLECTION";

  const AccountHead head = TRY(read_account_head(conn, p.account_id));
  const bool customer = platform::to_upper(head.account_type) == "CUSTOMER";
  // The caller's choice wins. Without one, collections and payments to non-customers move cash,
  // while a payment to a customer is only a debit note on the account.
  const bool affect_cash = p.affect_cash.value_or(collection || !customer);
  // A named money account must exist even when no money moves: a mistyped id
  // is the user's mistake to hear about, not to have ignored.
  const std::string requested =
      p.cash_bank_account_id ? *p.cash_bank_account_id : p.bank_account_id.value_or(std::string());
  // The result is dropped, as only the refusal matters. A blank id is skipped because it would
  // merely look up the default.
  if (!affect_cash && !platform::is_blank(requested)) (void)TRY(choose_cash_bank_account(conn, requested));

  const std::string doc_type = collection ? "TAHSİLAT" : (customer ? "BORÇ DEKONTU" : "ÖDEME");
  // The money account stays empty here; it is filled in further down, once a target is known.
  ledger::AccountPayment payment{posting_id, p.account_id, head.account_type, head.name, doc_type, collection,
                                 p.amount,   p.description, std::nullopt,   now};
  if (!affect_cash) {
    (void)TRY(ledger::post_account_payment(conn, payment));
    TRY_VOID(db::commit_transaction(tx));
    return posting_id;
  }

  {
    // Bringing back a missing default cash box is best effort.
    auto sp = TRY(db::Savepoint::begin(conn, "payment_default_cash"));
    // This must run before the account is chosen, so that a restored box can be found as the
    // default. OR IGNORE leaves an existing row untouched, balance included. If the insert fails,
    // the savepoint is not released and the payment goes on.
    if (db::execute(conn,
                    "INSERT OR IGNORE INTO cash_bank_accounts (id, account_type, code, name, currency, balance, "
                    "is_default, created_at) VALUES ('cb-01', 'CASH', 'KASA-01', 'Merkez Nakit Kasa', 'TRY', 0, 1, ?1)",
                    now)) {
      TRY_VOID(sp.release());
    }
  }

  // No flagged account falls back on the main cash box; a real read error
  // ends the payment.
  const auto chosen = TRY(choose_cash_bank_account(conn, requested));
  const std::string target = chosen.value_or(std::string(kMainCashAccountId));

  // A missing target (the main cash box gone) is refused: the money would
  // have nowhere to go.
  payment.money_account_id = target;
  if (!TRY(ledger::post_account_payment(conn, payment))) return std::unexpected(unknown_cash_bank_account(target));
  TRY_VOID(db::commit_transaction(tx));
  return posting_id;
}

}  // namespace pelvaro::accounting
