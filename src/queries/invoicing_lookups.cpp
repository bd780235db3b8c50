#include "queries/invoicing_lookups.hpp"

#include "queries/runner.hpp"

namespace pelvaro::queries {

db::DbResult<bool> invoice_exists(db::Connection& conn, std::string_view invoice_id, std::string_view invoice_no) {
  return query_row(conn, "SELECT EXISTS(SELECT 1 FROM invoices WHERE id = ?1 OR invoice_no = ?2);", boolean_column,
                   invoice_id, invoice_no);
}

}  // namespace pelvaro::queries
