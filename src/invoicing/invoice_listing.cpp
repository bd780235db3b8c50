/*
 * Reads saved invoices back: the whole list, one page of it, or the lines of one invoice. The erp_
 * entry points take a connection through queries::pooled and pass it to the functions above them;
 * erp_list_invoices answers a page when a limit is given and the whole list otherwise. List and
 * page share one SELECT, one ordering and one row mapper. A page also carries figures per type,
 * which ignore the asked type but follow the search.
 */
#include "invoicing/invoice_listing.hpp"

#include <algorithm>

#include "db/try.hpp"
#include "json/json.hpp"
#include "platform/text.hpp"
#include "queries/columns.hpp"
#include "queries/runner.hpp"

namespace pelvaro::invoicing {
namespace {

// Columns are read by position, so their order must stay that of the members in map_invoice. Both
// joins are inner: an invoice without its account or warehouse row is left out, and kTypeFigures
// repeats the joins to leave out the same ones. The trailing space parts it from the clause
// appended next.
constexpr std::string_view kListFrom =
    "SELECT i.id, i.invoice_type, i.invoice_no, i.account_id, a.name AS account_name, i.warehouse_id, "
    "w.name AS warehouse_name, i.issue_date, i.gross_total, i.discount_total, i.taxable_total, i.tax_total, "
    "i.net_total, i.status, i.gib_status, i.gib_uuid "
    "FROM invoices i JOIN accounts a ON i.account_id = a.id JOIN warehouses w ON i.warehouse_id = w.id ";
constexpr std::string_view kListOrder = "ORDER BY i.issue_date DESC, i.created_at DESC";
constexpr std::string_view kOfType = "WHERE i.invoice_type = ?1 ";
// Starts at ?2 because ?1 belongs to kOfType; the leading space parts it from kListOrder, which
// ends without one.
constexpr std::string_view kPage = " LIMIT ?2 OFFSET ?3";

// The figures of both types (net totals), over every listed invoice.
constexpr std::string_view kTypeFigures =
    "SELECT i.invoice_type, COUNT(*), COALESCE(SUM(i.net_total), 0) "
    "FROM invoices i JOIN accounts a ON i.account_id = a.id JOIN warehouses w ON i.warehouse_id = w.id "
    "GROUP BY i.invoice_type";

// The text kept on the line comes first, then the product's present one, then a fixed fallback.
// The left joins keep a line whose product or unit row is gone. The unit is read from the product,
// so changing it there shows on old invoices too.
constexpr std::string_view kInvoiceDetails =
    "SELECT ii.id, ii.invoice_id, ii.product_id, COALESCE(ii.code_snapshot, p.code, 'URN-GEN') AS product_code, "
    "COALESCE(ii.name_snapshot, p.name, 'Muhtelif Ürün') AS product_name, COALESCE(u.code, 'ADET') AS unit_code, "
    "ii.quantity, ii.unit_price, ii.discount_rate, ii.tax_rate, ii.taxable_amount, ii.tax_amount, ii.total_amount "
    "FROM invoice_items ii LEFT JOIN products p ON ii.product_id = p.id LEFT JOIN units u ON p.unit_id = u.id "
    "WHERE ii.invoice_id = ?1 ORDER BY ii.rowid ASC";

[[nodiscard]] db::DbResult<InvoiceListRow> map_invoice(const queries::Row& r) {
  using ROW = InvoiceListRow;
  return queries::read_columns(r, &ROW::id, &ROW::invoice_type, &ROW::invoice_no, &ROW::account_id,
                                  &ROW::account_name, &ROW::warehouse_id, &ROW::warehouse_name, &ROW::issue_date,
                                  &ROW::gross_total, &ROW::discount_total, &ROW::taxable_total, &ROW::tax_total,
                                  &ROW::net_total, &ROW::status, &ROW::gib_status, &ROW::gib_uuid);
}

[[nodiscard]] db::DbResult<InvoiceItemRow> map_item(const queries::Row& r) {
  using ROW = InvoiceItemRow;
  return queries::read_columns(r, &ROW::id, &ROW::invoice_id, &ROW::product_id, &ROW::product_code,
                                  &ROW::product_name, &ROW::unit_code, &ROW::quantity, &ROW::unit_price,
                                  &ROW::discount_rate, &ROW::tax_rate, &ROW::taxable_amount, &ROW::tax_amount,
                                  &ROW::total_amount);
}

}  // namespace

[[nodiscard]] db::DbResult<std::vector<InvoiceListRow>> list_invoices_with_names(db::Connection& conn) {
  return queries::query_list(conn, std::string(kListFrom).append(kListOrder), map_invoice);
}

namespace {

// The comparison is exact after trimming: " SALE " gives "SALE", while "sale" gives none and so
// lists both types.
std::optional<std::string> listed_type(const std::optional<std::string>& type) {
  if (!type) return std::nullopt;
  std::string t = platform::trim(*type);
  if (t == "SALE" || t == "PURCHASE") return t;
  return std::nullopt;
}

void add_figures(InvoiceListPage& page, const std::string& type, std::int64_t count, std::int64_t total) {
  if (type == "SALE") {
    page.sale_count += count;
    page.sale_total += total;
  } else if (type == "PURCHASE") {
    page.purchase_count += count;
    page.purchase_total += total;
  }
}

}  // namespace

// Without a search the page is read with LIMIT and OFFSET and the figures by
// one grouped count. A search compares folded texts, which SQL cannot do
// here: the list is walked once in its order, and the matches are counted
// and the page's rows kept on the way.
db::DbResult<InvoiceListPage> invoice_list_page(db::Connection& conn, const InvoiceListAsk& ask) {
  InvoiceListPage page;
  const std::optional<std::string> type = listed_type(ask.type);
  const std::string key = ask.search ? platform::turkish_search_key(platform::trim(*ask.search)) : std::string();
  constexpr std::uint64_t kMaxBound = std::uint64_t{1} << 62;
  // Capped before the cast, since a value above 2^63 - 1 would turn negative as a signed bound.
  const auto limit = static_cast<std::int64_t>(std::min(ask.limit, kMaxBound));
  const auto offset = static_cast<std::int64_t>(std::min(ask.offset, kMaxBound));
  if (key.empty()) {
    auto figures = TRY(conn.prepare_cached(kTypeFigures));
    while (TRY(figures.step())) add_figures(page, figures.get_text(0), figures.get_int64(1), figures.get_int64(2));
    const std::int64_t matches = type ? (*type == "SALE" ? page.sale_count : page.purchase_count)
                                      : page.sale_count + page.purchase_count;
    page.total = static_cast<std::uint64_t>(matches);
    std::string sql(kListFrom);
    if (type) sql.append(kOfType);
    sql.append(kListOrder).append(kPage);
    auto st = TRY(conn.prepare_cached(sql));
    // ?1 is bound even when kOfType is left out: ?2 and ?3 keep their numbers, so limit and offset
    // must stay second and third.
    if (type) TRY_VOID(st.bind_all(*type, limit, offset));
    else TRY_VOID(st.bind_all(nullptr, limit, offset));
    while (TRY(st.step())) page.rows.push_back(TRY(map_invoice(queries::Row(st))));
    return page;
  }
  auto st = TRY(conn.prepare_cached(std::string(kListFrom).append(kListOrder)));
  const auto holds = [&key](std::string_view text) {
    return platform::turkish_search_key(text).find(key) != std::string::npos;
  };
  std::int64_t position = 0;
  while (TRY(st.step())) {
    InvoiceListRow row = TRY(map_invoice(queries::Row(st)));
    if (!holds(row.invoice_no) && !holds(row.account_name) && !holds(row.warehouse_name)) continue;
    // Counted before the type filter, so a search among sales still reports the matching purchases
    // in their figures, as the grouped query does without a search.
    add_figures(page, row.invoice_type, 1, row.net_total);
    if (type && row.invoice_type != *type) continue;
    ++page.total;
    // The walk goes on past the page because total needs every match. With offset 20 and limit 10,
    // positions 20 to 29 are kept. Comparing the difference avoids adding offset and limit, which
    // overflows when both are 2^62.
    if (position >= offset && position - offset < limit) page.rows.push_back(std::move(row));
    ++position;
  }
  return page;
}

[[nodiscard]] db::DbResult<std::vector<InvoiceItemRow>> invoice_details(db::Connection& conn, const std::string& invoice_id) {
  return queries::query_list(conn, kInvoiceDetails, map_item, invoice_id);
}

db::DbResult<json::RawJson> erp_list_invoices(const db::DbState& db, std::optional<std::uint64_t> limit,
                                              std::optional<std::uint64_t> offset,
                                              std::optional<std::string> invoice_type,
                                              std::optional<std::string> search) {
  return queries::pooled(db, [&](db::Connection& c) -> db::DbResult<json::RawJson> {
    // Without a limit the offset, type and search are ignored and the answer is the plain list of
    // rows.
    if (!limit) return json::RawJson{json::to_json(TRY(list_invoices_with_names(c)))};
    const InvoiceListAsk ask{std::move(invoice_type), std::move(search), offset.value_or(0), *limit};
    return json::RawJson{json::to_json(TRY(invoice_list_page(c, ask)))};
  });
}

[[nodiscard]] db::DbResult<std::vector<InvoiceItemRow>> erp_get_invoice_details(const db::DbState& db,
                                                                  const std::string& invoice_id) {
  return queries::pooled(db, [&](db::Connection& c) { return invoice_details(c, invoice_id); });
}

}  // namespace pelvaro::invoicing
