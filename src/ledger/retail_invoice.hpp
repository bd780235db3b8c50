#pragma once
// The one writer of a sale's retail invoice, used by the sale at the till
// and by the invoicing of past sales: the approved SALE invoice "INV-{sale
// id}" with one line per sold item (the lines adding up to it), and its
// SATIS journal entry posted by the sale's payment method. A sale's
// documents are found by the sale's id, never by a number another document
// may carry. Runs inside the caller's transaction.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/connection.hpp"
#include "queries/catalog_lookups.hpp"

namespace pelvaro::ledger {

inline constexpr std::string_view kRetailAccountId = "acc-retail-generic";
inline constexpr std::string_view kGenericProductId = "prod-generic";

// One sold line as the invoice takes it.
struct RetailInvoiceLine {
  std::string variant_id;
  std::string item_name;
  std::optional<std::string> barcode;
  std::int64_t quantity = 0;
  std::int64_t unit_price = 0;
  std::int64_t vat_rate = 0;
  std::int64_t vat_amount = 0;
  std::int64_t line_total = 0;
  // Read in the same transaction by the caller; read here when absent.
  std::optional<queries::SoldItemRefs> refs;
};

struct RetailInvoice {
  std::string sale_id;
  std::string invoice_no;  // the receipt number, or the number of the sale's e-Archive invoice
  std::string account_id;  // empty: the retail customer
  std::string warehouse_id;
  std::int64_t date = 0;  // the sale's time
  std::int64_t gross = 0;
  std::int64_t discount = 0;
  std::int64_t vat = 0;
  std::int64_t net = 0;
  std::string uuid;
  std::string payment_method;  // as the sale names it
  std::string notes;
  std::string entry_description;
  std::vector<RetailInvoiceLine> lines;  // none: one line of the generic product for the whole sale
};

// "INV-{sale id}".
[[nodiscard]] std::string retail_invoice_id(std::string_view sale_id);

// Whether the sale's retail invoice is stored.
[[nodiscard]] db::DbResult<bool> sale_invoiced(db::Connection& conn, std::string_view sale_id);

// The retail customer's card, written when missing: the final consumer
// ("Nihai Tüketici", TCKN 11111111111, no tax office), as the documents name
// it; a card holding the older builds' default texts takes these.
[[nodiscard]] db::DbResult<void> ensure_retail_account(db::Connection& conn, std::int64_t now);

// Writes the invoice, its lines and (unless an entry of the sale or of its
// invoice exists) its SATIS entry. The first failure is returned.
[[nodiscard]] db::DbResult<void> write_retail_invoice(db::Connection& conn, const RetailInvoice& in, std::int64_t now);

}  // namespace pelvaro::ledger
