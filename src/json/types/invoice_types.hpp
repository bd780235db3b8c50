/*
 * Holds plain value types for cheques, invoices, journal entries, e-Archive records and Z reports,
 * and maps them to JSON. Input payloads go one way and listing rows, details and results the
 * other; the structs carry data only and enforce no rule between their members. Each struct has a
 * json::Record specialisation in the second namespace, which ties JSON keys to members and must be
 * kept in step with it by hand. Types held by value, such as journal lines and VAT rows, are
 * declared before the types that hold them. The two breakdown functions use the same mapping for a
 * database column.
 */
#pragma once
// Back-office documents and the fiscal day: cheques and promissory notes,
// purchase and sales invoices with their lines, the double-entry journal,
// e-Archive results and the Z report with its VAT breakdown.
//
// Amounts are kuruş, rates basis points (1800 = %18), times Unix seconds.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/record.hpp"

namespace pelvaro {

// erp_create_cheque: a note received ("INCOMING") or given ("OUTGOING").
struct CreateChequePayload {
  // A free string, not an enum: the type accepts other spellings, and its default is the empty
  // text, which is neither direction.
  std::string doc_direction;
  std::string doc_type;  // "CHEQUE" or "PROMISSORY"
  std::string portfolio_no;
  // Not optional, unlike the due date of an invoice, so a value left at 0 reads as 1 January 1970
  // and not as "no date".
  std::int64_t due_date = 0;
  // Whole kuruş keep sums exact: 1250.50 lira is held as 125050.
  std::int64_t amount = 0;
  std::string bank_name;
  std::optional<std::string> branch_name;
  std::optional<std::string> drawer;
  // None and an empty string are different values here, and the comparison below tells them apart.
  std::optional<std::string> account_id;
  // The defaulted comparison covers every member in declaration order, so a member added later
  // takes part without a change here.
  friend bool operator==(const CreateChequePayload&, const CreateChequePayload&) = default;
};

// One row of erp_list_cheques, with the current account's name.
struct ChequeRow {
  // Repeats the payload's members and adds id, account name and status. The two structs share no
  // base, so a member added to one has to be added to the other by hand.
  std::string id;
  std::string doc_direction;
  std::string doc_type;
  std::string portfolio_no;
  std::int64_t due_date = 0;
  std::int64_t amount = 0;
  std::string bank_name;
  std::optional<std::string> branch_name;
  std::optional<std::string> drawer;
  std::optional<std::string> account_id;
  // Nothing in the type makes this present whenever account_id is, so test each of the two before
  // reading it.
  std::optional<std::string> account_name;
  std::string status;  // "PORTFOLIO" while held
  friend bool operator==(const ChequeRow&, const ChequeRow&) = default;
};

// One line of an invoice being saved.
struct InvoiceItemLine {
  std::string product_id;
  std::optional<std::string> variant_id;
  // Fractions such as 1.5 are possible, so a product with a price may miss a whole kuruş: 1.5 ×
  // 333 is 499.5 and needs rounding before it fits an integer amount.
  double quantity = 0.0;
  // The tax has to be taken out of this price, not added on top: 11800 at a tax_rate of 1800 holds
  // 10000 net and 1800 VAT (11800 × 10000 / 11800 = 10000).
  std::int64_t unit_price = 0;  // VAT included
  // Basis points like tax_rate, not percent and not an amount: 1000 means 10%, which takes 1180
  // off 11800.
  std::int64_t discount_rate = 0;
  std::int64_t tax_rate = 0;
  // The three snapshots travel with the line next to product_id, and each can be missing on its
  // own.
  std::optional<std::string> title_snapshot;
  std::optional<std::string> code_snapshot;
  std::optional<std::string> barcode_snapshot;
  friend bool operator==(const InvoiceItemLine&, const InvoiceItemLine&) = default;
};

// erp_save_invoice.
struct CreateInvoicePayload {
  std::string invoice_type;  // "SALE" or "PURCHASE"
  std::string invoice_no;
  std::string account_id;
  std::string warehouse_id;
  std::int64_t issue_date = 0;
  // None means that no due date was given, which stays distinct from a stored 0.
  std::optional<std::int64_t> due_date;
  std::optional<std::string> notes;
  // The payload has no totals of its own, so these lines are the only source here for the
  // invoice's amounts. Their order counts when two payloads are compared.
  std::vector<InvoiceItemLine> items;
  friend bool operator==(const CreateInvoicePayload&, const CreateInvoicePayload&) = default;
};

// One row of erp_list_invoices, with its account's and warehouse's names.
struct InvoiceListRow {
  std::string id;
  std::string invoice_type;
  std::string invoice_no;
  std::string account_id;
  std::string account_name;
  std::string warehouse_id;
  std::string warehouse_name;
  std::int64_t issue_date = 0;
  std::int64_t gross_total = 0;
  std::int64_t discount_total = 0;
  // Together with tax_total this makes up the payable sum: 9000 taxable at 18% carries 1620 tax,
  // so 10620 is to be paid.
  std::int64_t taxable_total = 0;  // VAT excluded
  std::int64_t tax_total = 0;
  std::int64_t net_total = 0;      // payable
  std::string status;              // "APPROVED"
  // Separate from status, though both can read "APPROVED"; being optional it also has a third
  // state, none, which a reader must handle apart from "NOT_SENT".
  std::optional<std::string> gib_status;  // "NOT_SENT" or "APPROVED"
  std::optional<std::string> gib_uuid;
  friend bool operator==(const InvoiceListRow&, const InvoiceListRow&) = default;
};

// One page of erp_list_invoices (asked with a limit): the rows of the type
// and search from `offset`, how many match, and the figures of the search
// over both types.
struct InvoiceListPage {
  // Counts the matches of the requested type over all pages, not the size of rows. If a search
  // finds 7 sales and 3 purchases and sales are asked for, this is 7 while purchase_count is still
  // 3. It is unsigned and the other counts are signed, so mixed comparisons need care.
  std::uint64_t total = 0;
  std::int64_t sale_count = 0;
  std::int64_t sale_total = 0;  // net totals, kuruş
  std::int64_t purchase_count = 0;
  std::int64_t purchase_total = 0;
  std::vector<InvoiceListRow> rows;
  friend bool operator==(const InvoiceListPage&, const InvoiceListPage&) = default;
};

// One line of erp_get_invoice_details.
struct InvoiceItemRow {
  // The line's own id; invoice_id points to the invoice it belongs to.
  std::string id;
  std::string invoice_id;
  std::string product_id;
  std::string product_code;
  std::string product_name;
  std::string unit_code;
  double quantity = 0.0;
  std::int64_t unit_price = 0;
  std::int64_t discount_rate = 0;
  std::int64_t tax_rate = 0;
  // InvoiceItemLine has no counterpart for these three amounts. Reading them avoids a second
  // calculation from the double quantity and the rates, which could round differently.
  std::int64_t taxable_amount = 0;
  std::int64_t tax_amount = 0;
  std::int64_t total_amount = 0;
  friend bool operator==(const InvoiceItemRow&, const InvoiceItemRow&) = default;
};

// One posting of a journal entry, on one account; entry_id holds the id of the JournalEntryRow
// whose lines include it.
struct JournalLineRow {
  std::string id;
  std::string entry_id;
  std::string account_code;  // chart of accounts, "100.01", "600.01", …
  std::string account_name;
  // Debit and credit are two columns and not one signed amount. A cash sale of 11800 with 18% VAT,
  // for example, debits 11800 on one line and credits 10000 and 1800 on two others.
  std::int64_t debit = 0;
  std::int64_t credit = 0;
  std::optional<std::string> description;
  friend bool operator==(const JournalLineRow&, const JournalLineRow&) = default;
};

// One journal entry with its lines (largest debit first, then account code).
struct JournalEntryRow {
  std::string id;
  std::string entry_no;
  std::int64_t date = 0;
  std::string doc_type;  // "SATIS", "FATURA", …
  std::optional<std::string> reference_id;
  std::string description;
  std::int64_t total_debit = 0;
  std::int64_t total_credit = 0;
  // A plain flag that the struct does not derive from the two totals: code that changes lines has
  // to bring the totals and this flag up to date. Its default is false, even though two totals of
  // 0 are equal.
  bool is_balanced = false;
  std::int64_t created_at = 0;
  // Comparison goes position by position, so the same lines in another order make two entries
  // unequal.
  std::vector<JournalLineRow> lines;
  friend bool operator==(const JournalEntryRow&, const JournalEntryRow&) = default;
};

// The shop as the seller of its invoices (save_seller_identity): texts, empty
// when not given.
struct SellerIdentity {
  std::string legal_name;
  // Text and not a number, so that a leading zero survives and the length can tell the two kinds
  // apart.
  std::string tax_number;  // VKN (10 digits) or TCKN (11)
  std::string tax_office;
  std::string address;
  std::string district;
  std::string city;
  std::string country;
  std::string phone;
  std::string email;
  std::string mersis_no;
  friend bool operator==(const SellerIdentity&, const SellerIdentity&) = default;
};

// erp_issue_gib_invoice.
struct GibInvoiceIssueResult {
  std::string invoice_id;
  std::string invoice_no;
  std::string gib_uuid;
  std::string gib_status;  // "APPROVED"
  std::string qr_code_url;
  std::string ubl_xml;
  // Held by value, so JournalEntryRow has to be a complete type above this struct. Check for a
  // value before reading it, as an issued invoice can come without an entry.
  std::optional<JournalEntryRow> journal_entry;  // none: no entry found
  std::string message;
  friend bool operator==(const GibInvoiceIssueResult&, const GibInvoiceIssueResult&) = default;
};

// One row of earchive_invoices.
struct EArchiveInvoiceRecord {
  std::string id;
  std::string sale_id;
  std::string invoice_uuid;
  std::string invoice_no;
  std::string customer_title;
  std::string customer_tax_id;
  std::int64_t total_payable = 0;
  std::int64_t total_vat = 0;
  std::string status;  // "APPROVED" or "QUEUED"
  std::string ubl_xml;
  // These four optionals are independent in the type; check each one rather than infer its
  // presence from status.
  std::optional<std::string> signed_hash;
  std::optional<std::string> qr_code_url;
  std::optional<std::string> pdf_url;
  std::optional<std::string> error_message;
  std::int64_t created_at = 0;
  std::int64_t updated_at = 0;
  friend bool operator==(const EArchiveInvoiceRecord&, const EArchiveInvoiceRecord&) = default;
};

// What is handed to the integrator; its JSON text is also the payload of an
// "EARSIV_INVOICE" outbox event.
struct IntegratorInvoiceRequest {
  std::string invoice_uuid;
  std::string invoice_no;
  std::string ubl_xml;
  std::string customer_title;
  std::string customer_tax_id;
  std::optional<std::string> customer_email;
  // Already contains total_vat, so adding the two would count the tax twice: 11800 gross with 1800
  // VAT is 10000 net.
  std::int64_t total_gross = 0;  // VAT included
  std::int64_t total_vat = 0;
  friend bool operator==(const IntegratorInvoiceRequest&, const IntegratorInvoiceRequest&) = default;
};

// One VAT rate of a Z report.
struct VatRateBreakdown {
  std::int64_t vat_rate = 0;
  // For display only: 1800 gives "%18", but 850 gives "%8", the same text as 800. Tell rates apart
  // by vat_rate.
  std::string vat_rate_percent;  // "%" and the rate / 100, fraction dropped
  std::int64_t taxable_amount = 0;
  std::int64_t vat_amount = 0;
  // The taxable amount plus its VAT: 10000 and 1800 give 11800.
  std::int64_t gross_amount = 0;
  friend bool operator==(const VatRateBreakdown&, const VatRateBreakdown&) = default;
};

// A closed Z report ("CLOSED") or the preview of the open day ("OPEN").
struct ZReportRecord {
  std::string id;
  std::int64_t z_no = 0;
  std::string register_code;
  // A local calendar day as text, while the times below are Unix seconds. The fixed width with the
  // year first makes text order the same as date order.
  std::string fiscal_date;  // "YYYY-MM-DD", local
  std::int64_t start_time = 0;
  std::int64_t end_time = 0;
  // Handle "-" before treating this as a receipt number.
  std::string first_receipt_no;  // "-" when no sale is covered
  std::string last_receipt_no;
  std::int64_t receipt_count = 0;
  // The net is shared out over cash, card, veresiye and bank. With a net of 100000, cash 40000,
  // card 35000 and veresiye 15000, total_bank is the remaining 10000.
  std::int64_t total_cash = 0;
  std::int64_t total_card = 0;
  std::int64_t total_veresiye = 0;
  // QR and bank transfers ("Havale/FAST"): what the net leaves after the
  // other classes (0 in reports closed when such takings counted as cash).
  std::int64_t total_bank = 0;
  std::int64_t total_gross = 0;
  std::int64_t total_discount = 0;
  std::int64_t total_net = 0;
  std::int64_t total_vat = 0;
  // When the rows come from vat_breakdown_from_json, an empty list can mean a stored "[]" or a
  // text that was refused; the two look the same here.
  std::vector<VatRateBreakdown> vat_breakdown;  // ascending rate
  std::string status;
  std::string escpos_receipt;
  std::int64_t created_at = 0;
  friend bool operator==(const ZReportRecord&, const ZReportRecord&) = default;
};

// The text stored in z_reports.vat_breakdown_json: a compact JSON array of
// the rows ("[]" when empty).
[[nodiscard]] std::string vat_breakdown_to_json(const std::vector<VatRateBreakdown>& rows);

// Reads a stored breakdown text back. The text must be exactly one array of
// rows (trailing white space allowed, repeated keys refused); anything else
// gives an empty list, so a damaged column never fails a report read.
[[nodiscard]] std::vector<VatRateBreakdown> vat_breakdown_from_json(std::string_view text);

}  // namespace pelvaro

namespace pelvaro::json {

// A specialisation has to be declared before the first use that would instantiate Record for its
// type. Keeping these in the header of the structs gives that to each file that includes it.
template <>
struct Record<CreateChequePayload> {
  using T = CreateChequePayload;
  static constexpr std::string_view name = "CreateChequePayload";
  // Each entry pairs a JSON key with a member pointer. The list is written by hand, so a struct
  // member without an entry still compiles but has no place in the JSON.
  static constexpr auto fields = std::tuple{
      field("doc_direction", &T::doc_direction),
      field("doc_type", &T::doc_type),
      field("portfolio_no", &T::portfolio_no),
      field("due_date", &T::due_date),
      field("amount", &T::amount),
      field("bank_name", &T::bank_name),
      field("branch_name", &T::branch_name),
      field("drawer", &T::drawer),
      field("account_id", &T::account_id),
  };
};

template <>
struct Record<ChequeRow> {
  using T = ChequeRow;
  static constexpr std::string_view name = "ChequeRow";
  // The keys shared with CreateChequePayload are spelled the same, so a front-end can use one set
  // of names for both.
  static constexpr auto fields = std::tuple{
      field("id", &T::id),
      field("doc_direction", &T::doc_direction),
      field("doc_type", &T::doc_type),
      field("portfolio_no", &T::portfolio_no),
      field("due_date", &T::due_date),
      field("amount", &T::amount),
      field("bank_name", &T::bank_name),
      field("branch_name", &T::branch_name),
      field("drawer", &T::drawer),
      field("account_id", &T::account_id),
      field("account_name", &T::account_name),
      field("status", &T::status),
  };
};

template <>
struct Record<InvoiceItemLine> {
  using T = InvoiceItemLine;
  static constexpr std::string_view name = "InvoiceItemLine";
  static constexpr auto fields = std::tuple{
      field("product_id", &T::product_id),
      field("variant_id", &T::variant_id),
      field("quantity", &T::quantity),
      field("unit_price", &T::unit_price),
      field("discount_rate", &T::discount_rate),
      field("tax_rate", &T::tax_rate),
      field("title_snapshot", &T::title_snapshot),
      field("code_snapshot", &T::code_snapshot),
      field("barcode_snapshot", &T::barcode_snapshot),
  };
};

template <>
struct Record<CreateInvoicePayload> {
  using T = CreateInvoicePayload;
  static constexpr std::string_view name = "CreateInvoicePayload";
  // The items entry relies on the Record of InvoiceItemLine for its elements.
  static constexpr auto fields = std::tuple{
      field("invoice_type", &T::invoice_type),
      field("invoice_no", &T::invoice_no),
      field("account_id", &T::account_id),
      field("warehouse_id", &T::warehouse_id),
      field("issue_date", &T::issue_date),
      field("due_date", &T::due_date),
      field("notes", &T::notes),
      field("items", &T::items),
  };
};

template <>
struct Record<InvoiceListRow> {
  using T = InvoiceListRow;
  static constexpr std::string_view name = "InvoiceListRow";
  static constexpr auto fields = std::tuple{
      field("id", &T::id),
      field("invoice_type", &T::invoice_type),
      field("invoice_no", &T::invoice_no),
      field("account_id", &T::account_id),
      field("account_name", &T::account_name),
      field("warehouse_id", &T::warehouse_id),
      field("warehouse_name", &T::warehouse_name),
      field("issue_date", &T::issue_date),
      field("gross_total", &T::gross_total),
      field("discount_total", &T::discount_total),
      field("taxable_total", &T::taxable_total),
      field("tax_total", &T::tax_total),
      field("net_total", &T::net_total),
      field("status", &T::status),
      field("gib_status", &T::gib_status),
      field("gib_uuid", &T::gib_uuid),
  };
};

template <>
struct Record<InvoiceListPage> {
  using T = InvoiceListPage;
  static constexpr std::string_view name = "InvoiceListPage";
  // The rows entry nests InvoiceListRow objects, so a key changed in that Record changes this
  // answer too.
  static constexpr auto fields = std::tuple{
      field("total", &T::total),
      field("sale_count", &T::sale_count),
      field("sale_total", &T::sale_total),
      field("purchase_count", &T::purchase_count),
      field("purchase_total", &T::purchase_total),
      field("rows", &T::rows),
  };
};

template <>
struct Record<InvoiceItemRow> {
  using T = InvoiceItemRow;
  static constexpr std::string_view name = "InvoiceItemRow";
  static constexpr auto fields = std::tuple{
      field("id", &T::id),
      field("invoice_id", &T::invoice_id),
      field("product_id", &T::product_id),
      field("product_code", &T::product_code),
      field("product_name", &T::product_name),
      field("unit_code", &T::unit_code),
      field("quantity", &T::quantity),
      field("unit_price", &T::unit_price),
      field("discount_rate", &T::discount_rate),
      field("tax_rate", &T::tax_rate),
      field("taxable_amount", &T::taxable_amount),
      field("tax_amount", &T::tax_amount),
      field("total_amount", &T::total_amount),
  };
};

template <>
struct Record<JournalLineRow> {
  using T = JournalLineRow;
  static constexpr std::string_view name = "JournalLineRow";
  static constexpr auto fields = std::tuple{
      field("id", &T::id),
      field("entry_id", &T::entry_id),
      field("account_code", &T::account_code),
      field("account_name", &T::account_name),
      field("debit", &T::debit),
      field("credit", &T::credit),
      field("description", &T::description),
  };
};

template <>
struct Record<JournalEntryRow> {
  using T = JournalEntryRow;
  static constexpr std::string_view name = "JournalEntryRow";
  // The lines entry nests JournalLineRow objects; this whole mapping is in turn nested in
  // GibInvoiceIssueResult under journal_entry.
  static constexpr auto fields = std::tuple{
      field("id", &T::id),
      field("entry_no", &T::entry_no),
      field("date", &T::date),
      field("doc_type", &T::doc_type),
      field("reference_id", &T::reference_id),
      field("description", &T::description),
      field("total_debit", &T::total_debit),
      field("total_credit", &T::total_credit),
      field("is_balanced", &T::is_balanced),
      field("created_at", &T::created_at),
      field("lines", &T::lines),
  };
};

template <>
struct Record<SellerIdentity> {
  using T = SellerIdentity;
  static constexpr std::string_view name = "SellerIdentity";
  // All ten fields are marked defaulted, in keeping with the struct's rule that a text not given
  // is empty. A new field needs the same mark to follow that rule.
  static constexpr auto fields = std::tuple{
      field("legal_name", &T::legal_name).defaulted(), field("tax_number", &T::tax_number).defaulted(),
      field("tax_office", &T::tax_office).defaulted(), field("address", &T::address).defaulted(),
      field("district", &T::district).defaulted(),     field("city", &T::city).defaulted(),
      field("country", &T::country).defaulted(),       field("phone", &T::phone).defaulted(),
      field("email", &T::email).defaulted(),           field("mersis_no", &T::mersis_no).defaulted(),
  };
};

template <>
struct Record<GibInvoiceIssueResult> {
  using T = GibInvoiceIssueResult;
  static constexpr std::string_view name = "GibInvoiceIssueResult";
  static constexpr auto fields = std::tuple{
      field("invoice_id", &T::invoice_id),
      field("invoice_no", &T::invoice_no),
      field("gib_uuid", &T::gib_uuid),
      field("gib_status", &T::gib_status),
      field("qr_code_url", &T::qr_code_url),
      field("ubl_xml", &T::ubl_xml),
      field("journal_entry", &T::journal_entry),
      field("message", &T::message),
  };
};

template <>
struct Record<EArchiveInvoiceRecord> {
  using T = EArchiveInvoiceRecord;
  static constexpr std::string_view name = "EArchiveInvoiceRecord";
  static constexpr auto fields = std::tuple{
      field("id", &T::id),
      field("sale_id", &T::sale_id),
      field("invoice_uuid", &T::invoice_uuid),
      field("invoice_no", &T::invoice_no),
      field("customer_title", &T::customer_title),
      field("customer_tax_id", &T::customer_tax_id),
      field("total_payable", &T::total_payable),
      field("total_vat", &T::total_vat),
      field("status", &T::status),
      field("ubl_xml", &T::ubl_xml),
      field("signed_hash", &T::signed_hash),
      field("qr_code_url", &T::qr_code_url),
      field("pdf_url", &T::pdf_url),
      field("error_message", &T::error_message),
      field("created_at", &T::created_at),
      field("updated_at", &T::updated_at),
  };
};

template <>
struct Record<IntegratorInvoiceRequest> {
  using T = IntegratorInvoiceRequest;
  static constexpr std::string_view name = "IntegratorInvoiceRequest";
  // These keys are also the format of the outbox payload. Events queued before a key is renamed
  // still carry the old name, so a rename affects more than new requests.
  static constexpr auto fields = std::tuple{
      field("invoice_uuid", &T::invoice_uuid),
      field("invoice_no", &T::invoice_no),
      field("ubl_xml", &T::ubl_xml),
      field("customer_title", &T::customer_title),
      field("customer_tax_id", &T::customer_tax_id),
      field("customer_email", &T::customer_email),
      field("total_gross", &T::total_gross),
      field("total_vat", &T::total_vat),
  };
};

template <>
struct Record<VatRateBreakdown> {
  using T = VatRateBreakdown;
  static constexpr std::string_view name = "VatRateBreakdown";
  // These keys are stored in z_reports.vat_breakdown_json as well. After a rename, older texts no
  // longer match, and vat_breakdown_from_json answers a text it cannot read with an empty list and
  // no error.
  static constexpr auto fields = std::tuple{
      field("vat_rate", &T::vat_rate),
      field("vat_rate_percent", &T::vat_rate_percent),
      field("taxable_amount", &T::taxable_amount),
      field("vat_amount", &T::vat_amount),
      field("gross_amount", &T::gross_amount),
  };
};

template <>
struct Record<ZReportRecord> {
  using T = ZReportRecord;
  static constexpr std::string_view name = "ZReportRecord";
  // Here vat_breakdown is a nested array of objects; only the database column holds it as a JSON
  // text.
  static constexpr auto fields = std::tuple{
      field("id", &T::id),
      field("z_no", &T::z_no),
      field("register_code", &T::register_code),
      field("fiscal_date", &T::fiscal_date),
      field("start_time", &T::start_time),
      field("end_time", &T::end_time),
      field("first_receipt_no", &T::first_receipt_no),
      field("last_receipt_no", &T::last_receipt_no),
      field("receipt_count", &T::receipt_count),
      field("total_cash", &T::total_cash),
      field("total_card", &T::total_card),
      field("total_veresiye", &T::total_veresiye),
      field("total_bank", &T::total_bank),
      field("total_gross", &T::total_gross),
      field("total_discount", &T::total_discount),
      field("total_net", &T::total_net),
      field("total_vat", &T::total_vat),
      field("vat_breakdown", &T::vat_breakdown),
      field("status", &T::status),
      field("escpos_receipt", &T::escpos_receipt),
      field("created_at", &T::created_at),
  };
};

}  // namespace pelvaro::json
