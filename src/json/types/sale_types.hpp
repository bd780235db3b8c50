/*
 * Holds the till's sale, cart, customer, outbox, import and invoice values as plain structs, each
 * with a Record table that pairs JSON keys with members. Cart data goes from CartLineInput, which
 * a DraftCart keeps, to CartTotals with its breakdown by line and by rate. A finished sale is a
 * SaleRecord, which sale_payload_text turns into the text of its outbox event. The structs neither
 * compute nor check their figures, so the code that fills one must keep its sums consistent. A
 * changed key or field order in SaleRecord or SaleItemRecord changes the text the cloud receives.
 */
#pragma once
// The till's records and the cloud outbox: the finished sale, cart lines and
// totals, the draft cart, customers and their ledger, outbox events and
// counters, and the results of the catalog import and the e-Archive send.
// Amounts are kuruş, rates basis points, times Unix seconds.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/json.hpp"

namespace pelvaro {

// Carries barcode and name as text beside variant_id, so a sold line can be read without looking
// the variant up. The VAT and the line total are stored results too, not worked out again from
// price and rate on reading.
struct SaleItemRecord {
  std::string id;
  std::string variant_id;
  std::string barcode;
  std::string item_name;
  std::int64_t quantity = 0;
  std::int64_t unit_price = 0;
  std::int64_t vat_rate = 0;
  std::int64_t vat_amount = 0;
  std::int64_t line_total = 0;
  friend bool operator==(const SaleItemRecord&, const SaleItemRecord&) = default;
};

// Owns its items, so one value is the complete sale and sale_payload_text needs nothing else to
// write it.
struct SaleRecord {
  std::string id;
  std::string receipt_no;
  std::int64_t total_gross = 0;
  std::int64_t total_vat = 0;
  std::int64_t total_discount = 0;
  // The list is open-ended and the type is plain text, so code that branches on it needs a path
  // for values it does not know.
  std::string payment_method;  // "CASH", "CARD", "BANK", "QR", "VERESIYE", …
  // With any other payment method it is normally unset, and the payload then still contains the
  // key, with null as its value.
  std::optional<std::string> account_id;  // the current account of a "VERESIYE" sale
  std::vector<SaleItemRecord> items;
  std::int64_t created_at = 0;
  friend bool operator==(const SaleRecord&, const SaleRecord&) = default;
};

// The "SALE" outbox event's payload: the record in its compact JSON form,
// keys in declaration order, account_id null when none. The cloud backend
// receives exactly this text.
inline std::string sale_payload_text(const SaleRecord& sale) { return json::to_json(sale); }

// One line as the cart holds it, before any totals. Its fields all appear again in CartLineTotals
// under the same names and types, so a computed line can be shown without going back to its input.
struct CartLineInput {
  std::string line_id;
  std::string variant_id;
  std::string sku;
  std::string product_name;
  std::int64_t unit_price = 0;
  std::int64_t quantity = 0;
  std::int64_t tax_rate = 0;
  std::int64_t line_discount = 0;
  friend bool operator==(const CartLineInput&, const CartLineInput&) = default;
};

// The cart's figures for one tax rate. CartTotals keeps these groups by ascending rate, so their
// order does not follow the order of the lines.
struct CartVatGroup {
  std::int64_t tax_rate = 0;
  // For example, 2000 gives "%20", while 850 gives "%8" because the half is lost. Two different
  // rates can therefore share one text, so use tax_rate, not this text, to tell groups apart.
  std::string tax_rate_percent;  // "%" and the rate / 100, fraction dropped
  std::int64_t gross_amount = 0;
  std::int64_t discount_amount = 0;
  std::int64_t net_amount = 0;
  std::int64_t taxable_amount = 0;
  std::int64_t tax_amount = 0;
  friend bool operator==(const CartVatGroup&, const CartVatGroup&) = default;
};

// Keeps the discount entered on the line apart from its proportional part, with the sum of
// discounts in a field of its own. A reader can thus show where a reduction came from without
// recomputing it.
struct CartLineTotals {
  std::string line_id;
  std::string variant_id;
  std::string sku;
  std::string product_name;
  std::int64_t unit_price = 0;
  std::int64_t quantity = 0;
  std::int64_t gross_amount = 0;
  std::int64_t line_discount = 0;
  std::int64_t proportional_discount = 0;
  std::int64_t total_discount = 0;
  std::int64_t net_amount = 0;
  std::int64_t tax_rate = 0;
  std::int64_t taxable_amount = 0;
  std::int64_t tax_amount = 0;
  friend bool operator==(const CartLineTotals&, const CartLineTotals&) = default;
};

// Line discounts and the global discount are reported separately as well as in total_discount, so
// adding all three would count discounts twice.
struct CartTotals {
  std::int64_t gross_total = 0;
  std::int64_t line_discounts_total = 0;
  std::int64_t global_discount = 0;
  std::int64_t total_discount = 0;
  std::int64_t net_total = 0;
  std::int64_t tax_exclusive_total = 0;
  std::int64_t tax_total = 0;
  std::vector<CartVatGroup> tax_groups;  // ascending rate
  // Since the order is that of the input, line i here answers input line i; line_id gives the same
  // match without relying on position.
  std::vector<CartLineTotals> lines;     // input order
  friend bool operator==(const CartTotals&, const CartTotals&) = default;
};

// The unfinished cart holds inputs only, no totals, so figures have to be worked out again after
// it is loaded and cannot go stale in storage.
struct DraftCart {
  std::vector<CartLineInput> items;
  std::int64_t global_discount = 0;
  std::int64_t updated_at = 0;
  // The id the cart's sale is recorded under, kept so that a retry after a
  // restart is the same sale.
  std::optional<std::string> sale_id;
  friend bool operator==(const DraftCart&, const DraftCart&) = default;
};

// What the caller supplies for a new customer. The id, active flag, balance and creation time
// exist only in CustomerRecord, so a request has no field through which to set them.
struct NewCustomer {
  std::string name;
  std::optional<std::string> phone;
  std::optional<std::string> tax_number;
  std::int64_t credit_limit = 0;
  friend bool operator==(const NewCustomer&, const NewCustomer&) = default;
};

struct CustomerRecord {
  std::string id;
  std::string name;
  std::optional<std::string> phone;
  std::optional<std::string> tax_number;
  std::int64_t credit_limit = 0;
  bool is_active = true;
  // A positive value is what the customer owes: debits of 5000 and 2000 with one credit of 3000
  // leave 4000 kuruş, or 40 lira. A negative value means payments exceed the credit sales.
  std::int64_t current_balance = 0;  // DEBIT entries minus CREDIT entries
  std::int64_t created_at = 0;
  friend bool operator==(const CustomerRecord&, const CustomerRecord&) = default;
};

// One movement on a customer's account. The ledger entries are the source of CustomerRecord's
// current_balance, so a missing or doubled entry shows up as a wrong balance.
struct CustomerLedgerEntry {
  std::string id;
  std::string customer_id;
  std::string entry_type;  // "DEBIT" (credit sale) or "CREDIT" (payment)
  // The direction lies in entry_type, not in the sign. A payment of 3000 is a CREDIT with amount
  // 3000; stored as -3000 it would raise the balance when subtracted.
  std::int64_t amount = 0;
  std::optional<std::string> reference_id;
  std::string description;
  std::int64_t created_at = 0;
  friend bool operator==(const CustomerLedgerEntry&, const CustomerLedgerEntry&) = default;
};

// One row of outbox_events. `payload` is JSON text carried as one JSON
// string (escaped), not as a nested object.
struct OutboxEvent {
  std::string event_id;
  // A sale with receipt number A-17 gets "SALE:A-17". The key depends only on the receipt, so
  // repeating the same sale yields the same key, while event_id gives no such link.
  std::string idempotency_key;  // "SALE:" + receipt number for a sale
  std::string aggregate_type;   // "SALE", "INVENTORY_DELTA", "CUSTOMER_LEDGER", "EARSIV_INVOICE"
  std::string aggregate_id;
  // Readers have to parse twice: first the event, then this text. A payload {"id":"a"} appears
  // inside the event as "{\"id\":\"a\"}". Carrying it as text keeps its exact bytes, which nesting
  // and rewriting might change.
  std::string payload;
  std::string status;  // "PENDING", "SYNCED", "DEAD_LETTER"
  std::uint32_t retry_count = 0;
  std::optional<std::string> last_error;
  std::int64_t created_at = 0;
  std::optional<std::int64_t> synced_at;
  friend bool operator==(const OutboxEvent&, const OutboxEvent&) = default;
};

// What record_sale answers: the sale's SALE outbox event as stored, and,
// when the sale was kept without its documents (invoice, e-Archive row,
// journal entry), why; the invoicing of past sales tries them again.
struct RecordedSale {
  // From here to synced_at the fields repeat OutboxEvent in name, type and order, which keeps the
  // JSON answer flat. A field added to one struct has to be added by hand to the other, and to
  // both Record tables.
  std::string event_id;
  std::string idempotency_key;
  std::string aggregate_type;
  std::string aggregate_id;
  std::string payload;
  std::string status;
  std::uint32_t retry_count = 0;
  std::optional<std::string> last_error;
  std::int64_t created_at = 0;
  std::optional<std::int64_t> synced_at;
  // A value here does not mean the sale was lost: the sale and its event are stored, and only the
  // documents are outstanding. A caller should report it, not record the sale again.
  std::optional<std::string> documents_error;
  friend bool operator==(const RecordedSale&, const RecordedSale&) = default;
};

// Each count, the total included, is a separate stored number; the struct does not derive
// total_count from the others.
struct OutboxStats {
  std::int64_t pending_count = 0;
  std::int64_t synced_count = 0;
  std::int64_t failed_count = 0;
  std::int64_t dead_letter_count = 0;
  std::int64_t total_count = 0;
  // Why events are not leaving: the failure of the sync worker's latest push
  // while it fails, else the error of the newest dead letter; none for neither.
  std::optional<std::string> last_error;
  friend bool operator==(const OutboxStats&, const OutboxStats&) = default;
};

// Unlike the print and e-Archive results, this one starts as a failure, so an import that ends
// early without setting success is reported as failed.
struct CatalogImportResult {
  bool success = false;
  std::uint64_t total_records_imported = 0;
  std::uint64_t templates_imported = 0;
  std::uint64_t variants_imported = 0;
  std::uint64_t barcodes_imported = 0;
  // A reader of the JSON must therefore accept null here. In C++ a NaN duration also makes the
  // result unequal to itself, because the defaulted comparison includes this field.
  double duration_ms = 0.0;  // written null when not finite
  std::string message;
  friend bool operator==(const CatalogImportResult&, const CatalogImportResult&) = default;
};

// success starts as true, so a path that fails must clear it and should put the reason in message.
struct EArchiveIssueResult {
  bool success = true;
  std::string invoice_uuid;
  std::string invoice_no;
  // This separates an invoice already accepted from one still waiting to be sent; success alone is
  // a single flag and cannot show the difference.
  std::string status;  // "APPROVED" or "QUEUED"
  // The links and the hash are optional, so code that shows the result must test each before use
  // and not infer them from success.
  std::optional<std::string> pdf_url;
  std::optional<std::string> qr_code_url;
  std::optional<std::string> signed_hash;
  std::string message;
  bool queued_in_outbox = false;
  friend bool operator==(const EArchiveIssueResult&, const EArchiveIssueResult&) = default;
};

}  // namespace pelvaro

namespace pelvaro::json {

template <>
struct Record<SaleItemRecord> {
  static constexpr std::string_view name = "SaleItemRecord";
  // These keys are nested under "items" in every sale payload, so renaming a C++ member is
  // harmless while its key text stays, but changing a key alters what the cloud gets.
  static constexpr auto fields = std::tuple{
      field("id", &SaleItemRecord::id),
      field("variant_id", &SaleItemRecord::variant_id),
      field("barcode", &SaleItemRecord::barcode),
      field("item_name", &SaleItemRecord::item_name),
      field("quantity", &SaleItemRecord::quantity),
      field("unit_price", &SaleItemRecord::unit_price),
      field("vat_rate", &SaleItemRecord::vat_rate),
      field("vat_amount", &SaleItemRecord::vat_amount),
      field("line_total", &SaleItemRecord::line_total),
  };
};

template <>
struct Record<SaleRecord> {
  static constexpr std::string_view name = "SaleRecord";
  // The order of these entries is the key order in the payload. Moving account_id, say, would
  // leave the meaning unchanged but produce different text for the same sale.
  static constexpr auto fields = std::tuple{
      field("id", &SaleRecord::id),
      field("receipt_no", &SaleRecord::receipt_no),
      field("total_gross", &SaleRecord::total_gross),
      field("total_vat", &SaleRecord::total_vat),
      field("total_discount", &SaleRecord::total_discount),
      field("payment_method", &SaleRecord::payment_method),
      field("account_id", &SaleRecord::account_id),
      field("items", &SaleRecord::items),
      field("created_at", &SaleRecord::created_at),
  };
};

template <>
struct Record<CartLineInput> {
  static constexpr std::string_view name = "CartLineInput";
  // Used for the lines inside a DraftCart as well, so a key changed here also affects drafts saved
  // in the earlier form.
  static constexpr auto fields = std::tuple{
      field("line_id", &CartLineInput::line_id),
      field("variant_id", &CartLineInput::variant_id),
      field("sku", &CartLineInput::sku),
      field("product_name", &CartLineInput::product_name),
      field("unit_price", &CartLineInput::unit_price),
      field("quantity", &CartLineInput::quantity),
      field("tax_rate", &CartLineInput::tax_rate),
      field("line_discount", &CartLineInput::line_discount),
  };
};

template <>
struct Record<CartVatGroup> {
  static constexpr std::string_view name = "CartVatGroup";
  // Both forms of the rate are written: the number for calculation and the text for display.
  static constexpr auto fields = std::tuple{
      field("tax_rate", &CartVatGroup::tax_rate),
      field("tax_rate_percent", &CartVatGroup::tax_rate_percent),
      field("gross_amount", &CartVatGroup::gross_amount),
      field("discount_amount", &CartVatGroup::discount_amount),
      field("net_amount", &CartVatGroup::net_amount),
      field("taxable_amount", &CartVatGroup::taxable_amount),
      field("tax_amount", &CartVatGroup::tax_amount),
  };
};

template <>
struct Record<CartLineTotals> {
  static constexpr std::string_view name = "CartLineTotals";
  // Entries follow the struct's declaration order, which makes it easy to check that no member was
  // left out; the compiler does not report a missing one.
  static constexpr auto fields = std::tuple{
      field("line_id", &CartLineTotals::line_id),
      field("variant_id", &CartLineTotals::variant_id),
      field("sku", &CartLineTotals::sku),
      field("product_name", &CartLineTotals::product_name),
      field("unit_price", &CartLineTotals::unit_price),
      field("quantity", &CartLineTotals::quantity),
      field("gross_amount", &CartLineTotals::gross_amount),
      field("line_discount", &CartLineTotals::line_discount),
      field("proportional_discount", &CartLineTotals::proportional_discount),
      field("total_discount", &CartLineTotals::total_discount),
      field("net_amount", &CartLineTotals::net_amount),
      field("tax_rate", &CartLineTotals::tax_rate),
      field("taxable_amount", &CartLineTotals::taxable_amount),
      field("tax_amount", &CartLineTotals::tax_amount),
  };
};

template <>
struct Record<CartTotals> {
  static constexpr std::string_view name = "CartTotals";
  // The nested lists rely on the Record tables of CartVatGroup and CartLineTotals, so a change to
  // either also changes this answer.
  static constexpr auto fields = std::tuple{
      field("gross_total", &CartTotals::gross_total),
      field("line_discounts_total", &CartTotals::line_discounts_total),
      field("global_discount", &CartTotals::global_discount),
      field("total_discount", &CartTotals::total_discount),
      field("net_total", &CartTotals::net_total),
      field("tax_exclusive_total", &CartTotals::tax_exclusive_total),
      field("tax_total", &CartTotals::tax_total),
      field("tax_groups", &CartTotals::tax_groups),
      field("lines", &CartTotals::lines),
  };
};

template <>
struct Record<DraftCart> {
  static constexpr std::string_view name = "DraftCart";
  // sale_id has to stay in this table: without it a reloaded draft would lose its id, and a retry
  // would be recorded as a new sale.
  static constexpr auto fields = std::tuple{
      field("items", &DraftCart::items),
      field("global_discount", &DraftCart::global_discount),
      field("updated_at", &DraftCart::updated_at),
      field("sale_id", &DraftCart::sale_id),
  };
};

template <>
struct Record<NewCustomer> {
  static constexpr std::string_view name = "NewCustomer";
  static constexpr auto fields = std::tuple{
      field("name", &NewCustomer::name),
      field("phone", &NewCustomer::phone),
      field("tax_number", &NewCustomer::tax_number),
      field("credit_limit", &NewCustomer::credit_limit),
  };
};

template <>
struct Record<CustomerRecord> {
  static constexpr std::string_view name = "CustomerRecord";
  // current_balance is written beside the stored master data although it results from the ledger,
  // so a received value is a snapshot, not a figure to edit.
  static constexpr auto fields = std::tuple{
      field("id", &CustomerRecord::id),
      field("name", &CustomerRecord::name),
      field("phone", &CustomerRecord::phone),
      field("tax_number", &CustomerRecord::tax_number),
      field("credit_limit", &CustomerRecord::credit_limit),
      field("is_active", &CustomerRecord::is_active),
      field("current_balance", &CustomerRecord::current_balance),
      field("created_at", &CustomerRecord::created_at),
  };
};

template <>
struct Record<CustomerLedgerEntry> {
  static constexpr std::string_view name = "CustomerLedgerEntry";
  static constexpr auto fields = std::tuple{
      field("id", &CustomerLedgerEntry::id),
      field("customer_id", &CustomerLedgerEntry::customer_id),
      field("entry_type", &CustomerLedgerEntry::entry_type),
      field("amount", &CustomerLedgerEntry::amount),
      field("reference_id", &CustomerLedgerEntry::reference_id),
      field("description", &CustomerLedgerEntry::description),
      field("created_at", &CustomerLedgerEntry::created_at),
  };
};

template <>
struct Record<RecordedSale> {
  static constexpr std::string_view name = "RecordedSale";
  // The first ten keys match those of OutboxEvent, so a reader of events can read this answer too;
  // documents_error is the one addition.
  static constexpr auto fields = std::tuple{
      field("event_id", &RecordedSale::event_id),
      field("idempotency_key", &RecordedSale::idempotency_key),
      field("aggregate_type", &RecordedSale::aggregate_type),
      field("aggregate_id", &RecordedSale::aggregate_id),
      field("payload", &RecordedSale::payload),
      field("status", &RecordedSale::status),
      field("retry_count", &RecordedSale::retry_count),
      field("last_error", &RecordedSale::last_error),
      field("created_at", &RecordedSale::created_at),
      field("synced_at", &RecordedSale::synced_at),
      field("documents_error", &RecordedSale::documents_error),
  };
};

template <>
struct Record<OutboxEvent> {
  static constexpr std::string_view name = "OutboxEvent";
  // payload is a std::string member, and that is why it is written as an escaped string. Giving it
  // a structured type would change the format for every reader.
  static constexpr auto fields = std::tuple{
      field("event_id", &OutboxEvent::event_id),
      field("idempotency_key", &OutboxEvent::idempotency_key),
      field("aggregate_type", &OutboxEvent::aggregate_type),
      field("aggregate_id", &OutboxEvent::aggregate_id),
      field("payload", &OutboxEvent::payload),
      field("status", &OutboxEvent::status),
      field("retry_count", &OutboxEvent::retry_count),
      field("last_error", &OutboxEvent::last_error),
      field("created_at", &OutboxEvent::created_at),
      field("synced_at", &OutboxEvent::synced_at),
  };
};

template <>
struct Record<OutboxStats> {
  static constexpr std::string_view name = "OutboxStats";
  // last_error belongs to the outbox as a whole here, whereas in OutboxEvent the same key
  // describes a single event.
  static constexpr auto fields = std::tuple{
      field("pending_count", &OutboxStats::pending_count),
      field("synced_count", &OutboxStats::synced_count),
      field("failed_count", &OutboxStats::failed_count),
      field("dead_letter_count", &OutboxStats::dead_letter_count),
      field("total_count", &OutboxStats::total_count),
      field("last_error", &OutboxStats::last_error),
  };
};

template <>
struct Record<CatalogImportResult> {
  static constexpr std::string_view name = "CatalogImportResult";
  static constexpr auto fields = std::tuple{
      field("success", &CatalogImportResult::success),
      field("total_records_imported", &CatalogImportResult::total_records_imported),
      field("templates_imported", &CatalogImportResult::templates_imported),
      field("variants_imported", &CatalogImportResult::variants_imported),
      field("barcodes_imported", &CatalogImportResult::barcodes_imported),
      field("duration_ms", &CatalogImportResult::duration_ms),
      field("message", &CatalogImportResult::message),
  };
};

template <>
struct Record<EArchiveIssueResult> {
  static constexpr std::string_view name = "EArchiveIssueResult";
  // queued_in_outbox is written as its own flag beside status, so code that fills the result has
  // to set both in agreement, for example true together with "QUEUED".
  static constexpr auto fields = std::tuple{
      field("success", &EArchiveIssueResult::success),
      field("invoice_uuid", &EArchiveIssueResult::invoice_uuid),
      field("invoice_no", &EArchiveIssueResult::invoice_no),
      field("status", &EArchiveIssueResult::status),
      field("pdf_url", &EArchiveIssueResult::pdf_url),
      field("qr_code_url", &EArchiveIssueResult::qr_code_url),
      field("signed_hash", &EArchiveIssueResult::signed_hash),
      field("message", &EArchiveIssueResult::message),
      field("queued_in_outbox", &EArchiveIssueResult::queued_in_outbox),
  };
};

}  // namespace pelvaro::json
