/*
 * Reads invoices as a filtered page with summary figures, or as a single document with its lines.
 * invoice_page grows one list of conditions and one list of bound values side by side and runs
 * three statements from them: the figures, the count of matches, then the rows.
 * find_invoice_document reads the header first and uses its id to fetch the lines. Both go through
 * the same inner joins, so an invoice whose account or warehouse row is missing appears in
 * neither. The statements of one call are sure to see the same data only inside a transaction held
 * by the caller.
 */
#include "queries/invoice_queries.hpp"

#include "db/try.hpp"
#include "platform/text.hpp"
#include "queries/bound_values.hpp"
#include "queries/row_fallbacks.hpp"
#include "queries/runner.hpp"
#include "queries/search_pattern.hpp"

namespace pelvaro::queries {

namespace {

// The spaces at both ends let a column list stand before it and a WHERE or ORDER BY after it.
// Conditions use the aliases i, a and w set here.
constexpr std::string_view kJoins =
    " FROM invoices i JOIN accounts a ON i.account_id = a.id JOIN warehouses w ON i.warehouse_id = w.id ";

// No conditions give an empty text, so the statement runs unfiltered; two give "WHERE x AND y". A
// condition with an OR has to bring its own parentheses.
std::string where_of(const std::vector<std::string>& conditions) {
  std::string out;
  for (std::size_t i = 0; i < conditions.size(); ++i) out += (i == 0 ? "WHERE " : " AND ") + conditions[i];
  return out;
}

// One summary or count row: a statement that gives no row is an error.
[[nodiscard]] db::DbResult<void> step_one(db::Statement& stmt) {
  if (!TRY(stmt.step())) return std::unexpected(db::DbError::no_rows());
  return {};
}

[[nodiscard]] db::DbResult<InvoiceDocumentLine> document_line(const Row& r) {
  InvoiceDocumentLine l;
  l.id = TRY(r.text(0));
  l.product_id = TRY(r.text(1));
  l.product_code = TRY(r.text(2));
  l.product_name = TRY(r.text(3));
  l.barcode = TRY(r.opt_text(4));
  // A missing unit name already becomes "Adet" in the SQL; this fallback covers a value that
  // cannot be read as text. The unit and the discount rate are the two columns that may fail
  // without failing the line.
  l.unit = or_value(r.text(5), std::string("Adet"));
  l.quantity = TRY(r.real(6));
  l.unit_price = TRY(r.integer(7));
  l.discount_rate = or_value(r.integer(8), std::int64_t{0});
  l.tax_rate = TRY(r.integer(9));
  l.taxable_amount = TRY(r.integer(10));
  l.tax_amount = TRY(r.integer(11));
  l.total_amount = TRY(r.integer(12));
  return l;
}

}  // namespace

db::DbResult<InvoicePage> invoice_page(db::Connection& conn, const InvoicePageFilter& filter, std::int64_t limit,
                                       std::int64_t offset) {
  std::vector<std::string> conditions;
  // The placeholders are plain question marks, filled by position, so each condition has to add
  // its values at the same moment and in the same order.
  BoundValues params;
  // The id is used exactly as given: an empty one is still a condition. The account filter below
  // drops blank text instead.
  if (filter.warehouse_id) {
    conditions.emplace_back("i.warehouse_id = ?");
    params.emplace_back(*filter.warehouse_id);
  }
  if (auto t = platform::trimmed_or_none(filter.account_id)) {
    conditions.emplace_back("i.account_id = ?");
    params.emplace_back(std::move(*t));
  }
  if (filter.start) {
    conditions.emplace_back("i.issue_date >= ?");
    params.emplace_back(*filter.start);
  }
  if (filter.end) {
    conditions.emplace_back("i.issue_date <= ?");
    params.emplace_back(*filter.end);
  }
  if (auto t = platform::trimmed_or_none(filter.q)) {
    // The parentheses keep the four alternatives together, since AND binds tighter than OR and the
    // other filters would otherwise apply to one of them alone. turkish_lower is not built into
    // SQLite, so the connection must have it registered.
    conditions.emplace_back(
        "(turkish_lower(i.invoice_no) LIKE ? ESCAPE '\\' OR turkish_lower(a.name) LIKE ? ESCAPE '\\' OR turkish_lower(a.code) LIKE ? ESCAPE '\\' OR "
        "turkish_lower(w.name) LIKE ? ESCAPE '\\')");
    const std::string pattern = search_pattern(*t);
    // One copy for each of the four placeholders in the condition above; searching a further
    // column needs one more.
    for (int i = 0; i < 4; ++i) params.emplace_back(pattern);
  }
  InvoicePage out;
  {
    // Runs before the type condition is added, so both kinds are counted whatever type is asked
    // for. COALESCE turns the NULL sum of an empty match into 0. Sales of 1000 and 500 with a
    // purchase of 700 give 1500, 2, 700, 1 and 3.
    auto stmt = TRY(prepare_one(
        conn,
        "SELECT COALESCE(SUM(CASE WHEN i.invoice_type = 'SALE' THEN i.net_total ELSE 0 END), 0), "
        "COALESCE(SUM(CASE WHEN i.invoice_type = 'SALE' THEN 1 ELSE 0 END), 0), "
        "COALESCE(SUM(CASE WHEN i.invoice_type = 'PURCHASE' THEN i.net_total ELSE 0 END), 0), "
        "COALESCE(SUM(CASE WHEN i.invoice_type = 'PURCHASE' THEN 1 ELSE 0 END), 0), COUNT(i.id)" +
            std::string(kJoins) + where_of(conditions)));
    TRY_VOID(bind_list(stmt, params));
    TRY_VOID(step_one(stmt));
    Row r(stmt);
    out.sales_amount = TRY(r.integer(0));
    out.sales_count = TRY(r.integer(1));
    out.purchase_amount = TRY(r.integer(2));
    out.purchase_count = TRY(r.integer(3));
    out.invoices_count = TRY(r.integer(4));
  }
  // From here on the type narrows the count and the rows. With two sales and one purchase, "SALE"
  // gives a total of 2 while invoices_count stays 3. An unknown type adds no condition, so both
  // kinds are listed.
  if (filter.type) {
    std::string t = platform::normalize_kind(*filter.type);
    if (t == "SALE" || t == "PURCHASE") {
      conditions.emplace_back("i.invoice_type = ?");
      params.emplace_back(std::move(t));
    }
  }
  const std::string where = where_of(conditions);
  {
    // Uses the same joins and conditions as the row statement, so total counts just the invoices
    // that paging can reach.
    auto stmt = TRY(prepare_one(conn, "SELECT COUNT(i.id)" + std::string(kJoins) + where));
    TRY_VOID(bind_list(stmt, params));
    TRY_VOID(step_one(stmt));
    out.total = TRY(Row(stmt).integer(0));
  }
  auto stmt = TRY(prepare_one(
      conn,
      "SELECT i.id, i.invoice_no, i.invoice_type, i.issue_date, a.id, a.name, a.code, w.id, w.name, "
      "i.taxable_total, i.tax_total, i.net_total" +
          std::string(kJoins) + where + " ORDER BY i.issue_date DESC, i.created_at DESC LIMIT ? OFFSET ?"));
  // Added last because LIMIT and OFFSET are the last placeholders, and after the count was bound,
  // as that statement has no place for them.
  params.emplace_back(limit);
  params.emplace_back(offset);
  TRY_VOID(bind_list(stmt, params));
  // An error while stepping or reading a row ends the call, so a partly filled page is not
  // returned.
  while (TRY(stmt.step())) {
    Row r(stmt);
    InvoicePageRow it;
    it.id = TRY(r.text(0));
    it.invoice_no = TRY(r.text(1));
    it.invoice_type = TRY(r.text(2));
    it.issue_date = TRY(r.integer(3));
    it.account_id = TRY(r.text(4));
    it.account_name = TRY(r.text(5));
    it.account_code = TRY(r.text(6));
    it.warehouse_id = TRY(r.text(7));
    it.warehouse_name = TRY(r.text(8));
    it.taxable_total = TRY(r.integer(9));
    it.tax_total = TRY(r.integer(10));
    it.net_total = TRY(r.integer(11));
    out.rows.push_back(std::move(it));
  }
  return out;
}

db::DbResult<std::optional<InvoiceDocument>> find_invoice_document(db::Connection& conn, std::string_view requested) {
  const std::string key = platform::trim(requested);
  // Blank text is answered as no match without running a statement.
  if (key.empty()) return std::optional<InvoiceDocument>{};
  auto header = TRY(prepare_one(
      conn,
      "SELECT i.id, i.invoice_no, i.invoice_type, i.issue_date, i.due_date, i.gross_total, i.discount_total, "
      "i.taxable_total, i.tax_total, i.net_total, i.status, i.gib_status, i.gib_uuid, i.notes, a.id, a.name, a.code, "
      "a.tax_office, a.tax_number, a.phone, a.email, a.address, w.id, w.name, w.code" +
          std::string(kJoins) + "WHERE i.id = ?1 OR i.invoice_no = ?1 LIMIT 1"));
  TRY_VOID(bind_values(header, key));
  if (!TRY(header.step())) return std::optional<InvoiceDocument>{};
  InvoiceDocument d;
  {
    Row r(header);
    d.id = TRY(r.text(0));
    d.invoice_no = TRY(r.text(1));
    d.invoice_type = TRY(r.text(2));
    d.issue_date = TRY(r.integer(3));
    d.due_date = TRY(r.opt_integer(4));
    // Index 5 is the gross total, which has no field in the document, so the reading goes from 4
    // to 6.
    d.discount_total = TRY(r.integer(6));
    d.taxable_total = TRY(r.integer(7));
    d.tax_total = TRY(r.integer(8));
    d.net_total = TRY(r.integer(9));
    d.status = TRY(r.text(10));
    d.gib_status = TRY(r.opt_text(11));
    d.gib_uuid = TRY(r.opt_text(12));
    d.notes = TRY(r.opt_text(13));
    d.account_id = TRY(r.text(14));
    d.account_name = TRY(r.text(15));
    d.account_code = TRY(r.text(16));
    d.account_tax_office = TRY(r.opt_text(17));
    d.account_tax_number = TRY(r.opt_text(18));
    d.account_phone = TRY(r.opt_text(19));
    d.account_email = TRY(r.opt_text(20));
    d.account_address = TRY(r.opt_text(21));
    d.warehouse_id = TRY(r.text(22));
    d.warehouse_name = TRY(r.text(23));
    d.warehouse_code = TRY(r.text(24));
  }
  // Lines are fetched by the id just read, since the requested text may have been the invoice
  // number. The left joins keep a line whose product or unit is gone. Code and name come from the
  // line's own snapshot first, then from the product as it is now, then from a fixed text, so
  // renaming a product does not change a line that has a snapshot.
  d.lines = TRY(query_list(
      conn,
      "SELECT ii.id, ii.product_id, COALESCE(ii.code_snapshot, p.code, 'URN-GEN') as code, "
      "COALESCE(ii.name_snapshot, p.name, 'Muhtelif Ürün') as name, "
      "COALESCE(ii.barcode_snapshot, (SELECT barcode FROM barcodes b WHERE b.variant_id = ii.product_id LIMIT 1)) "
      "as barcode, COALESCE(u.name, u.code, 'Adet') as unit_name, ii.quantity, ii.unit_price, ii.discount_rate, "
      "ii.tax_rate, ii.taxable_amount, ii.tax_amount, ii.total_amount FROM invoice_items ii "
      "LEFT JOIN products p ON ii.product_id = p.id LEFT JOIN units u ON p.unit_id = u.id "
      "WHERE ii.invoice_id = ?1 ORDER BY ii.rowid ASC",
      document_line, d.id));
  return std::optional<InvoiceDocument>(std::move(d));
}

}  // namespace pelvaro::queries
