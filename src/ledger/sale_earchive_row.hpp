#pragma once
// The one writer of a sale's e-Archive row ("einv-{uuid}"): the row a sale's
// documents write when the sale is recorded or invoiced later (approved for
// the final consumer, its document written when it is issued), and the row
// an issue to the integrator leaves (approved with the integrator's answer,
// or queued with the error that kept it back). Runs inside the caller's
// transaction or as one statement; every failure is returned.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "db/connection.hpp"

namespace pelvaro::ledger {

// "einv-{uuid}".
[[nodiscard]] std::string earchive_row_id(std::string_view invoice_uuid);

struct SaleEArchiveRow {
  std::string sale_id;
  std::string invoice_uuid;
  std::string invoice_no;
  std::int64_t total_payable = 0;
  std::int64_t total_vat = 0;
  std::string qr_code_url;
  std::int64_t created_at = 0;
};

// The row of a recorded sale; a row already kept under the UUID stays as it
// is. A number another row holds fails.
[[nodiscard]] db::DbResult<void> write_sale_earchive_row(db::Connection& conn, const SaleEArchiveRow& row);

struct IssuedEArchiveRow {
  std::string row_id;
  std::string sale_id;
  std::string invoice_uuid;
  std::string invoice_no;
  std::string customer_title;
  std::string customer_tax_id;
  std::int64_t total_payable = 0;
  std::int64_t total_vat = 0;
  std::string ubl_xml;
  std::int64_t now = 0;
};

// The integrator approved the invoice: the row is written or brought to
// APPROVED with its answer.
[[nodiscard]] db::DbResult<void> store_approved_earchive_row(db::Connection& conn, const IssuedEArchiveRow& row,
                                                             const std::optional<std::string>& signed_hash,
                                                             const std::string& qr_code_url,
                                                             const std::string& pdf_url);

// The integrator could not be reached: the row is written or kept QUEUED
// with the document's digest and the error.
[[nodiscard]] db::DbResult<void> store_queued_earchive_row(db::Connection& conn, const IssuedEArchiveRow& row,
                                                           const std::string& digest, const std::string& error_text);

}  // namespace pelvaro::ledger
