#pragma once
// The buyer a current account names on an invoice: its title, tax office,
// tax number, address, e-mail and phone as the account card holds them.
#include <optional>
#include <string>

#include "db/connection.hpp"
#include "invoicing/earchive_document.hpp"

namespace pelvaro::invoicing {

struct BuyerAccount {
  std::string id;
  std::string name;
  std::optional<std::string> tax_office, tax_number, address, email, phone;
};

// The account's card; none when no row holds the id.
[[nodiscard]] db::DbResult<std::optional<BuyerAccount>> find_buyer_account(db::Connection& conn,
                                                                           const std::string& account_id);

// The document's buyer of an account: the shop's own retail account (the
// till's sales without a customer) is the final consumer; any other account
// is named by its card, with nothing the card does not hold.
EArchiveBuyerParty buyer_party_of_account(const BuyerAccount& account);

}  // namespace pelvaro::invoicing
