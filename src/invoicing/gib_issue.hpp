#pragma once
// Giving a back-office invoice its GİB e-Archive identity: the e-Archive
// number and UUID, the UBL-TR text and the verification link, the invoice
// marked APPROVED towards GİB and its FATURA entry posted once. One writer
// transaction; no integrator is called and nothing but the invoice row and
// the journal is stored (the XML is in the answer only, and the same
// invoice issued again gives the same number, UUID and XML).
#include <cstdint>
#include <string>

#include "db/connection.hpp"
#include "db/db_state.hpp"
#include "json/types/invoice_types.hpp"

namespace pelvaro::invoicing {

// The body on the writer's connection.
[[nodiscard]] db::DbResult<GibInvoiceIssueResult> issue_gib_invoice_with_journal(db::Connection& conn,
                                                                               const std::string& invoice_id);

// erp_issue_gib_invoice.
[[nodiscard]] db::DbResult<GibInvoiceIssueResult> erp_issue_gib_invoice(const db::DbState& db,
                                                                        const std::string& invoice_id);

}  // namespace pelvaro::invoicing
