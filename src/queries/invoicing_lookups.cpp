/*
 * Checks whether invoices, e-Archive numbers and journal entries are already stored, and reads the
 * seller's tax number, each with one statement on the caller's connection.
 */
#include "queries/invoicing_lookups.hpp"

#include "queries/runner.hpp"

namespace pelvaro::queries {

[[nodiscard]] db::DbResult<bool> invoice_exists(db::Connection& conn, std::string_view invoice_id, std::string_view invoice_no) {
  // Either match is enough, so a new id with a number already in use gives true.
  return query_row(conn, "SELECT EXISTS(SELECT 1 FROM invoices WHERE id = ?1 OR invoice_no = ?2);", boolean_column,
                   invoice_id, invoice_no);
}

[[nodiscard]] db::DbResult<bool> earchive_number_taken(db::Connection& conn, std::string_view invoice_no) {
  return query_row(conn, "SELECT EXISTS(SELECT 1 FROM earchive_invoices WHERE invoice_no = ?1)", boolean_column,
                   invoice_no);
}

[[nodiscard]] db::DbResult<bool> journal_entry_present(db::Connection& conn, std::string_view entry_id,
                                         std::string_view reference_id) {
  return query_row(conn, "SELECT EXISTS(SELECT 1 FROM journal_entries WHERE id = ?1 OR reference_id = ?2)",
                   boolean_column, entry_id, reference_id);
}

[[nodiscard]] db::DbResult<std::string> stored_seller_tax_number(db::Connection& conn) {
  // json_valid comes first because json_extract raises an error on malformed text, and CASE
  // evaluates just the branch it takes. An absent tax_number becomes empty text through COALESCE,
  // and one stored as a JSON number is cast to text. or_default covers the case where no identity
  // row exists.
  return or_default(query_row(conn,
                              "SELECT CASE WHEN json_valid(value) "
                              "THEN COALESCE(CAST(json_extract(value, '$.tax_number') AS TEXT), '') ELSE '' END "
                              "FROM _system_meta WHERE key = 'seller_identity'",
                              text_column),
                    std::string());
}

}  // namespace pelvaro::queries
