/*
 * Checks the JSON forms of the invoice, cheque, journal and Z report records against literal
 * texts, in both directions. Results are only written and compared key by key, while payloads are
 * also written and read back, then read from hand-made texts that leave fields out, use arrays or
 * carry faults. Two helpers parse a text and read one record from it, one giving the error and the
 * other the value. The last test covers the stored VAT breakdown, whose reader gives an empty list
 * where the payload readers give an error. One ten percent row and its text are shared by the
 * writing tests and the stored breakdown test.
 */
#include "json/types/invoice_types.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "json/json.hpp"

namespace pelvaro {
namespace {

// Gives the reader's error for a text, or an empty string when the record reads, so an expected
// error must never be empty.
template <class T>
std::string read_error(std::string_view text) {
  auto doc = json::parse_call_document(text);
  // The prefix sets text that is not acceptable JSON apart from JSON that does not fit the record,
  // so a broken test text cannot pass for an expected read error.
  if (!doc) return "parse: " + doc.error();
  auto r = json::read<T>(*doc);
  return r ? std::string() : r.error();
}

// Uses EXPECT and not ASSERT because a failed ASSERT returns without a value, which a function
// returning T does not allow.
template <class T>
T read_ok(std::string_view text) {
  auto doc = json::parse_call_document(text);
  EXPECT_TRUE(doc) << text;
  auto r = json::read<T>(*doc);
  EXPECT_TRUE(r) << text << " -> " << (r ? "" : r.error());
  // After a failed read the caller gets a default record and goes on, so its own comparisons may
  // fail as well; the failure reported above is the one to look at first. T must be default
  // constructible for this.
  return r ? *r : T{};
}

// The amounts belong together: 10000 gross at ten percent is 10000 / 1.1 = 9090.9, rounded to
// 9091, which leaves 909 as VAT. The rate is held as 1000 for the text %10, so it counts
// hundredths of a percent.
const VatRateBreakdown kTenPercent{.vat_rate = 1000, .vat_rate_percent = "%10", .taxable_amount = 9091,
                                   .vat_amount = 909, .gross_amount = 10000};
// Must match the record above field by field and in key order, since it serves both as the
// expected output and as input to the stored breakdown reader.
constexpr const char* kTenPercentText =
    R"({"vat_rate":1000,"vat_rate_percent":"%10","taxable_amount":9091,"vat_amount":909,"gross_amount":10000})";

// Returns a new entry at each call, so a test can change its copy without touching another's. The
// single line has a debit of 11800 and no credit while the entry says it is balanced; the writer
// passes on the flag and totals it is given and does not work them out from the lines. The line's
// description is left unset and must be written as null.
JournalEntryRow sample_entry() {
  return JournalEntryRow{
      .id = "je-1", .entry_no = "YEV-1", .date = 1700000000, .doc_type = "FATURA", .reference_id = "inv-1",
      .description = "Satış faturası", .total_debit = 11800, .total_credit = 11800, .is_balanced = true,
      .created_at = 1700000001,
      .lines = {JournalLineRow{.id = "jl-1", .entry_id = "je-1", .account_code = "120.01", .account_name = "Alıcılar",
                               .debit = 11800, .credit = 0}}};
}

TEST(InvoiceTypes, ResultsWriteEveryKeyInOrder) {
  // Turns the sample into the empty case: the missing reference must be written as null but the
  // missing lines as [], never as null. The same entry is used again further down, nested in an
  // issue result.
  JournalEntryRow no_lines = sample_entry();
  no_lines.reference_id.reset();
  no_lines.lines.clear();
  // total_bank is left out on purpose of the initializer, so the expected 0 comes from the field's
  // default. The payment totals add up to the gross: 1 + 2 + 3 + 0 = 6. The receipt ends in a real
  // newline, which the writer must turn into a backslash and an n.
  ZReportRecord z{.id = "z-1", .z_no = 4, .register_code = "K01", .fiscal_date = "2024-01-31",
                  .start_time = 10, .end_time = 20, .first_receipt_no = "R1", .last_receipt_no = "R2",
                  .receipt_count = 2, .total_cash = 1, .total_card = 2, .total_veresiye = 3, .total_gross = 6,
                  .total_discount = 0, .total_net = 6, .total_vat = 1, .vat_breakdown = {kTenPercent},
                  .status = "CLOSED", .escpos_receipt = "Z RAPORU\n", .created_at = 30};

  struct Case {
    const char* what;
    std::string written;
    // Owns its text because the Z report's expectation is joined at run time around the shared ten
    // percent row.
    std::string expected;
  };
  // Optionals that are not set stay in the output as null, such as the cheque's drawer and
  // account. Quotes inside the XML are escaped, but slashes in the QR address are left as they
  // are. Quantities are floating point and keep their fraction, 2.0, while money and rates are
  // integers without one.
  const Case cases[] = {
      {"ChequeRow without account",
       json::to_json(ChequeRow{.id = "chq-1", .doc_direction = "INCOMING", .doc_type = "CHEQUE",
                               .portfolio_no = "P-1", .due_date = 1710000000, .amount = 50000,
                               .bank_name = "Banka", .branch_name = "Şube", .status = "PORTFOLIO"}),
       R"({"id":"chq-1","doc_direction":"INCOMING","doc_type":"CHEQUE","portfolio_no":"P-1","due_date":1710000000,)"
       R"("amount":50000,"bank_name":"Banka","branch_name":"Şube","drawer":null,"account_id":null,)"
       R"("account_name":null,"status":"PORTFOLIO"})"},
      {"InvoiceListRow",
       json::to_json(InvoiceListRow{.id = "inv-1", .invoice_type = "SALE", .invoice_no = "F-1",
                                    .account_id = "acc-1", .account_name = "Müşteri", .warehouse_id = "wh-01",
                                    .warehouse_name = "Ana Depo", .issue_date = 5, .gross_total = 12000,
                                    .discount_total = 200, .taxable_total = 10000, .tax_total = 1800,
                                    .net_total = 11800, .status = "APPROVED", .gib_status = "NOT_SENT"}),
       R"({"id":"inv-1","invoice_type":"SALE","invoice_no":"F-1","account_id":"acc-1","account_name":"Müşteri",)"
       R"("warehouse_id":"wh-01","warehouse_name":"Ana Depo","issue_date":5,"gross_total":12000,)"
       R"("discount_total":200,"taxable_total":10000,"tax_total":1800,"net_total":11800,"status":"APPROVED",)"
       R"("gib_status":"NOT_SENT","gib_uuid":null})"},
      {"InvoiceItemRow",
       json::to_json(InvoiceItemRow{.id = "ii-1", .invoice_id = "inv-1", .product_id = "p-1",
                                    .product_code = "URN-GEN", .product_name = "Muhtelif Ürün", .unit_code = "ADET",
                                    .quantity = 2.0, .unit_price = 5900, .discount_rate = 0, .tax_rate = 1800,
                                    .taxable_amount = 10000, .tax_amount = 1800, .total_amount = 11800}),
       R"({"id":"ii-1","invoice_id":"inv-1","product_id":"p-1","product_code":"URN-GEN",)"
       R"("product_name":"Muhtelif Ürün","unit_code":"ADET","quantity":2.0,"unit_price":5900,"discount_rate":0,)"
       R"("tax_rate":1800,"taxable_amount":10000,"tax_amount":1800,"total_amount":11800})"},
      {"JournalEntryRow with a line", json::to_json(sample_entry()),
       R"({"id":"je-1","entry_no":"YEV-1","date":1700000000,"doc_type":"FATURA","reference_id":"inv-1",)"
       R"("description":"Satış faturası","total_debit":11800,"total_credit":11800,"is_balanced":true,)"
       R"("created_at":1700000001,"lines":[{"id":"jl-1","entry_id":"je-1","account_code":"120.01",)"
       R"("account_name":"Alıcılar","debit":11800,"credit":0,"description":null}]})"},
      {"JournalEntryRow without lines", json::to_json(no_lines),
       R"({"id":"je-1","entry_no":"YEV-1","date":1700000000,"doc_type":"FATURA","reference_id":null,)"
       R"("description":"Satış faturası","total_debit":11800,"total_credit":11800,"is_balanced":true,)"
       R"("created_at":1700000001,"lines":[]})"},
      {"GibInvoiceIssueResult without journal entry",
       json::to_json(GibInvoiceIssueResult{.invoice_id = "inv-1", .invoice_no = "GIB2024000000001",
                                           .gib_uuid = "u-1", .gib_status = "APPROVED",
                                           .qr_code_url = "https://x/?u=1", .ubl_xml = "<Invoice/>",
                                           .message = "Tamam"}),
       R"({"invoice_id":"inv-1","invoice_no":"GIB2024000000001","gib_uuid":"u-1","gib_status":"APPROVED",)"
       R"("qr_code_url":"https://x/?u=1","ubl_xml":"<Invoice/>","journal_entry":null,"message":"Tamam"})"},
      {"GibInvoiceIssueResult with journal entry",
       json::to_json(GibInvoiceIssueResult{.invoice_id = "i", .invoice_no = "n", .gib_uuid = "u",
                                           .gib_status = "APPROVED", .qr_code_url = "q", .ubl_xml = "x",
                                           .journal_entry = no_lines, .message = "m"}),
       R"({"invoice_id":"i","invoice_no":"n","gib_uuid":"u","gib_status":"APPROVED","qr_code_url":"q",)"
       R"("ubl_xml":"x","journal_entry":{"id":"je-1","entry_no":"YEV-1","date":1700000000,"doc_type":"FATURA",)"
       R"("reference_id":null,"description":"Satış faturası","total_debit":11800,"total_credit":11800,)"
       R"("is_balanced":true,"created_at":1700000001,"lines":[]},"message":"m"})"},
      {"EArchiveInvoiceRecord",
       json::to_json(EArchiveInvoiceRecord{.id = "ea-1", .sale_id = "s-1", .invoice_uuid = "u-1",
                                           .invoice_no = "EAR1", .customer_title = "Nihai Tüketici",
                                           .customer_tax_id = "11111111111", .total_payable = 11800,
                                           .total_vat = 1800, .status = "QUEUED", .ubl_xml = "<!-- x -->",
                                           .signed_hash = "ab", .error_message = "ağ yok", .created_at = 1,
                                           .updated_at = 2}),
       R"({"id":"ea-1","sale_id":"s-1","invoice_uuid":"u-1","invoice_no":"EAR1","customer_title":"Nihai Tüketici",)"
       R"("customer_tax_id":"11111111111","total_payable":11800,"total_vat":1800,"status":"QUEUED",)"
       R"("ubl_xml":"<!-- x -->","signed_hash":"ab","qr_code_url":null,"pdf_url":null,"error_message":"ağ yok",)"
       R"("created_at":1,"updated_at":2})"},
      {"IntegratorInvoiceRequest",
       json::to_json(IntegratorInvoiceRequest{.invoice_uuid = "u-1", .invoice_no = "EAR1",
                                              .ubl_xml = "<a href=\"x\"/>", .customer_title = "T",
                                              .customer_tax_id = "1", .total_gross = 11800, .total_vat = 1800}),
       R"({"invoice_uuid":"u-1","invoice_no":"EAR1","ubl_xml":"<a href=\"x\"/>","customer_title":"T",)"
       R"("customer_tax_id":"1","customer_email":null,"total_gross":11800,"total_vat":1800})"},
      {"VatRateBreakdown", json::to_json(kTenPercent), kTenPercentText},
      {"ZReportRecord", json::to_json(z),
       std::string(R"({"id":"z-1","z_no":4,"register_code":"K01","fiscal_date":"2024-01-31","start_time":10,)"
                   R"("end_time":20,"first_receipt_no":"R1","last_receipt_no":"R2","receipt_count":2,"total_cash":1,)"
                   R"("total_card":2,"total_veresiye":3,"total_bank":0,"total_gross":6,"total_discount":0,"total_net":6,)"
                   R"("total_vat":1,"vat_breakdown":[)") +
           kTenPercentText + R"(],"status":"CLOSED","escpos_receipt":"Z RAPORU\n","created_at":30})"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.written, c.expected) << c.what;
}

TEST(InvoiceTypes, PayloadsReadBackWhatTheyWrite) {
  // An amount of 0 and an empty bank name are real values and must come back as such, not as
  // absent ones. branch_name is left unset between fields that are set, so a mix-up of neighbours
  // would show.
  const CreateChequePayload cheque{.doc_direction = "OUTGOING", .doc_type = "PROMISSORY", .portfolio_no = "S-7",
                                   .due_date = 1720000000, .amount = 0, .bank_name = "",
                                   .drawer = "Keşideci", .account_id = "acc-2"};
  EXPECT_EQ(read_ok<CreateChequePayload>(json::to_json(cheque)), cheque);

  // The first line sets every field and the second only the product, quantity and price, so both
  // set and unset optionals pass through the nested list, and the order of the lines is compared
  // too.
  const CreateInvoicePayload invoice{
      .invoice_type = "PURCHASE", .invoice_no = "A-1", .account_id = "acc-2", .warehouse_id = "wh-01",
      .issue_date = 1700000000, .due_date = 1702592000, .notes = "not",
      .items = {InvoiceItemLine{.product_id = "p-1", .variant_id = "v-1", .quantity = 2.5, .unit_price = 100,
                                .discount_rate = 500, .tax_rate = 2000, .title_snapshot = "Gömlek",
                                .code_snapshot = "G1", .barcode_snapshot = "8690000000001"},
                InvoiceItemLine{.product_id = "p-2", .quantity = 1.0, .unit_price = 0}}};
  EXPECT_EQ(read_ok<CreateInvoicePayload>(json::to_json(invoice)), invoice);
  // The smallest invoice: no items, no due date, no notes, and empty strings for the number and
  // warehouse. The reader takes these as they are, so any rule that an invoice needs items or a
  // number has to be kept elsewhere.
  const CreateInvoicePayload bare{.invoice_type = "SALE", .invoice_no = "", .account_id = "a",
                                  .warehouse_id = "", .issue_date = 0};
  EXPECT_EQ(read_ok<CreateInvoicePayload>(json::to_json(bare)), bare);
}

TEST(InvoiceTypes, PayloadReading) {
  // An object left open after a comma. Whatever is appended must bring at least one more key and
  // the closing brace.
  constexpr const char* head = R"({"invoice_type":"SALE","invoice_no":"F","account_id":"a","warehouse_id":"w",)";
  // In an object an optional key may be absent or null, and both give an empty optional.
  auto absent = read_ok<CreateInvoicePayload>(std::string(head) + R"("issue_date":1,"items":[]})");
  EXPECT_EQ(absent.due_date, std::nullopt);
  EXPECT_EQ(absent.notes, std::nullopt);
  EXPECT_EQ(read_ok<CreateInvoicePayload>(std::string(head) + R"("issue_date":1,"due_date":null,"items":[]})").due_date,
            std::nullopt);

  // The first pair is spelled out because the list's element type is deduced from it; the bare
  // braces after it could not supply one. Integer texts are accepted for a quantity, so 2 reads as
  // 2.0, and a negative quantity is not refused.
  for (auto [text, quantity] : {std::pair{"2", 2.0}, {"2.5", 2.5}, {"-1", -1.0}}) {
    auto line = read_ok<InvoiceItemLine>(std::string(R"({"product_id":"p","quantity":)") + text +
                                         R"(,"unit_price":1,"discount_rate":0,"tax_rate":0})");
    EXPECT_EQ(line.quantity, quantity) << text;
  }

  // A record may also come as an array, with values matched by position in declaration order. Here
  // the optional tail has to be written out: all nine places are filled, three of them with null,
  // and the table below shows the same array cut to six being refused.
  auto cheque = read_ok<CreateChequePayload>(R"(["INCOMING","CHEQUE","P",1,2,"B",null,null,null])");
  EXPECT_EQ(cheque.branch_name, std::nullopt);
  EXPECT_EQ(cheque.account_id, std::nullopt);

  struct Case {
    // Each row carries the instantiation for the record it reads, so different payloads share one
    // table.
    std::function<std::string(std::string_view)> read;
    std::string text;
    const char* error;
  };
  // A fault inside a list item comes back with the item's own message and no path to it: 7 among
  // the items is reported as a wrong type for InvoiceItemLine. Integer fields are stricter than
  // quantities, so 100.0 is refused for a price although it is a whole number. An element count in
  // a message is the record's number of fields, such as 8 for the invoice and 9 for its line.
  const Case cases[] = {
      {read_error<CreateInvoicePayload>, std::string(head) + R"("issue_date":1,"due_date":"x","items":[]})",
       R"(invalid type: string "x", expected i64)"},
      {read_error<CreateInvoicePayload>, std::string(head) + R"("items":[]})", "missing field `issue_date`"},
      {read_error<CreateInvoicePayload>, std::string(head) + R"("issue_date":1,"items":{}})",
       "invalid type: map, expected a sequence"},
      {read_error<CreateInvoicePayload>, std::string(head) + R"("issue_date":1,"items":[7]})",
       "invalid type: integer `7`, expected struct InvoiceItemLine"},
      {read_error<CreateInvoicePayload>, std::string(head) + R"("issue_date":1,"items":[["p",null,1]]})",
       "invalid length 3, expected struct InvoiceItemLine with 9 elements"},
      {read_error<InvoiceItemLine>, R"({"product_id":"p","quantity":1,"unit_price":100.0})",
       "invalid type: floating point `100.0`, expected i64"},
      {read_error<CreateInvoicePayload>, "[]", "invalid length 0, expected struct CreateInvoicePayload with 8 elements"},
      {read_error<CreateChequePayload>, R"(["INCOMING","CHEQUE","P",1,2,"B"])",
       "invalid length 6, expected struct CreateChequePayload with 9 elements"},
      {read_error<CreateChequePayload>, "true", "invalid type: boolean `true`, expected struct CreateChequePayload"},
      {read_error<VatRateBreakdown>, "[]", "invalid length 0, expected struct VatRateBreakdown with 5 elements"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.read(c.text), c.error) << c.text;
}

TEST(InvoiceTypes, StoredVatBreakdownText) {
  const VatRateBreakdown twenty{.vat_rate = 2000, .vat_rate_percent = "%20", .taxable_amount = 1,
                                .vat_amount = 2, .gross_amount = 3};
  // No rows are stored as an empty array, which the reader turns back into an empty list.
  EXPECT_EQ(vat_breakdown_to_json({}), "[]");
  EXPECT_EQ(vat_breakdown_to_json({kTenPercent}), std::string("[") + kTenPercentText + "]");
  // Two different rows are used so that a change of order would be seen.
  EXPECT_EQ(vat_breakdown_from_json(vat_breakdown_to_json({kTenPercent, twenty})),
            (std::vector<VatRateBreakdown>{kTenPercent, twenty}));

  const std::string row = kTenPercentText;
  struct Case {
    std::string text;
    std::vector<VatRateBreakdown> expected;
  };
  // Reading is all or nothing: one good row followed by a stray comma or an x yields no rows, not
  // one. Blanks around the array, unknown keys, any key order and rows given as arrays are
  // accepted. A repeated key is refused even when both values are equal, and so is a row without
  // gross_amount. Since damaged text and [] give the same empty result, a caller cannot tell them
  // apart by the result alone.
  const Case cases[] = {
      {"[" + row + "]\n", {kTenPercent}},
      {" \t[" + row + "]\r\n ", {kTenPercent}},
      {R"([[1000,"%10",9091,909,10000]])", {kTenPercent}},
      {R"([{"gross_amount":10000,"vat_amount":909,"note":1,"taxable_amount":9091,"vat_rate_percent":"%10","vat_rate":1000}])",
       {kTenPercent}},
      {"[]", {}},
      {"[" + row + ",]", {}},
      {"[" + row + "],", {}},
      {"[" + row + "]x", {}},
      {R"([{"vat_rate":1000,"vat_rate_percent":"%10","taxable_amount":9091,"vat_amount":909}])", {}},
      {R"([{"vat_rate":1000,"vat_rate":1000,"vat_rate_percent":"%10","taxable_amount":9091,"vat_amount":909,"gross_amount":10000}])",
       {}},
      {"{}", {}},
      {"", {}},
      {"not json", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(vat_breakdown_from_json(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace pelvaro
