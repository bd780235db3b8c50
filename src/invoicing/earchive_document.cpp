/*
 * Turns a recorded sale into an e-Archive invoice held in memory, without touching a database. The
 * builder checks its input, copies the sale items into lines and has them settled against what the
 * buyer pays, which rewrites net amounts and allowances and derives the VAT subtotals and document
 * totals. Money sums saturate, so they stop at the 64-bit limit instead of overflowing. The
 * payable amount is read back from the derived totals, so it means something only after settling.
 */
#include "invoicing/earchive_document.hpp"


#include <algorithm>
#include <map>
#include <utility>

#include "invoicing/saturating.hpp"
#include "platform/civil_time.hpp"
#include "platform/money_text.hpp"
#include "platform/random_id.hpp"
#include "platform/text.hpp"
#include "sales/vat_calculator.hpp"

namespace pelvaro::invoicing {

std::vector<std::string> earchive_notes() {
  return {"İşbu fatura 509 Sıra No'lu VUK Genel Tebliği uyarınca e-Arşiv Fatura olarak düzenlenmiştir.",
          "GİB e-Arşiv Raporlama Portalı üzerinden doğrulanabilir."};
}

EArchiveBuyerParty default_buyer_party() {
  EArchiveBuyerParty b;
  b.name = "Nihai Tüketici";
  b.tax_id = std::string(kFinalConsumerTaxId);
  b.is_company = false;
  b.final_consumer = true;
  return b;
}

// The id is kept only when, trimmed, it is 10 or 11 digits: "1234567890" makes a company, while
// "12345" falls back to the final consumer's 11-digit id and so to a person. That fallback keeps
// the given name and street and leaves final_consumer false; a blank or final-consumer name drops
// the id and street as well.
EArchiveBuyerParty named_buyer_party(std::string name, std::string_view tax_id, std::string street) {
  const std::string id = platform::trim(tax_id);
  const bool digits = !id.empty() && id.find_first_not_of("0123456789") == std::string::npos;
  if (platform::is_blank(name) || platform::trim(name) == default_buyer_party().name) return default_buyer_party();
  EArchiveBuyerParty b;
  b.name = std::move(name);
  b.tax_id = digits && (id.size() == 10 || id.size() == 11) ? id : std::string(kFinalConsumerTaxId);
  b.street = platform::is_blank(street) ? std::string() : platform::trim(street);
  b.is_company = b.tax_id.size() == 10;
  return b;
}

std::vector<EArchiveVatSubtotal> vat_subtotals_of(const std::vector<EArchiveLine>& lines) {
  struct Sums {
    std::int64_t taxable = 0;
    std::int64_t vat = 0;
  };
  // The ordered map yields the rates ascending, and a new rate starts from zero sums. Net/VAT of
  // 10000/2000 and 5000/1000 at rate 2000 become one subtotal of 15000/3000.
  std::map<std::int64_t, Sums> by_rate;
  for (const auto& l : lines) {
    Sums& s = by_rate[l.vat_rate];
    s.taxable = saturating_add(s.taxable, l.net_amount);
    s.vat = saturating_add(s.vat, l.vat_amount);
  }
  std::vector<EArchiveVatSubtotal> out;
  out.reserve(by_rate.size());
  for (const auto& [rate, s] : by_rate)
    out.push_back({platform::percent_number(rate), rate, s.taxable, s.vat});
  return out;
}

PersonName split_person_name(std::string_view name) {
  const std::string whole = platform::trim(name);
  // The name is already trimmed, so a separator found here has a word after it. A blank name finds
  // none and gives an empty first name with "-".
  const std::size_t cut = whole.find_last_of(" \t\r\n");
  if (cut == std::string::npos) return {whole, "-"};
  return {platform::trim(std::string_view(whole).substr(0, cut)), whole.substr(cut + 1)};
}

IssueMoment sale_issue_moment(std::int64_t created_at) {
  if (created_at <= 0) return {"2026-09-29", "12:00:00"};
  return {platform::local_date_text(created_at), platform::local_time_text(created_at)};
}

void settle_lines(EArchiveDocument& doc, std::int64_t payable) {
  std::vector<std::int64_t> totals;
  totals.reserve(doc.lines.size());
  for (const auto& l : doc.lines) totals.push_back(l.total_amount);
  // Shares are matched to lines by index below, so the totals must keep the lines' order.
  const std::vector<std::int64_t> shares = sales::discount_shares(totals, payable);
  for (std::size_t i = 0; i < doc.lines.size(); ++i) {
    EArchiveLine& l = doc.lines[i];
    l.discount = saturating_add(l.discount, shares[i]);
    l.total_amount = saturating_sub(l.total_amount, shares[i]);
    // Taken from the reduced total, so the discount falls wholly on the net part: total 12000 with
    // VAT 2000 and a share of 3000 leaves total 9000 and net 7000.
    l.net_amount = saturating_sub(l.total_amount, l.vat_amount);
    // What the line gives up (VAT included), as its VAT-excluded part; the
    // line's VAT stays as recorded.
    const std::int64_t given_up = l.list_total > 0 ? std::max<std::int64_t>(0, saturating_sub(l.list_total, l.total_amount))
                                                   : std::max<std::int64_t>(0, l.discount);
    l.allowance = given_up == 0 ? 0 : sales::taxable_part(given_up, l.vat_rate);
  }
  doc.vat_subtotals = vat_subtotals_of(doc.lines);
  // Cleared first because the loops below add onto them; otherwise settling a document twice would
  // count its lines twice.
  doc.total_taxable = 0;
  doc.total_vat = 0;
  doc.total_allowance = 0;
  for (const auto& l : doc.lines) doc.total_allowance = saturating_add(doc.total_allowance, l.allowance);
  for (const auto& s : doc.vat_subtotals) {
    doc.total_taxable = saturating_add(doc.total_taxable, s.taxable_amount);
    doc.total_vat = saturating_add(doc.total_vat, s.vat_amount);
  }
}

[[nodiscard]] db::DbResult<EArchiveDocument> build_earchive_document(const SaleRecord& sale, std::string_view invoice_no,
                                                      std::optional<EArchiveBuyerParty> buyer,
                                                      EArchiveSellerParty seller) {
  if (platform::is_blank(invoice_no)) return std::unexpected(db::DbError::validation("Fatura numarası boş olamaz"));
  if (sale.items.empty())
    return std::unexpected(db::DbError::validation("Kalemi olmayan satış için e-Arşiv fatura düzenlenemez"));

  EArchiveDocument doc;
  doc.invoice_uuid = platform::uuid_v4();
  doc.invoice_no = std::string(invoice_no);
  IssueMoment moment = sale_issue_moment(sale.created_at);
  doc.issue_date = std::move(moment.date);
  doc.issue_time = std::move(moment.time);
  doc.profile = std::string(kEArchiveProfile);
  doc.invoice_type = std::string(kEArchiveInvoiceType);
  doc.currency = std::string(kEArchiveCurrency);

  doc.lines.reserve(sale.items.size());
  for (std::size_t i = 0; i < sale.items.size(); ++i) {
    const SaleItemRecord& item = sale.items[i];
    EArchiveLine line;
    line.line_no = i + 1;
    line.name = item.item_name;
    line.code = item.barcode;
    line.quantity = static_cast<double>(item.quantity);
    line.vat_rate = item.vat_rate;
    line.vat_amount = item.vat_amount;
    line.total_amount = item.line_total;
    line.net_amount = saturating_sub(item.line_total, item.vat_amount);
    // Kept apart from line_total so that a reduction already inside the line reaches the
    // allowance: 3 at 5000 with a line_total of 13500 gives up 1500 even when its cart share is 0.
    line.list_total = saturating_mul(item.unit_price, item.quantity);
    doc.lines.push_back(std::move(line));
  }
  settle_lines(doc, saturating_sub(sale.total_gross, sale.total_discount));
  doc.total_gross = sale.total_gross;
  doc.total_discount = sale.total_discount;
  doc.payment_method = sale.payment_method;
  doc.notes = earchive_notes();
  doc.seller = std::move(seller);
  doc.buyer = buyer ? std::move(*buyer) : default_buyer_party();
  return doc;
}

std::int64_t payable_total(const EArchiveDocument& doc) { return saturating_add(doc.total_taxable, doc.total_vat); }

}  // namespace pelvaro::invoicing
