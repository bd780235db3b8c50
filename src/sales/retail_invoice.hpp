#pragma once
// The automatic documents of a sale: its e-Archive row and its retail
// invoice with the SATIS entry (ledger/retail_invoice.hpp).
// Written inside the sale's open transaction, after its outbox row.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "db/connection.hpp"
#include "json/types/sale_types.hpp"
#include "queries/catalog_lookups.hpp"

namespace pelvaro::sales {

// Where the e-Archive verification link of an invoice points.
struct VerificationSettings {
  std::string page_base = "https://earsivportal.efatura.gov.tr";  // scheme and host of the tax authority's page
  std::string seller_tax_number;  // the shop's own VKN or TCKN; empty: the saved seller identity's
};

struct SaleDocumentsInput {
  const SaleRecord& sale;
  std::int64_t net_amount = 0;
  const std::string& warehouse_id;
  const std::string& normalized_method;
  std::int64_t now = 0;
  const VerificationSettings& verification;
  // The catalog refs of the sale's items, one an item, as the sale's lines
  // read them in the same transaction; empty: the invoice reads them.
  std::span<const queries::SoldItemRefs> item_refs = {};
};

// Best effort: the documents are written in a savepoint, and the first failing
// statement undoes all of them (logged as a warning) while the sale goes on;
// the answer is then the failure's text, for the till to say (the past
// sales' invoicing tries them again). Nothing is written when the sale's
// invoice exists already (found by the sale's id: another document may
// carry its receipt number). The only error returned is one that leaves
// the sale unable to commit cleanly: SQLite ended the transaction itself, or
// the savepoint could not be rolled back.
[[nodiscard]] db::DbResult<std::optional<std::string>> post_sale_documents(db::Connection& conn,
                                                                           const SaleDocumentsInput& in);

// RFC 3986 percent-encoding of a query value: unreserved characters
// (A-Z a-z 0-9 - . _ ~) stay, every other byte becomes %XX (upper-case hex).
std::string percent_encode(std::string_view value);

// "{base}/fatura-dogrulama?vkn=…&no=…&ettn=…", values percent-encoded.
std::string verification_url(const VerificationSettings& settings, std::string_view invoice_no,
                             std::string_view invoice_uuid);

}  // namespace pelvaro::sales
