/*
 * Writes a page of invoices, or one invoice with its lines and VAT breakdown, as JSON text. For
 * the breakdown, invoice_detail_to_json first sums the lines per rate in whole kuruş;
 * collect_invoice_detail_items then converts each sum once, and breakdown_json writes the result.
 * Summing before converting keeps rounding errors of floating-point lira out of the totals. The
 * invoice's own totals are taken as stored and are not recomputed from the lines.
 */
#include "http_api/queries/api_invoice_queries.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include "http_api/api_response.hpp"
#include "http_api/queries/api_dates.hpp"
#include "json/json.hpp"
#include "platform/money_text.hpp"

namespace pelvaro::http_api {

namespace {

// Zero and below give 0, since a negative count would wrap to a huge number in the unsigned type.
std::uint64_t count_of(std::int64_t n) { return n < 1 ? 0 : static_cast<std::uint64_t>(n); }

json::ObjectBuilder mini_account_json(const std::string& id, const std::string& name, const std::string& code) {
  json::ObjectBuilder o;
  o.set("id", id);
  o.set("name", name);
  o.set("code", code);
  return o;
}

json::ObjectBuilder list_item_json(const queries::InvoicePageRow& it) {
  json::ObjectBuilder o;
  o.set("id", it.id);
  o.set("invoice_no", it.invoice_no);
  o.set("invoice_type", it.invoice_type);
  o.set("issue_date", format_epoch_date(it.issue_date));
  o.set("account", mini_account_json(it.account_id, it.account_name, it.account_code));
  json::ObjectBuilder w;
  w.set("id", it.warehouse_id);
  w.set("name", it.warehouse_name);
  o.set("warehouse", w);
  // The names change on the way out: the taxable total becomes the subtotal, and net_total, the
  // amount with its tax, becomes the grand total.
  o.set("subtotal", platform::lira_number(it.taxable_total));
  o.set("vat_total", platform::lira_number(it.tax_total));
  o.set("grand_total", platform::lira_number(it.net_total));
  return o;
}

json::ObjectBuilder line_json(const queries::InvoiceDocumentLine& l) {
  double discount = 0;
  // The discount is worked out here from the rate, which is in basis points; a rate of 0 or below
  // leaves it at 0.
  if (l.discount_rate > 0) {
    // Rounded once for the whole line, to a whole kuruş, and only then turned into lira: 3 pieces
    // at 1999 kuruş with a rate of 1500 give 899.55, rounded to 900, written as 9.
    discount = std::round(l.quantity * static_cast<double>(l.unit_price) * static_cast<double>(l.discount_rate) /
                          10000.0) /
               100.0;
  }
  json::ObjectBuilder o;
  o.set("id", l.id);
  o.set("product_id", l.product_id);
  o.set("product_name", l.product_name);
  o.set("product_code", l.product_code);
  o.set("barcode", l.barcode);
  o.set("unit", l.unit);
  o.set("quantity", l.quantity);
  o.set("unit_price", platform::lira_number(l.unit_price));
  o.set("vat_rate", platform::percent_number(l.tax_rate));
  o.set("discount_amount", discount);
  o.set("taxable_amount", platform::lira_number(l.taxable_amount));
  o.set("tax_amount", platform::lira_number(l.tax_amount));
  o.set("line_total", platform::lira_number(l.total_amount));
  return o;
}

// The item already holds percent and lira, so nothing may be converted again here.
json::ObjectBuilder breakdown_json(const VatBreakdownItem& b) {
  json::ObjectBuilder o;
  o.set("vat_rate", b.vat_rate);
  o.set("taxable_amount", b.taxable_amount);
  o.set("vat_amount", b.vat_amount);
  return o;
}

}  // namespace

std::string invoice_list_to_json(const queries::InvoicePage& p, std::uint64_t page, std::uint64_t limit) {
  json::ObjectBuilder o;
  o.set("total_sales_amount", platform::lira_number(p.sales_amount));
  o.set("total_sales_count", count_of(p.sales_count));
  o.set("total_purchase_amount", platform::lira_number(p.purchase_amount));
  o.set("total_purchase_count", count_of(p.purchase_count));
  o.set("total_invoices_count", count_of(p.invoices_count));
  // Page and limit are echoed as the caller passes them; they do not select rows here.
  o.set("page", page);
  o.set("limit", limit);
  o.set("total", count_of(p.total));
  o.set_raw("data", json_array(p.rows, list_item_json));
  return o.to_json();
}

db::DbResult<std::string> invoice_detail_to_json(const queries::InvoiceDocument& d) {
  std::map<std::int64_t, VatRateSums> by_rate;
  for (const auto& line : d.lines) {
    // The first line of a rate creates its entry with zero sums; later lines add to it. Two lines
    // at rate 2000 with 10000 + 2000 and 5000 + 1000 kuruş end as one entry of 15000 taxable and
    // 3000 tax.
    auto& sums = by_rate[line.tax_rate];
    sums.rate = line.tax_rate;
    // Checked: stored amounts are outside input as far as this sum goes.
    if (__builtin_add_overflow(sums.taxable, line.taxable_amount, &sums.taxable) ||
        __builtin_add_overflow(sums.tax, line.tax_amount, &sums.tax)) {
      // One overflowing sum refuses the whole invoice, so no answer goes out with a wrapped or
      // partial breakdown.
      return std::unexpected(db::DbError::validation("KDV dökümü toplamı taştı"));
    }
  }
  std::vector<VatRateSums> sums;
  for (const auto& [rate, s] : by_rate) sums.push_back(s);
  std::vector<VatBreakdownItem> breakdown = collect_invoice_detail_items(sums);
  // Lowest rate first; the sort is stable, so items whose percent compares equal keep the order
  // they came in.
  std::stable_sort(breakdown.begin(), breakdown.end(), [](const auto& a, const auto& b) { return a.vat_rate < b.vat_rate; });

  json::ObjectBuilder o;
  o.set("id", d.id);
  o.set("invoice_no", d.invoice_no);
  o.set("invoice_type", d.invoice_type);
  // format_epoch_date gives the shop's local calendar day, here as for the due date.
  o.set("issue_date", format_epoch_date(d.issue_date));
  // An invoice without a due date passes on an empty optional, so it is not mistaken for one due
  // on 1970-01-01.
  o.set("due_date", d.due_date ? std::optional<std::string>(format_epoch_date(*d.due_date)) : std::nullopt);
  o.set("status", d.status);
  o.set("gib_status", d.gib_status);
  o.set("gib_uuid", d.gib_uuid);
  o.set("notes", d.notes);
  json::ObjectBuilder a;
  a.set("id", d.account_id);
  a.set("name", d.account_name);
  a.set("code", d.account_code);
  a.set("tax_office", d.account_tax_office);
  a.set("tax_number", d.account_tax_number);
  a.set("phone", d.account_phone);
  a.set("email", d.account_email);
  a.set("address", d.account_address);
  o.set("account", a);
  o.set("warehouse", mini_account_json(d.warehouse_id, d.warehouse_name, d.warehouse_code));
  o.set("subtotal", platform::lira_number(d.taxable_total));
  o.set("vat_total", platform::lira_number(d.tax_total));
  o.set("discount_total", platform::lira_number(d.discount_total));
  o.set("grand_total", platform::lira_number(d.net_total));
  o.set_raw("items", json_array(d.lines, line_json));
  o.set_raw("vat_breakdown", json_array(breakdown, breakdown_json));
  return o.to_json();
}

// Gives one item per sum, in the same order: rate 2000 with 15000 and 3000 kuruş becomes 20
// percent, 150 and 30 lira.
std::vector<VatBreakdownItem> collect_invoice_detail_items(const std::vector<VatRateSums>& sums) {
  std::vector<VatBreakdownItem> out;
  out.reserve(sums.size());
  for (const auto& s : sums) {
    out.push_back({platform::percent_number(s.rate), platform::lira_number(s.taxable), platform::lira_number(s.tax)});
  }
  return out;
}

}  // namespace pelvaro::http_api
