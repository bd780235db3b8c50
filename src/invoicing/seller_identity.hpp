#pragma once
// The shop as the seller named on its invoices: the installation's own
// configuration, one JSON object in _system_meta under "seller_identity",
// saved from the store settings page. Until a legal name, a VKN or TCKN and
// a tax office are stored, no e-Archive or GİB invoice is issued.
#include <optional>
#include <string_view>

#include "db/connection.hpp"
#include "db/db_state.hpp"
#include "invoicing/earchive_document.hpp"
#include "json/types/invoice_types.hpp"

namespace pelvaro::invoicing {

// The refusal while the seller is not configured.
inline constexpr std::string_view kSellerMissingText =
    "Satıcı bilgileri kayıtlı değil: fatura düzenlemeden önce Ayarlar > İşletme & Fiş Tasarımı sayfasında "
    "işletme unvanını, VKN/TCKN'yi ve vergi dairesini girip kaydedin.";

// The stored identity; none when never saved.
[[nodiscard]] db::DbResult<std::optional<SellerIdentity>> load_seller_identity(db::Connection& conn);

// The document's seller party of a stored identity.
EArchiveSellerParty seller_party_of(const SellerIdentity& identity);

// The seller party of a document; a Validation error with
// kSellerMissingText while the identity is missing or incomplete.
[[nodiscard]] db::DbResult<EArchiveSellerParty> configured_seller_party(db::Connection& conn);

// Trims every field and stores the identity (replacing the stored one);
// answers what was stored. A tax number that is given must be 10 or 11
// digits, a Mersis number 16 digits; the tax office must be given.
[[nodiscard]] db::DbResult<SellerIdentity> store_seller_identity(db::Connection& conn, const SellerIdentity& identity);

// get_seller_identity: the stored identity (null when never saved), on a
// pool connection; what the documents the pages print name as the seller.
[[nodiscard]] db::DbResult<std::optional<SellerIdentity>> get_seller_identity(const db::DbState& db);

// save_seller_identity.
[[nodiscard]] db::DbResult<SellerIdentity> save_seller_identity(const db::DbState& db, SellerIdentity identity);

}  // namespace pelvaro::invoicing
