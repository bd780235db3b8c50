/*
 * Loads an account's card and turns it into the buyer of an e-Archive document, falling back to
 * the default buyer for the retail account.
 */
#include "invoicing/account_buyer.hpp"

#include "db/try.hpp"
#include "platform/text.hpp"
#include "queries/columns.hpp"
#include "queries/runner.hpp"
#include "accounting/account_deletion.hpp"

namespace pelvaro::invoicing {
namespace {

constexpr std::string_view kAccount =
    "SELECT id, name, tax_office, tax_number, address, email, phone FROM accounts WHERE id = ?1";

[[nodiscard]] db::DbResult<BuyerAccount> map_account(const queries::Row& r) {
  using A = BuyerAccount;
  // Members are filled by position, so their order must match the SELECT list of kAccount.
  return queries::read_columns(r, &A::id, &A::name, &A::tax_office, &A::tax_number, &A::address, &A::email, &A::phone);
}

}  // namespace

[[nodiscard]] db::DbResult<std::optional<BuyerAccount>> find_buyer_account(db::Connection& conn,
                                                                           const std::string& account_id) {
  return queries::or_absent(queries::query_row(conn, kAccount, map_account, account_id));
}

EArchiveBuyerParty buyer_party_of_account(const BuyerAccount& a) {
  if (a.id == accounting::kRetailAccountId) return default_buyer_party();
  EArchiveBuyerParty b = named_buyer_party(a.name, a.tax_number.value_or(""), a.address.value_or(""));
  // A card can still come back as the final consumer; it then gets no tax office, e-mail or phone
  // from the account.
  if (b.final_consumer) return b;
  if (a.tax_office && !platform::is_blank(*a.tax_office)) b.tax_office = platform::trim(*a.tax_office);
  b.email = a.email;
  b.phone = a.phone;
  return b;
}

}  // namespace pelvaro::invoicing
