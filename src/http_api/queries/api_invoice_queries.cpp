#include "http_api/queries/api_invoice_queries.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include "db/try.hpp"
#include "platform/money_text.hpp"
#include "http_api/queries/search_pattern.hpp"
#include "http_api/api_response.hpp"
#include "http_api/paging.hpp"
#include "http_api/queries/api_dates.hpp"
#include "http_api/queries/bound_values.hpp"
#include "http_api/queries/row_fallbacks.hpp"
#include "platform/text.hpp"
#include "queries/runner.hpp"

namespace pelvaro::http_api {

namespace {

constexpr std::string_view kJoins =
    " FROM invoices i JOIN accounts a ON i.account_id = a.id JOIN warehouses w ON i.warehouse_id = w.id ";

std::uint64_t count_of(std::int64_t n) { return n < 1 ? 0 : static_cast<std::uint64_t>(n); }

std::string where_of(const std::vector<std::string>& conditions) {
  std::string out;
  for (std::size_t i = 0; i < conditions.size(); ++i) out += (i == 0 ? "WHERE " : " AND ") + conditions[i];
  return out;
}

json::ObjectBuilder mini_account_json(const std::string& id, const std::string& name, const std::string& code) {
  json::ObjectBuilder o;
  o.set("id", id);
  o.set("name", name);
  o.set("code", code);
  return o;
}

json::ObjectBuilder list_item_json(const InvoiceListItem& it) {
  json::ObjectBuilder o;
  o.set("id", it.id);
  o.set("invoice_no", it.invoice_no);
  o.set("invoice_type", it.invoice_type);
  o.set("issue_date", it.issue_date);
  o.set("account", mini_account_json(it.account.id, it.account.name, it.account.code));
  json::ObjectBuilder w;
  w.set("id", it.warehouse.id);
  w.set("name", it.warehouse.name);
  o.set("warehouse", w);
  o.set("subtotal", it.subtotal);
  o.set("vat_total", it.vat_total);
  o.set("grand_total", it.grand_total);
  return o;
}

json::ObjectBuilder line_json(const InvoiceItemDetail& l) {
  json::ObjectBuilder o;
  o.set("id", l.id);
  o.set("product_id", l.product_id);
  o.set("product_name", l.product_name);
  o.set("product_code", l.product_code);
  o.set("barcode", l.barcode);
  o.set("unit", l.unit);
  o.set("quantity", l.quantity);
  o.set("unit_price", l.unit_price);
  o.set("vat_rate", l.vat_rate);
  o.set("discount_amount", l.discount_amount);
  o.set("taxable_amount", l.taxable_amount);
  o.set("tax_amount", l.tax_amount);
  o.set("line_total", l.line_total);
  return o;
}

json::ObjectBuilder breakdown_json(const VatBreakdownItem& b) {
  json::ObjectBuilder o;
  o.set("vat_rate", b.vat_rate);
  o.set("taxable_amount", b.taxable_amount);
  o.set("vat_amount", b.vat_amount);
  return o;
}

// One summary or count row: a statement that gives no row is an error.
[[nodiscard]] db::DbResult<void> step_one(db::Statement& stmt) {
  if (!TRY(stmt.step())) return std::unexpected(db::DbError::no_rows());
  return {};
}

}  // namespace

std::string invoice_list_to_json(const InvoiceListResponse& r) {
  json::ObjectBuilder o;
  o.set("total_sales_amount", r.total_sales_amount);
  o.set("total_sales_count", r.total_sales_count);
  o.set("total_purchase_amount", r.total_purchase_amount);
  o.set("total_purchase_count", r.total_purchase_count);
  o.set("total_invoices_count", r.total_invoices_count);
  o.set("page", r.page);
  o.set("limit", r.limit);
  o.set("total", r.total);
  o.set_raw("data", json_array(r.data, list_item_json));
  return o.to_json();
}

std::string invoice_detail_to_json(const InvoiceDetail& d) {
  json::ObjectBuilder o;
  o.set("id", d.id);
  o.set("invoice_no", d.invoice_no);
  o.set("invoice_type", d.invoice_type);
  o.set("issue_date", d.issue_date);
  o.set("due_date", d.due_date);
  o.set("status", d.status);
  o.set("gib_status", d.gib_status);
  o.set("gib_uuid", d.gib_uuid);
  o.set("notes", d.notes);
  json::ObjectBuilder a;
  a.set("id", d.account.id);
  a.set("name", d.account.name);
  a.set("code", d.account.code);
  a.set("tax_office", d.account.tax_office);
  a.set("tax_number", d.account.tax_number);
  a.set("phone", d.account.phone);
  a.set("email", d.account.email);
  a.set("address", d.account.address);
  o.set("account", a);
  o.set("warehouse", mini_account_json(d.warehouse.id, d.warehouse.name, d.warehouse.code));
  o.set("subtotal", d.subtotal);
  o.set("vat_total", d.vat_total);
  o.set("discount_total", d.discount_total);
  o.set("grand_total", d.grand_total);
  o.set_raw("items", json_array(d.items, line_json));
  o.set_raw("vat_breakdown", json_array(d.vat_breakdown, breakdown_json));
  return o.to_json();
}

std::vector<VatBreakdownItem> collect_invoice_detail_items(const std::vector<VatRateSums>& sums) {
  std::vector<VatBreakdownItem> out;
  out.reserve(sums.size());
  for (const auto& s : sums) {
    out.push_back({static_cast<double>(s.rate) / 100.0, platform::lira_number(s.taxable), platform::lira_number(s.tax)});
  }
  return out;
}

db::DbResult<InvoiceListResponse> query_api_invoices_page(db::Connection& conn, const InvoiceListFilter& filter,
                                                          std::uint64_t page, std::uint64_t limit) {
  std::vector<std::string> conditions;
  BoundValues params;
  if (filter.warehouse_id) {
    conditions.emplace_back("i.warehouse_id = ?");
    params.emplace_back(*filter.warehouse_id);
  }
  if (filter.account_id) {
    if (std::string t = platform::trim(*filter.account_id); !t.empty()) {
      conditions.emplace_back("i.account_id = ?");
      params.emplace_back(std::move(t));
    }
  }
  if (filter.start) {
    conditions.emplace_back("i.issue_date >= ?");
    params.emplace_back(*filter.start);
  }
  if (filter.end) {
    conditions.emplace_back("i.issue_date <= ?");
    params.emplace_back(*filter.end);
  }
  if (filter.q) {
    if (std::string t = platform::trim(*filter.q); !t.empty()) {
      conditions.emplace_back("(turkish_lower(i.invoice_no) LIKE ? OR turkish_lower(a.name) LIKE ? OR turkish_lower(a.code) LIKE ? OR turkish_lower(w.name) LIKE ?)");
      const std::string pattern = search_pattern(t);
      for (int i = 0; i < 4; ++i) params.emplace_back(pattern);
    }
  }
  InvoiceListResponse out;
  out.page = page;
  out.limit = limit;
  {
    auto stmt = TRY(queries::prepare_one(
        conn,
        "SELECT COALESCE(SUM(CASE WHEN i.invoice_type = 'SALE' THEN i.net_total ELSE 0 END), 0), "
        "COALESCE(SUM(CASE WHEN i.invoice_type = 'SALE' THEN 1 ELSE 0 END), 0), "
        "COALESCE(SUM(CASE WHEN i.invoice_type = 'PURCHASE' THEN i.net_total ELSE 0 END), 0), "
        "COALESCE(SUM(CASE WHEN i.invoice_type = 'PURCHASE' THEN 1 ELSE 0 END), 0), COUNT(i.id)" +
            std::string(kJoins) + where_of(conditions)));
    TRY_VOID(bind_list(stmt, params));
    TRY_VOID(step_one(stmt));
    queries::Row r(stmt);
    out.total_sales_amount = platform::lira_number(TRY(r.integer(0)));
    out.total_sales_count = count_of(TRY(r.integer(1)));
    out.total_purchase_amount = platform::lira_number(TRY(r.integer(2)));
    out.total_purchase_count = count_of(TRY(r.integer(3)));
    out.total_invoices_count = count_of(TRY(r.integer(4)));
  }
  if (filter.type) {
    std::string t = platform::normalize_kind(*filter.type);
    if (t == "SALE" || t == "PURCHASE") {
      conditions.emplace_back("i.invoice_type = ?");
      params.emplace_back(std::move(t));
    }
  }
  const std::string where = where_of(conditions);
  {
    auto stmt = TRY(queries::prepare_one(conn, "SELECT COUNT(i.id)" + std::string(kJoins) + where));
    TRY_VOID(bind_list(stmt, params));
    TRY_VOID(step_one(stmt));
    out.total = count_of(TRY(queries::Row(stmt).integer(0)));
  }
  auto stmt = TRY(queries::prepare_one(
      conn,
      "SELECT i.id, i.invoice_no, i.invoice_type, i.issue_date, a.id, a.name, a.code, w.id, w.name, "
      "i.taxable_total, i.tax_total, i.net_total" +
          std::string(kJoins) + where + " ORDER BY i.issue_date DESC, i.created_at DESC LIMIT ? OFFSET ?"));
  params.emplace_back(clamp_to_i64(limit));
  params.emplace_back(page_offset(page, limit));
  TRY_VOID(bind_list(stmt, params));
  while (TRY(stmt.step())) {
    queries::Row r(stmt);
    InvoiceListItem it;
    it.id = TRY(r.text(0));
    it.invoice_no = TRY(r.text(1));
    it.invoice_type = TRY(r.text(2));
    it.issue_date = format_epoch_date(TRY(r.integer(3)));
    it.account = {TRY(r.text(4)), TRY(r.text(5)), TRY(r.text(6))};
    it.warehouse = {TRY(r.text(7)), TRY(r.text(8))};
    it.subtotal = platform::lira_number(TRY(r.integer(9)));
    it.vat_total = platform::lira_number(TRY(r.integer(10)));
    it.grand_total = platform::lira_number(TRY(r.integer(11)));
    out.data.push_back(std::move(it));
  }
  return out;
}

db::DbResult<std::optional<InvoiceDetail>> query_api_invoice_detail(db::Connection& conn, std::string_view requested) {
  const std::string key = platform::trim(requested);
  if (key.empty()) return std::optional<InvoiceDetail>{};
  auto header = TRY(queries::prepare_one(
      conn,
      "SELECT i.id, i.invoice_no, i.invoice_type, i.issue_date, i.due_date, i.gross_total, i.discount_total, "
      "i.taxable_total, i.tax_total, i.net_total, i.status, i.gib_status, i.gib_uuid, i.notes, a.id, a.name, a.code, "
      "a.tax_office, a.tax_number, a.phone, a.email, a.address, w.id, w.name, w.code" +
          std::string(kJoins) + "WHERE i.id = ?1 OR i.invoice_no = ?1 LIMIT 1"));
  TRY_VOID(queries::bind_values(header, key));
  if (!TRY(header.step())) return std::optional<InvoiceDetail>{};
  InvoiceDetail d;
  {
    queries::Row r(header);
    d.id = TRY(r.text(0));
    d.invoice_no = TRY(r.text(1));
    d.invoice_type = TRY(r.text(2));
    d.issue_date = format_epoch_date(TRY(r.integer(3)));
    if (auto due = TRY(r.opt_integer(4))) d.due_date = format_epoch_date(*due);
    d.discount_total = platform::lira_number(TRY(r.integer(6)));
    d.subtotal = platform::lira_number(TRY(r.integer(7)));
    d.vat_total = platform::lira_number(TRY(r.integer(8)));
    d.grand_total = platform::lira_number(TRY(r.integer(9)));
    d.status = TRY(r.text(10));
    d.gib_status = TRY(r.opt_text(11));
    d.gib_uuid = TRY(r.opt_text(12));
    d.notes = TRY(r.opt_text(13));
    d.account.id = TRY(r.text(14));
    d.account.name = TRY(r.text(15));
    d.account.code = TRY(r.text(16));
    d.account.tax_office = TRY(r.opt_text(17));
    d.account.tax_number = TRY(r.opt_text(18));
    d.account.phone = TRY(r.opt_text(19));
    d.account.email = TRY(r.opt_text(20));
    d.account.address = TRY(r.opt_text(21));
    d.warehouse = {TRY(r.text(22)), TRY(r.text(23)), TRY(r.text(24))};
  }
  auto lines = TRY(queries::prepare_one(
      conn,
      "SELECT ii.id, ii.product_id, COALESCE(ii.code_snapshot, p.code, 'URN-GEN') as code, "
      "COALESCE(ii.name_snapshot, p.name, 'Muhtelif Ürün') as name, "
      "COALESCE(ii.barcode_snapshot, (SELECT barcode FROM barcodes b WHERE b.variant_id = ii.product_id LIMIT 1)) "
      "as barcode, COALESCE(u.name, u.code, 'Adet') as unit_name, ii.quantity, ii.unit_price, ii.discount_rate, "
      "ii.tax_rate, ii.taxable_amount, ii.tax_amount, ii.total_amount FROM invoice_items ii "
      "LEFT JOIN products p ON ii.product_id = p.id LEFT JOIN units u ON p.unit_id = u.id "
      "WHERE ii.invoice_id = ?1 ORDER BY ii.id ASC"));
  TRY_VOID(queries::bind_values(lines, d.id));
  std::map<std::int64_t, VatRateSums> by_rate;
  while (TRY(lines.step())) {
    queries::Row r(lines);
    auto line = [&]() -> db::DbResult<std::pair<InvoiceItemDetail, VatRateSums>> {
      InvoiceItemDetail l;
      l.id = TRY(r.text(0));
      l.product_id = TRY(r.text(1));
      l.product_code = TRY(r.text(2));
      l.product_name = TRY(r.text(3));
      l.barcode = TRY(r.opt_text(4));
      l.unit = or_value(r.text(5), std::string("Adet"));
      l.quantity = TRY(r.real(6));
      const std::int64_t unit_price = TRY(r.integer(7));
      const std::int64_t discount_rate = or_value(r.integer(8), std::int64_t{0});
      const std::int64_t tax_rate = TRY(r.integer(9));
      const std::int64_t taxable = TRY(r.integer(10));
      const std::int64_t tax = TRY(r.integer(11));
      const std::int64_t total = TRY(r.integer(12));
      l.unit_price = platform::lira_number(unit_price);
      l.vat_rate = static_cast<double>(tax_rate) / 100.0;
      if (discount_rate > 0) {
        l.discount_amount = std::round(l.quantity * static_cast<double>(unit_price) *
                                       static_cast<double>(discount_rate) / 10000.0) /
                            100.0;
      }
      l.taxable_amount = platform::lira_number(taxable);
      l.tax_amount = platform::lira_number(tax);
      l.line_total = platform::lira_number(total);
      return std::pair{std::move(l), VatRateSums{tax_rate, taxable, tax}};
    }();
    if (!line) return std::unexpected(std::move(line).error());
    auto& sums = by_rate[line->second.rate];
    sums.rate = line->second.rate;
    // Checked: stored amounts are outside input as far as this sum goes.
    if (__builtin_add_overflow(sums.taxable, line->second.taxable, &sums.taxable) ||
        __builtin_add_overflow(sums.tax, line->second.tax, &sums.tax)) {
      return std::unexpected(db::DbError::validation("KDV dökümü toplamı taştı"));
    }
    d.items.push_back(std::move(line->first));
  }
  std::vector<VatRateSums> sums;
  for (const auto& [rate, s] : by_rate) sums.push_back(s);
  d.vat_breakdown = collect_invoice_detail_items(sums);
  std::stable_sort(d.vat_breakdown.begin(), d.vat_breakdown.end(),
                   [](const auto& a, const auto& b) { return a.vat_rate < b.vat_rate; });
  return std::optional<InvoiceDetail>(std::move(d));
}

}  // namespace pelvaro::http_api
