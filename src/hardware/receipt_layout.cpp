/*
 * Builds a receipt's ESC/POS bytes from top to bottom in one builder: header, items, totals,
 * footer and optional cut. Alignment, bold and character size are printer states that last until
 * changed, so the order of the calls decides how each line looks. Optional header texts appear
 * only when they are not blank.
 */
#include "hardware/receipt_layout.hpp"

#include <fmt/format.h>

#include <optional>
#include <string_view>

#include "hardware/escpos_builder.hpp"
#include "platform/text.hpp"
#include "platform/money_text.hpp"

namespace pelvaro::hardware {
namespace {

using namespace escpos;

bool present(const std::optional<std::string>& text) { return text && !platform::is_blank(*text); }

// A note that is not blank replaces both default lines; it is not added to them.
void append_footer(EscPosBuilder& b, const std::optional<std::string>& footer_note) {
  if (!present(footer_note)) {
    b.append_line("Mali değeri yoktur - Bilgi fişidir.");
    b.append_line("Bizi tercih ettiğiniz için teşekkür ederiz!");
    return;
  }
  std::string_view rest = *footer_note;
  // Prints one line per LF-separated piece, trimmed, leaving out empty ones: "Teşekkürler\n\n Yine
  // bekleriz " gives two lines. The npos test has to come before remove_prefix, because npos + 1
  // wraps to 0 and the loop would never advance.
  while (true) {
    const std::size_t lf = rest.find('\n');
    const std::string_view piece = platform::trim_view(rest.substr(0, lf));
    if (!piece.empty()) b.append_line(piece);
    if (lf == std::string_view::npos) break;
    rest.remove_prefix(lf + 1);
  }
}

}  // namespace

std::string format_amount(std::int64_t kurus) { return platform::lira_tl_text(kurus); }

std::string format_quantity(std::int64_t quantity) { return fmt::format("{}x", quantity); }

Bytes build_receipt(const ReceiptPrintJob& job) {
  EscPosBuilder b;
  b.initialize();
  if (job.open_drawer) b.open_drawer();

  b.append_title_line(job.store_name);
  b.align(kAlignCentre);
  if (present(job.header_note)) b.append_line(*job.header_note);
  if (present(job.address)) b.append_line(*job.address);
  if (present(job.phone)) b.append_line(fmt::format("Tel: {}", *job.phone));
  if (present(job.tax_id)) b.append_line(fmt::format("VKN/TCKN: {}", *job.tax_id));
  b.append_line(job.title);
  b.append_line(fmt::format("Fiş No: {}", job.receipt_no));
  b.append_line(fmt::format("Kasiyer: {}", job.cashier));
  b.append_rule_line("-");

  b.align(kAlignLeft);
  // 14 columns of heading, 23 spaces and 5 for "TUTAR" make 42. The count is in characters; the
  // Turkish letters take more bytes in UTF-8.
  b.append_line("ADET  ÜRÜN ADI" + std::string(23, ' ') + "TUTAR");
  b.append_rule_line("-");
  for (const auto& item : job.items) {
    b.append_item_line(format_quantity(item.quantity), item.name, format_amount(item.total_kurus));
  }
  b.append_rule_line("-");

  b.append_two_column_line("Ara Toplam (Brüt):", format_amount(job.gross_total_kurus));
  // A discount of 0 leaves the line out. The amount is positive here, so the minus is added by
  // hand: 250 prints as "-2.50 TL".
  if (job.discount_total_kurus > 0) {
    b.append_two_column_line("İskonto:", "-" + format_amount(job.discount_total_kurus));
  }
  for (const auto& vat : job.vat_breakdown) {
    b.append_two_column_line(fmt::format("KDV ({}) Toplam:", vat.rate_percent), format_amount(vat.tax_kurus));
  }
  b.append_rule_line("=");

  b.bold(true);
  b.char_size(kSizeDoubleHeight);
  b.append_two_column_line("GENEL TOPLAM:", format_amount(job.net_total_kurus));
  // Size and bold go back at once; otherwise the rule and the footer would inherit them.
  b.char_size(kSizeNormal);
  b.bold(false);
  b.append_rule_line("=");

  b.align(kAlignCentre);
  append_footer(b, job.footer_note);
  b.feed_lines(1);
  b.align(kAlignCentre);
  b.append_line(fmt::format("* {} *", job.receipt_no));

  if (job.cut_paper) {
    // The cutter sits beyond the print head, so the paper is fed first to keep the last lines off
    // the cut.
    b.feed_lines(3);
    b.cut();
  }
  return std::move(b).take();
}

}  // namespace pelvaro::hardware
