/*
 * Keeps one seller record as JSON in a single _system_meta row and turns it into the seller party
 * of an invoice. store_seller_identity trims and checks the fields before it replaces the row.
 * load_seller_identity accepts whatever parses, so configured_seller_party tests the fields a
 * document needs before it builds the party. The get and save functions run the same steps on a
 * pool connection and in a write job.
 */
#include "invoicing/seller_identity.hpp"

#include <algorithm>
#include <cctype>

#include "db/execute.hpp"
#include "db/try.hpp"
#include "json/json.hpp"
#include "platform/clock.hpp"
#include "platform/text.hpp"
#include "queries/columns.hpp"
#include "queries/runner.hpp"

namespace pelvaro::invoicing {
namespace {

constexpr std::string_view kRead = "SELECT value FROM _system_meta WHERE key = 'seller_identity'";
constexpr std::string_view kWrite =
    "INSERT INTO _system_meta (key, value, updated_at) VALUES ('seller_identity', ?1, ?2) "
    "ON CONFLICT(key) DO UPDATE SET value = excluded.value, updated_at = excluded.updated_at";

// An empty text passes, since there is no character to fail, so callers test for empty first. The
// unsigned char matters: isdigit is undefined for negative values, which the bytes of letters such
// as "ş" can be where char is signed.
bool all_digits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

std::optional<std::string> present(const std::string& s) {
  if (s.empty()) return std::nullopt;
  return s;
}

}  // namespace

[[nodiscard]] db::DbResult<std::optional<SellerIdentity>> load_seller_identity(db::Connection& conn) {
  const auto text = TRY(queries::or_absent(queries::query_row(conn, kRead, queries::text_column)));
  if (!text) return std::optional<SellerIdentity>{};
  // A value that cannot be read counts as never saved.
  auto identity = json::read_straight<SellerIdentity>(*text);
  if (!identity) return std::optional<SellerIdentity>{};
  return std::optional<SellerIdentity>(std::move(*identity));
}

[[nodiscard]] db::DbResult<EArchiveSellerParty> configured_seller_party(db::Connection& conn) {
  const auto identity = TRY(load_seller_identity(conn));
  // Storing insists only on the tax office, so a saved identity can still lack its legal name or
  // tax number. A value that could not be parsed ends in the same refusal.
  if (!identity || identity->legal_name.empty() || identity->tax_number.empty() || identity->tax_office.empty())
    return std::unexpected(db::DbError::validation(std::string(kSellerMissingText)));
  return seller_party_of(*identity);
}

EArchiveSellerParty seller_party_of(const SellerIdentity& i) {
  EArchiveSellerParty s;
  s.name = i.legal_name;
  s.tax_number = i.tax_number;
  s.tax_office = i.tax_office;
  s.street = i.address;
  s.district = i.district;
  s.city = i.city;
  s.country = i.country.empty() ? std::string("Türkiye") : i.country;
  s.email = present(i.email);
  s.phone = present(i.phone);
  s.mersis_no = present(i.mersis_no);
  // The length alone decides: 10 digits make a company, 11 digits a person.
  s.is_company = i.tax_number.size() == 10;
  return s;
}

// The checks see the trimmed copy, so " 1234567890 " counts as 10 digits. They all come before the
// write, so a refusal leaves the stored row untouched.
[[nodiscard]] db::DbResult<SellerIdentity> store_seller_identity(db::Connection& conn, const SellerIdentity& identity) {
  SellerIdentity s;
  s.legal_name = platform::trim(identity.legal_name);
  s.tax_number = platform::trim(identity.tax_number);
  s.tax_office = platform::trim(identity.tax_office);
  s.address = platform::trim(identity.address);
  s.district = platform::trim(identity.district);
  s.city = platform::trim(identity.city);
  s.country = platform::trim(identity.country);
  s.phone = platform::trim(identity.phone);
  s.email = platform::trim(identity.email);
  s.mersis_no = platform::trim(identity.mersis_no);
  if (!s.tax_number.empty() && (!all_digits(s.tax_number) || (s.tax_number.size() != 10 && s.tax_number.size() != 11)))
    return std::unexpected(db::DbError::validation("Vergi kimlik numarası 10 haneli VKN ya da 11 haneli TCKN olmalıdır."));
  if (!s.mersis_no.empty() && (!all_digits(s.mersis_no) || s.mersis_no.size() != 16))
    return std::unexpected(db::DbError::validation("Mersis numarası 16 haneli olmalıdır."));
  if (s.tax_office.empty())
    return std::unexpected(db::DbError::validation("Vergi dairesi boş olamaz: işletmenin bağlı olduğu vergi dairesini girin."));
  // The whole object is replaced: a field left empty in the argument is emptied in the store as
  // well, not kept from before.
  TRY_VOID(db::execute(conn, kWrite, json::to_json(s), platform::unix_now()));
  return s;
}

[[nodiscard]] db::DbResult<std::optional<SellerIdentity>> get_seller_identity(const db::DbState& db) {
  return queries::pooled(db, [](db::Connection& c) { return load_seller_identity(c); });
}

[[nodiscard]] db::DbResult<SellerIdentity> save_seller_identity(const db::DbState& db, SellerIdentity identity) {
  return db.write([identity = std::move(identity)](db::Connection& c) { return store_seller_identity(c, identity); });
}

}  // namespace pelvaro::invoicing
