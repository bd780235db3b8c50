/*
 * Keeps the XML of an issued invoice in _system_meta under a key made from the invoice id, finds
 * it again by that key, and reads the supplier's tax number out of such XML.
 */
#include "invoicing/issued_documents.hpp"

#include <pugixml.hpp>

#include "db/execute.hpp"
#include "db/try.hpp"
#include "queries/runner.hpp"

namespace pelvaro::invoicing {
namespace {

constexpr std::string_view kRead = "SELECT value FROM _system_meta WHERE key = ?1";
// The first text kept for an invoice stays: a second one for the same id changes nothing and is no
// error.
constexpr std::string_view kKeep =
    "INSERT INTO _system_meta (key, value, updated_at) VALUES (?1, ?2, ?3) ON CONFLICT(key) DO NOTHING";

std::string key_of(const std::string& invoice_id) { return "issued_document:" + invoice_id; }

}  // namespace

db::DbResult<std::optional<std::string>> find_issued_document(db::Connection& conn, const std::string& invoice_id) {
  return queries::or_absent(queries::query_row(conn, kRead, queries::text_column, key_of(invoice_id)));
}

db::DbResult<void> keep_issued_document(db::Connection& conn, const std::string& invoice_id, const std::string& xml,
                                        std::int64_t now) {
  return db::execute(conn, kKeep, key_of(invoice_id), xml, now);
}

// Empty when the XML does not parse or an element is missing, since pugixml carries a null node
// down the chain.
std::string supplier_tax_number_of(const std::string& xml) {
  pugi::xml_document doc;
  if (!doc.load_buffer(xml.data(), xml.size())) return {};
  return doc.child("Invoice")
      .child("cac:AccountingSupplierParty")
      .child("cac:Party")
      .child("cac:PartyIdentification")
      .child("cbc:ID")
      .text()
      .get();
}

}  // namespace pelvaro::invoicing
