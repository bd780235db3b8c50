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
  std::string tax_number;  // VKN (10 digits) of a company, TCKN (11) of a sole trader
  std::string tax_office;
  std::string street;
  std::string district;
  std::string city;
  std::string country;
  std::optional<std::string> email;
  std::optional<std::string> phone;
  std::optional<std::string> mersis_no;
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
  bool is_company = false;      // PartyName when true, Person (first and family name) when false
  bool final_consumer = false;  // the buyer who gives no name: Person "Nihai" "Tüketici" under 11111111111
  friend bool operator==(const EArchiveBuyerParty&, const EArchiveBuyerParty&) = default;
};

struct EArchiveLine {
  std::string name;
  std::string code;  // the seller's item code
  std::uint64_t line_no = 0;  // from 1
  double quantity = 0;        // written with up to three decimals
  std::int64_t vat_rate = 0;
  std::int64_t vat_amount = 0;
  std::int64_t net_amount = 0;    // VAT excluded, every discount deducted
  std::int64_t total_amount = 0;  // net_amount + vat_amount
  std::int64_t discount = 0;      // the line's share of the cart discount (VAT included)
  // Quantity × list price, VAT included, before any discount; 0 when not
  // known (then the line's discount is its share of the cart discount).
  std::int64_t list_total = 0;
  // The line's discounts, VAT excluded: written as the line's allowance,
  // with net_amount + allowance as the amount the list price gives.
  std::int64_t allowance = 0;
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
  std::string profile;       // "EARSIVFATURA"
  std::string invoice_type;  // "SATIS"
  std::string currency;      // "TRY"
  EArchiveSellerParty seller;
  EArchiveBuyerParty buyer;
  std::vector<EArchiveLine> lines;
  std::vector<EArchiveVatSubtotal> vat_subtotals;  // ascending rate
  std::string payment_method;
  std::vector<std::string> notes;
  std::int64_t total_gross = 0;     // before any discount, VAT included
  std::int64_t total_vat = 0;       // the lines' VAT
  std::int64_t total_taxable = 0;   // the lines' net amounts
  std::int64_t total_discount = 0;  // already deducted from the lines
  std::int64_t total_allowance = 0; // the lines' allowances (VAT excluded)
  friend bool operator==(const EArchiveDocument&, const EArchiveDocument&) = default;
};

inline constexpr std::string_view kEArchiveProfile = "EARSIVFATURA";
inline constexpr std::string_view kEArchiveInvoiceType = "SATIS";
inline constexpr std::string_view kEArchiveCurrency = "TRY";
// The tax id of a buyer who gives none: the final consumer.
inline constexpr std::string_view kFinalConsumerTaxId = "11111111111";

// The two notes every e-Archive invoice carries, in order.
std::vector<std::string> earchive_notes();

// The final consumer of a retail sale: "Nihai Tüketici" under the final
// consumer's tax id, no address.
EArchiveBuyerParty default_buyer_party();

// A buyer named by its title and tax id (a company under a 10-digit VKN, a
// person under an 11-digit TCKN; any other id is the final consumer's) at
// the address given. Only what is given is written: a blank street is none,
// and district and city stay unknown. A blank name, or "Nihai Tüketici", is
// the final consumer.
EArchiveBuyerParty named_buyer_party(std::string name, std::string_view tax_id, std::string street);

// One subtotal per distinct rate, ascending, summing the lines' net and VAT
// amounts (saturating at the 64-bit limits).
std::vector<EArchiveVatSubtotal> vat_subtotals_of(const std::vector<EArchiveLine>& lines);

// Splits a person's name for the document: the last word is the family
// name, the words before it the first name; a one-word name is all first
// name with "-" as the family name.
struct PersonName {
  std::string first;
  std::string family;
};
PersonName split_person_name(std::string_view name);

struct IssueMoment {
  std::string date;
  std::string time;
};
// The shop's local date and time of a moment; a time at or before
// 1970-01-01 00:00:00 gives the fixed moment 2026-09-29 12:00:00.
IssueMoment sale_issue_moment(std::int64_t created_at);

// Makes the lines add up to what the buyer pays: what their totals hold
// beyond it (a cart discount not yet in the lines) is spread over them by
// sales::discount_shares, each line's VAT staying as recorded; then each
// line's allowance is the VAT-excluded part of all it gives up of its list
// total, and the VAT subtotals and the document's taxable, VAT and
// allowance totals are summed from the lines.
void settle_lines(EArchiveDocument& doc, std::int64_t payable);

// The document of a recorded sale under the given invoice number, with a new
// UUID, issued by the given seller. A number that is blank after trimming is
// a Validation error "Fatura numarası boş olamaz", a sale without lines one
// too; no buyer means the final consumer. The sale's discount is spread
// over its lines, so that the lines add up to what the buyer pays.
[[nodiscard]] db::DbResult<EArchiveDocument> build_earchive_document(const SaleRecord& sale,
                                                                     std::string_view invoice_no,
                                                                     std::optional<EArchiveBuyerParty> buyer,
                                                                     EArchiveSellerParty seller);

// What the buyer pays: the lines' net amounts plus their VAT (saturating).
std::int64_t payable_total(const EArchiveDocument& doc);

}  // namespace pelvaro::invoicing
