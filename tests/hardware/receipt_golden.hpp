/*
 * Holds one receipt job in three matching forms: the structure, its JSON fields and the printer
 * bytes, so a change to one has to be made in the others. The JSON text has no outer braces;
 * whoever uses it adds them along with the target. In the byte text, literals are split after an
 * escape when the next letter is a hex digit, since "\x1Ba" would be read as a single escape. The
 * sv suffix keeps the zero bytes, including the last one, in the length.
 */
#pragma once
// The full receipt of the layout rules and its bytes, shared by the layout
// and the printing tests.
#include <string_view>

#include "json/types/receipt_types.hpp"

namespace pelvaro::test {

using namespace std::string_view_literals;

// Each call returns a fresh job, so a test can change fields freely. No footer note is set, which
// is why the expected bytes contain the default closing lines.
inline ReceiptPrintJob full_job() {
  ReceiptPrintJob job;
  // The printing tests replace this target with their own queue or listener before they send.
  job.target.value = PrinterTarget::Network{"192.168.1.50", 9100};
  job.store_name = "Pelvaro Butik";
  job.title = "BİLGİ FİŞİ";
  job.receipt_no = "F-000123";
  job.cashier = "Ayşe";
  // Amounts are in kurus, 100 to the lira, and each total is quantity times unit price: 3 x 2990 =
  // 8970, printed as 89.70. The second name is longer than its column and is cut after 26
  // characters, at "Laci".
  job.items = {
      {"Gömlek", 2, 25000, 50000, 2000},
      {"Kot Pantolon Slim Fit Lacivert 32", 1, 79990, 79990, 2000},
      {"Çorap", 3, 2990, 8970, 1000},
  };
  // The sum of the item totals: 50000 + 79990 + 8970. Taking off the discount of 5000 gives the
  // net total 133960; the VAT is not added on top.
  job.gross_total_kurus = 138960;
  job.discount_total_kurus = 5000;
  job.vat_total_kurus = 11234;
  job.net_total_kurus = 133960;
  // The two tax amounts, 1234 and 10000, add up to the VAT total 11234.
  job.vat_breakdown = {{"%10", 12340, 1234}, {"%20", 50000, 10000}};
  job.cut_paper = true;
  job.open_drawer = true;
  // The outer spaces are part of the test: they appear in the expected bytes too.
  job.header_note = " Hoş geldiniz ";
  job.address = "Bağdat Cad. No:5 İstanbul";
  job.phone = "0216 555 11 22";
  job.tax_id = "1234567890";
  return job;
}

// The same job as the page sends it, without its target.
inline constexpr std::string_view kFullJobJsonFields =
    R"("store_name":"Pelvaro Butik","title":"BİLGİ FİŞİ","receipt_no":"F-000123","cashier":"Ayşe",)"
    R"("items":[{"name":"Gömlek","quantity":2,"unit_price_kurus":25000,"total_kurus":50000,"vat_rate":2000},)"
    R"({"name":"Kot Pantolon Slim Fit Lacivert 32","quantity":1,"unit_price_kurus":79990,"total_kurus":79990,"vat_rate":2000},)"
    R"({"name":"Çorap","quantity":3,"unit_price_kurus":2990,"total_kurus":8970,"vat_rate":1000}],)"
    R"("gross_total_kurus":138960,"discount_total_kurus":5000,"vat_total_kurus":11234,"net_total_kurus":133960,)"
    R"("vat_breakdown":[{"rate_percent":"%10","taxable_kurus":12340,"tax_kurus":1234},)"
    R"({"rate_percent":"%20","taxable_kurus":50000,"tax_kurus":10000}],)"
    R"("cut_paper":true,"open_drawer":true,"header_note":" Hoş geldiniz ",)"
    R"("address":"Bağdat Cad. No:5 İstanbul","phone":"0216 555 11 22","tax_id":"1234567890")";

// Written out by hand from the layout rules: code page 857 bytes, 42-column
// rows, drawer pulse right after the code page, cut at the end.
inline constexpr std::string_view kFullReceipt =
    "\x1B@\x1Bt\x13"
    "\x1Bp\x00\x19\xFA"
    "\x1B" "a\x01\x1D!\x11\x1B" "E\x01Pelvaro Butik\n\x1D!\x00\x1B" "E\x00\x1B" "a\x00"
    "\x1B" "a\x01"
    " Ho\x9F geldiniz \n"
    "Ba\xA7" "dat Cad. No:5 \x98stanbul\n"
    "Tel: 0216 555 11 22\n"
    "VKN/TCKN: 1234567890\n"
    "B\x98LG\x98 F\x98\x9E\x98\n"
    "Fi\x9F No: F-000123\n"
    "Kasiyer: Ay\x9F" "e\n"
    "------------------------------------------\n"
    "\x1B" "a\x00"
    "ADET  \x9AR\x9AN ADI                       TUTAR\n"
    "------------------------------------------\n"
    "2x   G\x94mlek                      500.00 TL\n"
    "1x   Kot Pantolon Slim Fit Laci  799.90 TL\n"
    "3x   \x80orap                        89.70 TL\n"
    "------------------------------------------\n"
    "Ara Toplam (Br\x81t):              1389.60 TL\n"
    "\x98skonto:                         -50.00 TL\n"
    "KDV (%10) Toplam:                 12.34 TL\n"
    "KDV (%20) Toplam:                100.00 TL\n"
    "==========================================\n"
    "\x1B" "E\x01\x1D!\x01GENEL TOPLAM:                   1339.60 TL\n\x1D!\x00\x1B" "E\x00"
    "==========================================\n"
    "\x1B" "a\x01"
    "Mali de\xA7" "eri yoktur - Bilgi fi\x9Fidir.\n"
    "Bizi tercih etti\xA7iniz i\x87in te\x9F" "ekk\x81r ederiz!\n"
    "\x1B" "d\x01"
    "\x1B" "a\x01"
    "* F-000123 *\n"
    "\x1B" "d\x03\x1DVB\x00"sv;

}  // namespace pelvaro::test
