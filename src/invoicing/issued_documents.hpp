#pragma once
// The document of an approved back-office invoice, kept as it was issued: an
// invoice approved once has one document under its UUID and number, and
// every later download or repeated issue answers those bytes, whatever the
// clock, the seller settings or the buyer's account say by then. (A sale's
// retail invoice keeps its document in its e-Archive row instead.)
#include <optional>
#include <string>

#include "db/connection.hpp"
#include "db/error.hpp"

namespace pelvaro::invoicing {

// The document kept for the invoice, if it was issued.
[[nodiscard]] db::DbResult<std::optional<std::string>> find_issued_document(db::Connection& conn,
                                                                           const std::string& invoice_id);

// Keeps the document of the invoice, inside the caller's transaction. A
// document already kept stays as it is.
[[nodiscard]] db::DbResult<void> keep_issued_document(db::Connection& conn, const std::string& invoice_id,
                                                      const std::string& xml, std::int64_t now);

// The seller's tax number as the kept document names it ("" when it names
// none), for the verification link of a document served again.
std::string supplier_tax_number_of(const std::string& xml);

// The keys of the kept documents, for a reset that empties the invoices:
// a GLOB pattern over _system_meta keys.
inline constexpr const char* kIssuedDocumentKeys = "issued_document:*";

}  // namespace pelvaro::invoicing
