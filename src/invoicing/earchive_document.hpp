#pragma once
// The in-memory e-Archive invoice: seller, buyer, lines, VAT subtotals and
// totals, built from a recorded sale (or assembled by the GİB number issue
// from a back-office invoice) and then written as UBL-TR XML.
//
// Amounts are kuruş, rates basis points.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/error.hpp"
#include "json/types/sale_types.hpp"

namespace pelvaro::invoicing {

struct EArchiveSellerParty {
  std::string name;        // legal name
  std::string tax_number;  // VKN, 10 digits
  std::string tax_office;
  std::string street;
  std::string district;
  std::string city;
  std::string country;
  std::optional<std::string> email;
  std::optional<std::string> phone;
  bool is_company = true;
  friend bool operator==(const EArchiveSellerParty&, const EArchiveSellerParty&) = default;
};

struct EArchiveBuyerParty {
  std::string name;    // full name or company title
  std::string tax_id;  // TCKN (11 digits) or VKN (10 digits)
  std::string street;
  std::string district;
  std::string city;
  std::string country;
  std::optional<std::string> tax_office;
  std::optional<std::string> email;  // handed to the integrator, never written into the XML
  std::optional<std::string> phone;
  bool is_company = false;  // PartyName when true, Person when false
  friend bool operator==(const EArchiveBuyerParty&, const EArchiveBuyerParty&) = default;
};

struct EArchiveLine {
  std::string name;
  std::string code;  // the seller's item code
  std::uint64_t line_no = 0;  // from 1
  std::int64_t quantity = 0;
  std::int64_t unit_price_gross = 0;
  std::int64_t unit_price_net = 0;
  std::int64_t vat_rate = 0;
  std::int64_t vat_amount = 0;
  std::int64_t net_amount = 0;  // VAT excluded
  std::int64_t total_amount = 0;
  friend bool operator==(const EArchiveLine&, const EArchiveLine&) = default;
};

struct EArchiveVatSubtotal {
  double percent = 0.0;  // vat_rate / 100
  std::int64_t vat_rate = 0;
  std::int64_t taxable_amount = 0;
  std::int64_t vat_amount = 0;
  friend bool operator==(const EArchiveVatSubtotal&, const EArchiveVatSubtotal&) = default;
};

struct EArchiveDocument {
  std::string invoice_uuid;  // ETTN
  std::string invoice_no;    // as given, not trimmed
  std::string issue_date;    // YYYY-MM-DD
  std::string issue_time;    // HH:MM:SS
  std::string profile;       // "EARSIVBELGE"
  std::string invoice_type;  // "SATIS"
  std::string currency;      // "TRY"
  EArchiveSellerParty seller;
  EArchiveBuyerParty buyer;
  std::vector<EArchiveLine> lines;
  std::vector<EArchiveVatSubtotal> vat_subtotals;  // ascending rate
  std::string payment_method;
  std::vector<std::string> notes;
  std::int64_t total_gross = 0;
  std::int64_t total_vat = 0;
  std::int64_t total_taxable = 0;
  std::int64_t total_discount = 0;
  friend bool operator==(const EArchiveDocument&, const EArchiveDocument&) = default;
};

inline constexpr std::string_view kEArchiveProfile = "EARSIVBELGE";
inline constexpr std::string_view kEArchiveInvoiceType = "SATIS";
inline constexpr std::string_view kEArchiveCurrency = "TRY";
// The tax id of a buyer who gives none: the final consumer.
inline constexpr std::string_view kFinalConsumerTaxId = "11111111111";

// The two notes every e-Archive invoice carries, in order.
std::vector<std::string> earchive_notes();

// The shop itself as the issuing company (configuration of the installation).
EArchiveSellerParty default_seller_party();
// The final consumer of a retail sale.
EArchiveBuyerParty default_buyer_party();

// One subtotal per distinct rate, ascending, summing the lines' net and VAT
// amounts (saturating at the 64-bit limits).
std::vector<EArchiveVatSubtotal> vat_subtotals_of(const std::vector<EArchiveLine>& lines);

struct IssueMoment {
  std::string date;
  std::string time;
};
// The UTC date and time of a sale; a time at or before 1970-01-01 00:00:00
// gives the fixed moment 2026-09-29 12:00:00.
IssueMoment sale_issue_moment(std::int64_t created_at);

// The document of a recorded sale under the given invoice number, with a new
// UUID. A number that is blank after trimming is a Validation error
// "Fatura numarası boş olamaz"; no buyer means the final consumer, no
// seller the shop itself.
[[nodiscard]] db::DbResult<EArchiveDocument> build_earchive_document(const SaleRecord& sale,
                                                                     std::string_view invoice_no,
                                                                     std::optional<EArchiveBuyerParty> buyer,
                                                                     std::optional<EArchiveSellerParty> seller);

// Gross minus discount, clamped to the 64-bit range: what the buyer pays.
std::int64_t payable_total(const EArchiveDocument& doc);

}  // namespace pelvaro::invoicing
