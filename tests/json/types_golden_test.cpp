// Every result type writes all of its keys, in declaration order, with null
// for none; every type reads back what it writes.
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "json/types/device_types.hpp"
#include "json/types/receipt_types.hpp"
#include "json/types/sale_types.hpp"

using namespace pelvaro;

namespace {

// One shirt for 11800 with the VAT included: 10000 plus 18 % is 11800, hence 1800 of VAT at rate
// 1800. The quotes in the item name make the writer escape them, and the missing account must come
// out as null.
SaleRecord sample_sale() {
  return SaleRecord{
      "s-1", "R-0001", 11800, 1800, 0, "CASH", std::nullopt,
      {SaleItemRecord{"si-1", "v-1", "8690000000011", "Gömlek \"Slim\"", 1, 11800, 1800, 1800, 11800}},
      1717200000};
}

// Two pieces at 25000 with 500 off, which comes to 49500.
CartLineInput sample_line() { return CartLineInput{"l-1", "v-1", "SKU-1", "Kazak", 25000, 2, 1000, 500}; }

// The same line as the customer display has it: 2 × 25000 − 500 gives the line total of 49500. The
// variant text is set here, so the optional field is written with a value.
CustomerCartItem sample_cart_item() { return CustomerCartItem{"l-1", "SKU-1", "Kazak", 2, 25000, 49500, 1000, "Mavi / L"}; }

// A complete job whose figures agree: 50000 less 500 is 49500, of which 45000 is the taxable part
// and 4500 the VAT at 10 %. Fields not assigned here, such as header_note, keep their defaults, so
// a round trip covers both set and unset notes.
ReceiptPrintJob sample_job() {
  ReceiptPrintJob job;
  job.target = PrinterTarget{PrinterTarget::Network{"192.168.1.50", 9100}};
  job.store_name = "Mağaza";
  job.title = "SATIŞ FİŞİ";
  job.receipt_no = "R-0001";
  job.cashier = "Kasa 1";
  job.items = {ReceiptItemLine{"Kazak", 2, 25000, 50000, 1000}};
  job.gross_total_kurus = 50000;
  job.discount_total_kurus = 500;
  job.vat_total_kurus = 4500;
  job.net_total_kurus = 49500;
  job.vat_breakdown = {ReceiptVatSummary{"%10", 45000, 4500}};
  job.cut_paper = true;
  job.open_drawer = false;
  // The line break has to be escaped in JSON text and must come back as a real one.
  job.footer_note = "Teşekkürler\nYine bekleriz";
  job.tax_id = "1234567890";
  return job;
}

// One expected text per type. `write` is a std::function and not a function pointer because one of
// the lambdas captures a value.
struct Golden {
  const char* type;
  std::function<std::string()> write;
  std::string_view text;
};

}  // namespace

// Pins the exact text of each result type. The comparison is byte for byte, so a renamed, moved or
// dropped key fails even if the values are right.
TEST(JsonTypes, ResultsWriteAllKeysInDeclarationOrder) {
  // JSON has no NaN, so the duration of the import result must be written as null.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Fields left out of an initialiser show what the defaults write: sale_id of the draft and
  // last_error of the statistics give null, and the currency of the sale request gives TRY.
  const std::vector<Golden> cases = {
      {"SaleRecord", [] { return sale_payload_text(sample_sale()); },
       R"({"id":"s-1","receipt_no":"R-0001","total_gross":11800,"total_vat":1800,"total_discount":0,)"
       R"("payment_method":"CASH","account_id":null,"items":[{"id":"si-1","variant_id":"v-1",)"
       R"("barcode":"8690000000011","item_name":"Gömlek \"Slim\"","quantity":1,"unit_price":11800,)"
       R"("vat_rate":1800,"vat_amount":1800,"line_total":11800}],"created_at":1717200000})"},
      {"CartTotals",
       [] {
         // The figures follow one line through the discounts: 50000 − 500 − 1000 = 48500. At 10 %
         // included VAT, 48500 / 1.1 rounds to 44091, which leaves 4409 as tax. The field order
         // matters here, as the values are given by position.
         return json::to_json(CartTotals{
             50000, 500, 1000, 1500, 48500, 44091, 4409,
             {CartVatGroup{1000, "%10", 50000, 1500, 48500, 44091, 4409}},
             {CartLineTotals{"l-1", "v-1", "SKU-1", "Kazak", 25000, 2, 50000, 500, 1000, 1500, 48500, 1000, 44091,
                             4409}}});
       },
       R"({"gross_total":50000,"line_discounts_total":500,"global_discount":1000,"total_discount":1500,)"
       R"("net_total":48500,"tax_exclusive_total":44091,"tax_total":4409,"tax_groups":[{"tax_rate":1000,)"
       R"("tax_rate_percent":"%10","gross_amount":50000,"discount_amount":1500,"net_amount":48500,)"
       R"("taxable_amount":44091,"tax_amount":4409}],"lines":[{"line_id":"l-1","variant_id":"v-1",)"
       R"("sku":"SKU-1","product_name":"Kazak","unit_price":25000,"quantity":2,"gross_amount":50000,)"
       R"("line_discount":500,"proportional_discount":1000,"total_discount":1500,"net_amount":48500,)"
       R"("tax_rate":1000,"taxable_amount":44091,"tax_amount":4409}]})"},
      {"DraftCart", [] { return json::to_json(DraftCart{{sample_line()}, 0, 1717200000}); },
       R"({"items":[{"line_id":"l-1","variant_id":"v-1","sku":"SKU-1","product_name":"Kazak",)"
       R"("unit_price":25000,"quantity":2,"tax_rate":1000,"line_discount":500}],"global_discount":0,)"
       R"("updated_at":1717200000,"sale_id":null})"},
      {"CustomerRecord",
       [] { return json::to_json(CustomerRecord{"c-1", "Ayşe", std::nullopt, std::nullopt, 0, true, -2500, 1}); },
       R"({"id":"c-1","name":"Ayşe","phone":null,"tax_number":null,"credit_limit":0,"is_active":true,)"
       R"("current_balance":-2500,"created_at":1})"},
      {"CustomerLedgerEntry",
       [] { return json::to_json(CustomerLedgerEntry{"e-1", "c-1", "DEBIT", 2500, std::nullopt, "Veresiye", 2}); },
       R"({"id":"e-1","customer_id":"c-1","entry_type":"DEBIT","amount":2500,"reference_id":null,)"
       R"("description":"Veresiye","created_at":2})"},
      {"OutboxEvent",
       [] {
         // The payload is JSON already, but the field is a string, so its quotes are escaped and
         // it does not become a nested object.
         return json::to_json(OutboxEvent{"ev-1", "SALE:R-1", "SALE", "s-1", R"({"id":"s-1"})", "PENDING", 0,
                                          std::nullopt, 3, std::nullopt});
       },
       R"({"event_id":"ev-1","idempotency_key":"SALE:R-1","aggregate_type":"SALE","aggregate_id":"s-1",)"
       R"("payload":"{\"id\":\"s-1\"}","status":"PENDING","retry_count":0,"last_error":null,"created_at":3,)"
       R"("synced_at":null})"},
      {"OutboxStats", [] { return json::to_json(OutboxStats{2, 3, 0, 0, 5}); },
       R"({"pending_count":2,"synced_count":3,"failed_count":0,"dead_letter_count":0,"total_count":5,"last_error":null})"},
      {"CatalogImportResult",
       [nan] { return json::to_json(CatalogImportResult{true, 6, 1, 2, 3, nan, "Tamam"}); },
       R"({"success":true,"total_records_imported":6,"templates_imported":1,"variants_imported":2,)"
       R"("barcodes_imported":3,"duration_ms":null,"message":"Tamam"})"},
      {"EArchiveIssueResult",
       [] {
         // The three nullopt values are pdf_url, qr_code_url and signed_hash, which a queued
         // invoice in this example does not have. Each is still written, as null.
         return json::to_json(EArchiveIssueResult{true, "u-1", "GIB2024000000001", "QUEUED", std::nullopt,
                                                  std::nullopt, std::nullopt, "Kuyruğa alındı", true});
       },
       R"({"success":true,"invoice_uuid":"u-1","invoice_no":"GIB2024000000001","status":"QUEUED",)"
       R"("pdf_url":null,"qr_code_url":null,"signed_hash":null,"message":"Kuyruğa alındı","queued_in_outbox":true})"},
      {"PrintResult", [] { return json::to_json(PrintResult{true, 1024, "TCP 10.0.0.5:9100", 12.5}); },
       R"({"success":true,"bytes_sent":1024,"target_description":"TCP 10.0.0.5:9100","duration_ms":12.5})"},
      {"CardPaymentResult",
       [] { return json::to_json(CardPaymentResult{true, "P1", "R1", "4***1", "VISA", "m", "c", 1500, 3, 1717}); },
       R"({"success":true,"provision_code":"P1","rrn":"R1","card_masked_pan":"4***1","card_brand":"VISA",)"
       R"("slip_merchant_copy":"m","slip_customer_copy":"c","amount_kurus":1500,"installment":3,"timestamp":1717})"},
      {"AndroidSaleRequestDto", [] { return json::to_json(AndroidSaleRequestDto{1500, 1}); },
       R"({"amount":1500,"installment":1,"currency":"TRY"})"},
      {"AndroidCancelRequestDto", [] { return json::to_json(AndroidCancelRequestDto{"ref-9"}); },
       R"({"reference_id":"ref-9"})"},
      {"CustomerCartPayload",
       [] {
         // No item was scanned last, so last_scanned_item must appear as null between totals and
         // store_name and not be dropped.
         return json::to_json(CustomerCartPayload{false, {sample_cart_item()}, CustomerTotals{50000, 500, 4500, 49500},
                                                  std::nullopt, "Mağaza", "Ali", 1717200000});
       },
       R"({"is_cart_empty":false,"items":[{"line_id":"l-1","sku":"SKU-1","product_name":"Kazak","quantity":2,)"
       R"("unit_price_kurus":25000,"line_total_kurus":49500,"tax_rate":1000,"variant_details":"Mavi / L"}],)"
       R"("totals":{"gross_total_kurus":50000,"discount_total_kurus":500,"vat_total_kurus":4500,)"
       R"("net_total_kurus":49500},"last_scanned_item":null,"store_name":"Mağaza","cashier_name":"Ali",)"
       R"("timestamp":1717200000})"},
      {"MonitorInfo", [] { return json::to_json(std::vector{MonitorInfo{std::nullopt, false, 1920, 1080, -1920, 0}}); },
       R"([{"name":null,"is_primary":false,"width":1920,"height":1080,"x":-1920,"y":0}])"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.write(), c.text) << c.type;
}

namespace {

// Writes x, reads it back from a call document and straight, and compares.
template <class T>
void expect_round_trip(const T& x, const char* type) {
  // The first writing is the reference: both readers below start from it, and the last check
  // compares a second writing with it.
  const std::string text = json::to_json(x);
  auto doc = json::parse_call_document(text);
  // A failed ASSERT returns from this helper only, so the calls for the other types still run.
  ASSERT_TRUE(doc) << type;
  auto via_call = json::read<T>(*doc);
  ASSERT_TRUE(via_call) << type << ": " << via_call.error();
  // Needs a value that equals itself. A NaN would fail here, since it is written as null and never
  // compares equal.
  EXPECT_EQ(*via_call, x) << type;
  // The straight reader refuses repeated keys, so this also shows that the writer does not name a
  // key twice.
  auto straight = json::read_straight<T>(text);
  ASSERT_TRUE(straight) << type << ": " << straight.error();
  EXPECT_EQ(*straight, x) << type;
  // Writing the value again must give the same bytes, which covers number format and key order
  // besides the values.
  EXPECT_EQ(json::to_json(*straight), text) << type;
}

}  // namespace

// Runs each type through both readers. The values are chosen to reach the ends of number ranges
// and to set optional fields that the samples leave empty.
TEST(JsonTypes, EveryTypeReadsBackWhatItWrites) {
  auto veresiye = sample_sale();
  veresiye.payment_method = "VERESIYE";
  veresiye.account_id = "acc-9";
  // push_back accepts an element of the same vector even if it has to reallocate. The copy then
  // gets its own id, so lines that are lost, repeated or swapped make the comparison fail.
  veresiye.items.push_back(veresiye.items.front());
  veresiye.items.back().id = "si-2";
  auto usb_job = sample_job();
  usb_job.target = PrinterTarget{PrinterTarget::Usb{"POS-80"}};
  // An empty note must stay an empty string; written as null it would read back as none and
  // differ.
  usb_job.header_note = "";

  expect_round_trip(sample_sale(), "SaleRecord");
  expect_round_trip(veresiye, "SaleRecord (VERESIYE)");
  expect_round_trip(sample_line(), "CartLineInput");
  expect_round_trip(NewCustomer{"Ayşe", "0555", std::nullopt, 100000}, "NewCustomer");
  expect_round_trip(sample_job(), "ReceiptPrintJob");
  expect_round_trip(usb_job, "ReceiptPrintJob (usb)");
  // The quantity is the largest u32.
  expect_round_trip(LabelData{"Gömlek", "M-1", "Mavi", "L", "199,90", "8690000000011", 4294967295u}, "LabelData");
  expect_round_trip(LabelFormat::Zpl, "LabelFormat");
  // Without a latency, and with one in the next call, so that both states of the optional field
  // are covered.
  expect_round_trip(PosDeviceMode{PosDeviceMode::Mock{}}, "PosDeviceMode::Mock");
  expect_round_trip(PosDeviceMode{PosDeviceMode::Mock{250}}, "PosDeviceMode::Mock (latency)");
  expect_round_trip(PosDeviceMode{PosDeviceMode::AndroidRest{"http://10.0.0.7:8080"}}, "PosDeviceMode::AndroidRest");
  // 65535 is the largest port that fits u16.
  expect_round_trip(PosDeviceMode{PosDeviceMode::Gmp3Tcp{"10.0.0.8", 65535}}, "PosDeviceMode::Gmp3Tcp");
  // Here last_scanned_item is set, so the optional struct is read back as an object instead of
  // null.
  expect_round_trip(CustomerCartPayload{false, {sample_cart_item()}, CustomerTotals{1, 2, 3, 4}, sample_cart_item(),
                                        "Mağaza", "Ali", 5},
                    "CustomerCartPayload");
  expect_round_trip(AndroidSaleResponseDto{"APPROVED", "P", "R", "4***", "VISA", "m", "c", std::nullopt},
                    "AndroidSaleResponseDto");
  expect_round_trip(AndroidCancelResponseDto{"DECLINED", "Kart reddedildi"}, "AndroidCancelResponseDto");
  // Written-only types read back too (the same tables drive both ways).
  expect_round_trip(CartTotals{1, 2, 3, 4, 5, 6, 7, {CartVatGroup{1000, "%10", 1, 2, 3, 4, 5}}, {}}, "CartTotals");
  expect_round_trip(DraftCart{{sample_line()}, 100, 7}, "DraftCart");
  expect_round_trip(CustomerRecord{"c", "n", "p", "t", 1, false, -2, 3}, "CustomerRecord");
  expect_round_trip(CustomerLedgerEntry{"e", "c", "CREDIT", 1, "r", "d", 2}, "CustomerLedgerEntry");
  // The payload is a whole sale with quotes of its own, including the escaped ones of the item
  // name, so it is escaped a second time and must still come back unchanged.
  expect_round_trip(OutboxEvent{"e", "k", "SALE", "a", sale_payload_text(sample_sale()), "SYNCED", 4, "HTTP 500", 1, 2},
                    "OutboxEvent");
  expect_round_trip(OutboxStats{1, 2, 3, 4, 10}, "OutboxStats");
  // A very small duration checks that the number text keeps enough digits to give back the same
  // double.
  expect_round_trip(CatalogImportResult{true, 3, 1, 1, 1, 1.25e-7, "m"}, "CatalogImportResult");
  expect_round_trip(EArchiveIssueResult{true, "u", "n", "APPROVED", "p", "q", "h", "m", false}, "EArchiveIssueResult");
  // A whole number in a floating field: whatever text it gets must read back into a double.
  expect_round_trip(PrintResult{true, 1, "d", 1500.0}, "PrintResult");
  // Ends of ranges: a negative amount, 255 as the largest 8-bit installment, and the largest u64
  // as timestamp, which would not fit i64.
  expect_round_trip(CardPaymentResult{true, "a", "b", "c", "d", "e", "f", -1, 255, 18446744073709551615ull},
                    "CardPaymentResult");
  expect_round_trip(AndroidSaleRequestDto{1, 12}, "AndroidSaleRequestDto");
  expect_round_trip(AndroidCancelRequestDto{"r"}, "AndroidCancelRequestDto");
  // The lowest and highest 32-bit int as position. The minimum is written as a subtraction because
  // the literal 2147483648 does not fit a 32-bit int.
  expect_round_trip(MonitorInfo{"DELL", true, 2560, 1440, -2147483647 - 1, 2147483647}, "MonitorInfo");
}
