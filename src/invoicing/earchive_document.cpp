#include "invoicing/earchive_document.hpp"

#include <fmt/format.h>

#include <map>
#include <utility>

#include "invoicing/journal_numbering.hpp"
#include "invoicing/saturating.hpp"
#include "platform/random_id.hpp"
#include "platform/text.hpp"
#include "sales/retail_invoice.hpp"

namespace pelvaro::invoicing {

std::vector<std::string> earchive_notes() {
  return {"İşbu fatura 433 Sıra No'lu VUK Genel Tebliği uyarınca e-Arşiv Fatura olarak düzenlenmiştir.",
          "GİB e-Arşiv Raporlama Portalı üzerinden doğrulanabilir."};
}

EArchiveSellerParty default_seller_party() {
  EArchiveSellerParty s;
  s.name = "Pelvaro Tekstil Mağazacılık A.Ş.";
  // The same VKN as the verification links of the shop's invoices.
  s.tax_number = sales::VerificationSettings{}.seller_tax_number;
  s.tax_office = "Merkez Vergi Dairesi";
  s.street = "Atatürk Caddesi No: 1";
  s.district = "Merkez";
  s.city = "İstanbul";
  s.country = "Türkiye";
  s.email = "fatura@pelvaro.com.tr";
  s.phone = "+90 212 000 00 00";
  s.is_company = true;
  return s;
}

EArchiveBuyerParty default_buyer_party() {
  EArchiveBuyerParty b;
  b.name = "Nihai Tüketici";
  b.tax_id = std::string(kFinalConsumerTaxId);
  b.street = "Perakende Satış Mağazası İçi";
  b.district = "Merkez";
  b.city = "İstanbul";
  b.country = "Türkiye";
  b.is_company = false;
  return b;
}

std::vector<EArchiveVatSubtotal> vat_subtotals_of(const std::vector<EArchiveLine>& lines) {
  struct Sums {
    std::int64_t taxable = 0;
    std::int64_t vat = 0;
  };
  std::map<std::int64_t, Sums> by_rate;
  for (const auto& l : lines) {
    Sums& s = by_rate[l.vat_rate];
    s.taxable = saturating_add(s.taxable, l.net_amount);
    s.vat = saturating_add(s.vat, l.vat_amount);
  }
  std::vector<EArchiveVatSubtotal> out;
  out.reserve(by_rate.size());
  for (const auto& [rate, s] : by_rate)
    out.push_back({static_cast<double>(rate) / 100.0, rate, s.taxable, s.vat});
  return out;
}

IssueMoment sale_issue_moment(std::int64_t created_at) {
  if (created_at <= 0) return {"2026-09-29", "12:00:00"};
  const std::int64_t second_of_day = created_at % 86400;
  return {format_civil_date(created_at),
          fmt::format("{:02}:{:02}:{:02}", second_of_day / 3600, second_of_day / 60 % 60, second_of_day % 60)};
}

[[nodiscard]] db::DbResult<EArchiveDocument> build_earchive_document(const SaleRecord& sale, std::string_view invoice_no,
                                                      std::optional<EArchiveBuyerParty> buyer,
                                                      std::optional<EArchiveSellerParty> seller) {
  if (platform::is_blank(invoice_no)) return std::unexpected(db::DbError::validation("Fatura numarası boş olamaz"));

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
    line.quantity = item.quantity;
    line.vat_rate = item.vat_rate;
    line.vat_amount = item.vat_amount;
    line.total_amount = item.line_total;
    line.net_amount = saturating_sub(item.line_total, item.vat_amount);
    if (item.quantity >= 1) {
      line.unit_price_gross = item.line_total / item.quantity;
      line.unit_price_net = line.net_amount / item.quantity;
    }
    doc.lines.push_back(std::move(line));
  }
  doc.vat_subtotals = vat_subtotals_of(doc.lines);

  std::int64_t vat_sum = 0;
  for (const auto& s : doc.vat_subtotals) {
    doc.total_taxable = saturating_add(doc.total_taxable, s.taxable_amount);
    vat_sum = saturating_add(vat_sum, s.vat_amount);
  }
  doc.total_vat = vat_sum > 0 ? vat_sum : sale.total_vat;
  doc.total_gross = sale.total_gross;
  doc.total_discount = sale.total_discount;
  doc.payment_method = sale.payment_method;
  doc.notes = earchive_notes();
  doc.seller = seller ? std::move(*seller) : default_seller_party();
  doc.buyer = buyer ? std::move(*buyer) : default_buyer_party();
  return doc;
}

std::int64_t payable_total(const EArchiveDocument& doc) { return saturating_sub(doc.total_gross, doc.total_discount); }

}  // namespace pelvaro::invoicing
