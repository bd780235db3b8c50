/*
 * Lays out one Z report from top to bottom: heading, identity lines, payment totals, turnover, one
 * row per VAT class, then the status. Values are printed as the record holds them, with no sums or
 * checks here. The padding helpers count code points, since Turkish letters such as "Ş" take two
 * bytes in UTF-8 and byte widths would shift the columns.
 */
#include "fiscal/z_report_text.hpp"

#include <fmt/format.h>

#include <string_view>

#include "platform/money_text.hpp"

namespace pelvaro::fiscal {
namespace {

// Field widths count characters (code points), not bytes.
std::size_t char_count(std::string_view s) {
  std::size_t n = 0;
  // A continuation byte has the form 10xxxxxx and is not counted, so the two bytes of "Ş" add one.
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

std::string right(std::string_view s, std::size_t width) {
  std::size_t n = char_count(s);
  // The test keeps width - n from wrapping below zero. Text wider than the field is kept whole and
  // pushes the rest of the line right.
  std::string out(n < width ? width - n : 0, ' ');
  out.append(s);
  return out;
}

std::string left(std::string_view s, std::size_t width) {
  std::string out(s);
  std::size_t n = char_count(s);
  if (n < width) out.append(width - n, ' ');
  return out;
}

void line(std::string& out, std::string_view text) {
  out.append(text);
  out.push_back('\n');
}

// "  {label}: {amount right-aligned in width} TL"
void amount_line(std::string& out, std::string_view label, std::int64_t kurus, std::size_t width) {
  out.append(label);
  out.append(right(z_amount_text(kurus), width));
  out.append(" TL\n");
}

}  // namespace

std::string z_amount_text(std::int64_t kurus) { return platform::lira_comma_text(kurus); }

std::string z_report_text(const ZReportRecord& r) {
  const std::string rule_eq(48, '=');
  const std::string rule_dash(48, '-');
  std::string out;
  out.reserve(1600);

  line(out, rule_eq);
  line(out, "          PELVARO PERAKENDE SATIŞ POS          ");
  line(out, "             GÜN SONU MALİ Z-RAPORU             ");
  line(out, rule_eq);
  line(out, fmt::format("Kasa Kodu       : {}", r.register_code));
  // Four digits are a minimum: 7 prints as Z-0007 and 12345 as Z-12345.
  line(out, fmt::format("Mali Z No       : Z-{:04}", r.z_no));
  line(out, fmt::format("Mali Tarih      : {}", r.fiscal_date));
  line(out, fmt::format("İlk Fiş No      : {}", r.first_receipt_no));
  line(out, fmt::format("Son Fiş No      : {}", r.last_receipt_no));
  line(out, fmt::format("Toplam Fiş Adedi: {}", r.receipt_count));
  line(out, rule_dash);
  line(out, "TAHSİLAT VE ÖDEME TÜRÜ DAĞILIMI");
  amount_line(out, "  Nakit (CASH)      : ", r.total_cash, 14);
  amount_line(out, "  Kredi Kartı (CARD): ", r.total_card, 14);
  amount_line(out, "  Havale/FAST       : ", r.total_bank, 14);
  amount_line(out, "  Veresiye (CARİ)   : ", r.total_veresiye, 14);
  line(out, rule_dash);
  line(out, "CİRO VE KDV ÖZETİ");
  amount_line(out, "  Toplam Brüt Satış : ", r.total_gross, 14);
  // The minus sign belongs to the label, so a discount of 250 prints as "-", spaces and "2,50".
  // The width is one less so that the amount ends in the same column as the others; the longer VAT
  // label below takes 11 for the same reason.
  amount_line(out, "  Toplam İskonto    : -", r.total_discount, 13);
  amount_line(out, "  NET CİRO TOPLAMI  : ", r.total_net, 14);
  amount_line(out, "  Toplam Hesaplanan KDV: ", r.total_vat, 11);
  line(out, rule_dash);
  line(out, "KDV ORANLARI VE MATRAH DAĞILIMI (VUK 509)");
  line(out, "Oran      Matrah (TL)          KDV (TL)       Brüt (TL)");
  // An empty breakdown leaves just the column heading.
  for (const auto& b : r.vat_breakdown) {
    std::string row = left(b.vat_rate_percent, 6);
    row += ' ';
    row += right(z_amount_text(b.taxable_amount), 13);
    row += ' ';
    row += right(z_amount_text(b.vat_amount), 14);
    row += ' ';
    row += right(z_amount_text(b.gross_amount), 13);
    line(out, row);
  }
  line(out, rule_dash);
  line(out, fmt::format("MALİ STATÜ: {} \u2713", r.status));
  line(out, rule_eq);
  return out;
}

}  // namespace pelvaro::fiscal
