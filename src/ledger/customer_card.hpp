#pragma once
// The money events of a customer's own card (the customers' ledger): a sale
// on the card's credit and a payment of it at the till. The card's own row
// is the customers' ledger's; these post the shop's side of it. Run inside
// the caller's transaction.
#include <cstdint>
#include <optional>
#include <string>

#include "db/connection.hpp"

namespace pelvaro::ledger {

struct CardCreditSale {
  std::string entry_id;      // the card's row; ends each line's description
  std::string reference_id;  // what the entry refers to
  std::string description;
  std::int64_t amount = 0;
  std::int64_t now = 0;
};

// 120 ← 600, as a till sale on credit posts (the debt comes without a VAT
// breakdown, so the whole amount is the sale's).
[[nodiscard]] db::DbResult<void> post_card_credit_sale(db::Connection& conn, const CardCreditSale& sale);

struct CardCollection {
  std::string entry_id;      // the card's row; ends each line's description
  std::string reference_id;  // the money movement's and the entry's reference
  std::string description;
  std::int64_t amount = 0;
  std::int64_t now = 0;
};

// The cash comes into the shop's cash account (the default one of kind
// CASH, else the oldest) and the journal posts 100 ← 120, together. Without
// a cash account nothing is written and the payment is refused, naming what
// is missing.
[[nodiscard]] db::DbResult<void> post_card_collection(db::Connection& conn, const CardCollection& payment);

// "Nakit tahsilatının gireceği nakit kasa hesabı bulunamadı; tahsilat
// kaydedilmedi.", the refusal of a payment without a cash account.
[[nodiscard]] std::string missing_collection_account_text();

}  // namespace pelvaro::ledger
