/*
 * Turns small hand-made sales into invoice documents and checks the XML written from them. The
 * document tests take one road: a SaleRecord goes through build_earchive_document, which may
 * refuse it, then build_ubl_tr_invoice_xml writes the text, which is compared byte for byte,
 * searched, parsed or given to the schema and totals checks. Other tests call the helpers for
 * escaping, amounts, payment codes, issue times and name splitting directly. Money is counted in
 * kuruş and VAT rates in hundredths of a percent, so 2000 stands for 20 %. Checks on a written
 * date or time need an IstanbulTime alive while the value is made.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <pugixml.hpp>
#include <sstream>

#include "invoicing/document_digest.hpp"
#include "invoicing/earchive_document.hpp"
#include "invoicing/earchive_issue.hpp"
#include "invoicing/ubl_xml.hpp"
#include "support/run_process.hpp"
#include "support/temp_dir.hpp"
#include "ubl_check.hpp"

namespace pelvaro {
namespace {

using invoicing::build_earchive_document;
using invoicing::build_ubl_tr_invoice_xml;
using invoicing::EArchiveBuyerParty;
using invoicing::escape_xml_text;

// The path is absolute, built from the source directory, so the test finds the file from whatever
// directory it is started in.
constexpr const char* kGoldenPath = PELVARO_SOURCE_DIR "/tests/invoicing/data/ubl_three_line_sale.xml";
// SHA-256 of the golden file's bytes.
constexpr const char* kGoldenDigest = "385671259725145570a93c37224ebcb38b08bbe5930281b11d7fce32c9e275d4";

// The record takes the barcode before the name, the reverse of this parameter list. Its sixth
// field stays 0, so the unit prices the tests expect follow from total, VAT and quantity alone.
SaleItemRecord item(std::string name, std::string barcode, std::int64_t qty, std::int64_t rate, std::int64_t vat,
                    std::int64_t total) {
  return SaleItemRecord{"i", "v", std::move(barcode), std::move(name), qty, 0, rate, vat, total};
}

// Three lines at 20 % and 10 %, paid by card, 2025-03-14 12:26:53 in Istanbul.
SaleRecord three_line_sale() {
  // The header figures are sums of the lines and must change with them: 354 + 236 + 410 = 1000
  // gross and 59 + 39 + 62 = 160 VAT. The discount of 50 is not taken off here, so 950 is left to
  // pay.
  SaleRecord s;
  s.id = "S-1";
  s.receipt_no = "R-1";
  s.total_gross = 1000;
  s.total_vat = 160;
  s.total_discount = 50;
  s.payment_method = "card";
  // In UTC this is 09:26:53; the three hours up to 12:26:53 come from the time zone in force.
  s.created_at = 1741944413;
  s.items = {item("Gömlek S", "8690000000011", 1, 2000, 59, 354), item("Gömlek M", "8690000000028", 2, 2000, 39, 236),
             item("Çorap", "8690000000035", 4, 1000, 62, 410)};
  return s;
}

std::string read_file(const std::string& path) {
  // Binary mode keeps line ends as they are, which the byte comparison and the digest depend on. A
  // file that cannot be opened gives an empty string, not an error, so the caller has to test for
  // that.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// xmllint's verdict on a document text.
test::ProcessResult xmllint(const std::string& xml) {
  test::TempDir dir;
  const std::string path = dir.file("doc.xml");
  // The stream is a temporary that closes at the end of this statement, so the text is flushed to
  // disk before xmllint opens it. The directory object lives until the process has returned.
  std::ofstream(path, std::ios::binary) << xml;
  // With --noout the document is not printed back. Exit code 0 means well-formed only; validity
  // against the schema is checked separately by expect_schema_valid.
  return test::run_process({"/usr/bin/xmllint", "--noout", path});
}

invoicing::EArchiveDocument golden_document() {
  auto doc = build_earchive_document(three_line_sale(), "PLV2025000000042", std::nullopt, test::shop_seller());
  EXPECT_TRUE(doc);
  // A fixed UUID replaces the one the builder put in, so the XML can match a stored file byte for
  // byte.
  doc->invoice_uuid = "0f8fad5b-d9cb-469f-a165-70867728950e";
  return *doc;
}

TEST(UblDocument, GoldenThreeLineSale) {
  // Must stand before the document is built: the issue date and time follow the local clock, and
  // another zone would change the bytes.
  const test::IstanbulTime zone;
  const std::string xml = build_ubl_tr_invoice_xml(golden_document());
  const std::string golden = read_file(kGoldenPath);
  ASSERT_FALSE(golden.empty()) << kGoldenPath;
  EXPECT_EQ(xml, golden);
  // Hashing both texts against a constant means that a rewritten golden file does not pass by
  // itself; the digest has to be updated with it.
  EXPECT_EQ(invoicing::sha256_lower_hex(xml), kGoldenDigest);
  EXPECT_EQ(invoicing::sha256_lower_hex(golden), kGoldenDigest);
  test::expect_schema_valid({xml});
  // 10,00 gross less 0,50 discount: the lines carry the discount.
  const auto sums = test::expect_totals_add_up(xml);
  // 1000 gross less 50 discount. The tax stays at the line sum of 160.
  EXPECT_EQ(sums.payable, 950);
  EXPECT_EQ(sums.tax, 160);
}

TEST(UblDocument, HostileTextStaysWellFormed) {
  EArchiveBuyerParty buyer = invoicing::default_buyer_party();
  buyer.final_consumer = false;  // a named person
  // The NUL is appended as a single character because a literal would end there. The tail adds
  // U+FFFE, a byte that never occurs in UTF-8, and a lead byte whose continuation is missing; of
  // that tail just the "(" survives, which gives the family name "nulend(".
  buyer.name = std::string("A&B \"Ltd\" <x> O'Neil \x01\x08\x0b\x0c\x1f\x7f tab\tlf\ncr\r nul") + '\0' + "end" +
               "\xef\xbf\xbe" + "\xff\xc3(";
  buyer.tax_office = "V.D. & <Ofis>";
  SaleRecord sale = three_line_sale();
  sale.payment_method = "nakit\x02";
  sale.items[0].item_name = "]]> <!-- --> &amp; \x1b[0m";
  sale.items[1].barcode = "<?pi?>";
  auto seller = test::shop_seller();
  seller.name = "<Şirket> & \"Ortak\" \x01";
  // The blanks around the number are kept in the written ID. Only a number made of nothing but
  // blanks is refused, as BuilderRules shows.
  auto doc = build_earchive_document(sale, " A&1 ", buyer, seller);
  ASSERT_TRUE(doc);
  const std::string xml = build_ubl_tr_invoice_xml(*doc);
  const auto lint = xmllint(xml);
  EXPECT_EQ(lint.exit_code, 0) << lint.err << xml;
  test::expect_schema_valid({xml});

  pugi::xml_document parsed;
  ASSERT_TRUE(parsed.load_string(xml.c_str()));
  // pugixml returns an empty node for a missing child, so a wrong path here ends in a failed
  // comparison with "" and not in a crash.
  const auto customer = parsed.child("Invoice").child("cac:AccountingCustomerParty").child("cac:Party");
  // The name's last word is the family name.
  EXPECT_STREQ(customer.child("cac:Person").child("cbc:FirstName").text().get(),
               "A&B \"Ltd\" <x> O'Neil \x7f tab\tlf\ncr");
  EXPECT_STREQ(customer.child("cac:Person").child("cbc:FamilyName").text().get(), "nulend(");
  EXPECT_STREQ(parsed.child("Invoice").child("cbc:ID").text().get(), " A&1 ");
  // The parsed values above show what a reader gets back; these searches look at the raw text,
  // where the escapes themselves must be visible. In the last one the ESC byte is gone while its
  // printable rest "[0m" stays.
  EXPECT_NE(xml.find("<cbc:ID> A&amp;1 </cbc:ID>"), std::string::npos);
  EXPECT_NE(xml.find("A&amp;B &quot;Ltd&quot; &lt;x&gt; O&apos;Neil"), std::string::npos);
  EXPECT_NE(xml.find("<cbc:Name>]]&gt; &lt;!-- --&gt; &amp;amp; [0m</cbc:Name>"), std::string::npos);
}

TEST(UblDocument, Escaping) {
  struct Case {
    std::string in, out;
  };
  // Text that looks escaped already is escaped again, so "&amp;" gains a second "amp;". The
  // control-character case is split after \x00 because the following b would be read as a hex
  // digit, and its length of 8 is given so that the NUL does not end the string: a, NUL, b, 0x01,
  // 0x1f, tab, LF and CR go in, and five bytes come out.
  const Case cases[] = {
      {"&<>\"'", "&amp;&lt;&gt;&quot;&apos;"},
      {"&amp;", "&amp;amp;"},
      {"No'lu", "No&apos;lu"},
      {"Çağrı İş ğüşöı", "Çağrı İş ğüşöı"},
      {std::string("a\x00" "b\x01\x1f\t\n\r", 8), "ab\t\n\r"},
      {"\xef\xbf\xbe\xef\xbf\xbf\xef\xbf\xbd", "\xef\xbf\xbd"},  // U+FFFE, U+FFFF dropped; U+FFFD kept
      {"\xed\xa0\x80x\xc0\xafy\x80", "xy"},                        // surrogate, overlong, stray byte
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(escape_xml_text(c.in), c.out) << c.in;
}

TEST(UblDocument, ValueRules) {
  struct Amount {
    std::int64_t kurus;
    const char* text;
  };
  // At -5 the whole part is 0, so the sign has to be written on its own account. INT64_MIN has no
  // positive counterpart in 64 bits, so simply negating it would overflow.
  for (const auto& a : {Amount{7, "0.07"}, Amount{250, "2.50"}, Amount{100, "1.00"}, Amount{-5, "-0.05"},
                        Amount{0, "0.00"}, Amount{INT64_MIN, "-92233720368547758.08"}})
    EXPECT_EQ(invoicing::ubl_amount_text(a.kurus), a.text);
  // Case and surrounding blanks do not matter to the lookup. A method it does not know, an empty
  // one included, gets code 1.
  struct Pay {
    const char* method;
    const char* code;
  };
  // One table for every road: cash, card, transfer, and on the account.
  for (const auto& p : {Pay{"CASH", "10"}, Pay{" cash ", "10"}, Pay{"card", "48"}, Pay{"Card", "48"},
                        Pay{"CREDIT_CARD", "48"}, Pay{"POS", "48"}, Pay{"QR", "42"}, Pay{"BANK", "42"},
                        Pay{"VERESIYE", "1"}, Pay{"mixed", "1"}, Pay{"", "1"}, Pay{"kart", "1"}})
    EXPECT_EQ(invoicing::ubl_payment_means_code(p.method), p.code);

  // Zero and negative times give one fixed moment, not a date around 1970. 1767214799 is 20:59:59
  // UTC and the last second of 2025 in Istanbul, so being one second or one hour off would change
  // the year.
  struct Moment {
    std::int64_t at;
    const char* date;
    const char* time;
  };
  // The shop's wall clock: 01:30 on the 1st in Istanbul is still the 31st in UTC.
  const test::IstanbulTime zone;
  for (const auto& m : {Moment{0, "2026-09-29", "12:00:00"}, Moment{-5, "2026-09-29", "12:00:00"},
                        Moment{1735684200, "2025-01-01", "01:30:00"}, Moment{1780266600, "2026-06-01", "01:30:00"},
                        Moment{1767214799, "2025-12-31", "23:59:59"}, Moment{1741944413, "2025-03-14", "12:26:53"}})
  {
    const auto got = invoicing::sale_issue_moment(m.at);
    EXPECT_EQ(got.date, m.date);
    EXPECT_EQ(got.time, m.time);
  }
  EXPECT_EQ(invoicing::sha256_lower_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(UblDocument, BuilderRules) {
  EXPECT_EQ(build_earchive_document(three_line_sale(), "   ", std::nullopt, test::shop_seller()).error().display(),
            "Doğrulama Hatası: Fatura numarası boş olamaz");
  // The number is a good one here, so the refusal can only come from the empty item list.
  SaleRecord none = three_line_sale();
  none.items.clear();
  EXPECT_EQ(build_earchive_document(none, "N0", std::nullopt, test::shop_seller()).error().display(),
            "Doğrulama Hatası: Kalemi olmayan satış için e-Arşiv fatura düzenlenemez");

  // Four lines in two rates, adding up to 166. Net is total less VAT: 84 and 40 at 20 %, 6 and 8
  // at 1 %, which makes 138 taxable plus 28 VAT. Line c has quantity 0, where total by quantity
  // cannot be divided, and line d a negative one.
  SaleRecord s = three_line_sale();
  s.total_gross = 166;
  s.total_discount = 0;
  s.items = {item("a", "1", 3, 2000, 16, 100), item("b", "2", 1, 2000, 10, 50), item("c", "3", 0, 100, 1, 7),
             item("d", "4", -2, 100, 1, 9)};
  auto doc = build_earchive_document(s, "N1", std::nullopt, test::shop_seller());
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->invoice_uuid.size(), 36u);
  EXPECT_EQ(doc->lines[0].net_amount, 84);
  ASSERT_EQ(doc->vat_subtotals.size(), 2u);
  // Subtotals are grouped by rate and sorted upwards, although the 20 % lines come first in the
  // sale.
  EXPECT_EQ(doc->vat_subtotals[0].vat_rate, 100);
  EXPECT_EQ(doc->vat_subtotals[0].taxable_amount, 6 + 8);
  EXPECT_EQ(doc->vat_subtotals[1].vat_amount, 26);
  EXPECT_EQ(doc->total_vat, 28);
  EXPECT_EQ(doc->total_taxable, 84 + 40 + 6 + 8);
  const std::string xml = build_ubl_tr_invoice_xml(*doc);
  EXPECT_NE(xml.find("<cbc:Percent>1.0</cbc:Percent>"), std::string::npos);
  EXPECT_LT(xml.find("<cbc:Percent>1.0</cbc:Percent>"), xml.find("<cbc:Percent>20.0</cbc:Percent>"));
  EXPECT_NE(xml.find("<cbc:InvoicedQuantity unitCode=\"C62\">-2</cbc:InvoicedQuantity>"), std::string::npos);
  // 3 × 0.28 would lose a kuruş: the price carries its decimals.
  EXPECT_NE(xml.find("<cbc:PriceAmount currencyID=\"TRY\">0.28</cbc:PriceAmount>"), std::string::npos);
  // Line d: 8 net over a quantity of -2 gives -4 kuruş for one unit.
  EXPECT_NE(xml.find("<cbc:PriceAmount currencyID=\"TRY\">-0.04</cbc:PriceAmount>"), std::string::npos);
  // With no discount the element is left out, not written as zero.
  EXPECT_EQ(xml.find("AllowanceTotalAmount"), std::string::npos);
  test::expect_schema_valid({xml});

  // A company buyer with a tax office; a seller without e-mail and phone has
  // no contact; a seller under a TCKN is named as a person as well.
  EArchiveBuyerParty company = invoicing::default_buyer_party();
  // Ten digits together with is_company lead to the VKN scheme and a PartyName. The name is still
  // the default buyer's, so the search for a first name "Nihai" further down proves that no Person
  // was written for the company.
  company.tax_id = "1234567890";
  company.is_company = true;
  company.tax_office = "Kadıköy";
  auto seller = test::shop_seller();
  seller.email.reset();
  seller.phone.reset();
  seller.tax_number = "12345678901";
  seller.name = "Deniz Yıldız";
  doc = build_earchive_document(three_line_sale(), "N3", company, seller);
  ASSERT_TRUE(doc);
  const std::string c = build_ubl_tr_invoice_xml(*doc);
  EXPECT_NE(c.find("<cac:PartyIdentification><cbc:ID schemeID=\"VKN\">1234567890</cbc:ID></cac:PartyIdentification>\n"
                   "            <cac:PartyName><cbc:Name>Nihai Tüketici</cbc:Name></cac:PartyName>"),
            std::string::npos);
  EXPECT_NE(c.find("<cac:TaxScheme><cbc:Name>Kadıköy</cbc:Name></cac:TaxScheme>"), std::string::npos);
  EXPECT_NE(c.find("<cbc:ID schemeID=\"MERSISNO\">0483001234500017</cbc:ID>"), std::string::npos);
  EXPECT_EQ(c.find("cac:Contact"), std::string::npos);
  EXPECT_NE(c.find("<cbc:FirstName>Deniz</cbc:FirstName>"), std::string::npos);
  EXPECT_NE(c.find("<cbc:FamilyName>Yıldız</cbc:FamilyName>"), std::string::npos);
  EXPECT_EQ(c.find("<cbc:FirstName>Nihai"), std::string::npos);
  test::expect_schema_valid({c});
}

TEST(UblDocument, PersonNames) {
  struct Case {
    const char* name;
    const char* first;
    const char* family;
  };
  // The last word is the family name, and blanks around both parts are trimmed. A single word
  // counts as the first name and the family name becomes "-", as it does for an empty name.
  for (const auto& c : {Case{"Ayşe Yılmaz", "Ayşe", "Yılmaz"}, Case{"Ali Rıza  Kaya ", "Ali Rıza", "Kaya"},
                        Case{"Nihai Tüketici", "Nihai", "Tüketici"}, Case{"Cher", "Cher", "-"}, Case{"", "", "-"}}) {
    const auto split = invoicing::split_person_name(c.name);
    EXPECT_EQ(split.first, c.first) << c.name;
    EXPECT_EQ(split.family, c.family) << c.name;
  }
}

// Documents of sales: every buyer kind, a cart discount, the four rates,
// hostile names; all valid and all adding up to what the buyer pays.
TEST(UblDocument, SaleDocumentsAreValidAndAddUp) {
  struct Case {
    const char* what;
    std::optional<EArchiveBuyerParty> buyer;
    std::int64_t discount;
  };
  // The kind of buyer follows from the tax number: 11 digits make a person, 10 a company.
  auto person = invoicing::earchive_buyer_from_arguments("Ayşe Yılmaz", "12345678901", "a@b.c");
  auto one_word = invoicing::earchive_buyer_from_arguments("Cher", "12345678901", std::nullopt);
  auto company = invoicing::earchive_buyer_from_arguments("Mavi & Yeşil <A.Ş.>", "1234567890", std::nullopt);
  auto hostile = invoicing::earchive_buyer_from_arguments("O'Neil \"&\" <b>\x01", "", std::nullopt);
  ASSERT_TRUE(company && company->is_company);
  ASSERT_FALSE(person->is_company);
  // The discounts are odd amounts to be spread over four lines; a single kuruş cannot be split at
  // all, so rounding has to leave the sum exact.
  const Case cases[] = {{"default buyer", std::nullopt, 0},  {"default buyer, cart discount", std::nullopt, 1001},
                        {"person", person, 333},            {"one-word person", one_word, 0},
                        {"company", company, 1},            {"hostile", hostile, 250}};
  std::vector<std::string> docs;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SaleRecord s = three_line_sale();
    // One line for each rate, with the VAT contained in the gross price: 11000 × 20 / 120 gives
    // 1833, 9999 × 1 / 101 gives 99 and 10000 × 10 / 110 gives 909.
    s.items = {item("Kazak <&>", "A'1", 3, 2000, 1833, 11000), item("Kitap", "2", 1, 0, 0, 4599),
               item("Ekmek", "3", 2, 100, 99, 9999), item("Gömlek", "4", 1, 1000, 909, 10000)};
    s.total_gross = 11000 + 4599 + 9999 + 10000;
    s.total_discount = c.discount;
    auto doc = build_earchive_document(s, "EA-" + std::to_string(docs.size()), c.buyer, test::shop_seller());
    ASSERT_TRUE(doc);
    docs.push_back(build_ubl_tr_invoice_xml(*doc));
    const auto sums = test::expect_totals_add_up(docs.back());
    // Gross is 35598, so the cart discount of 1001 must leave exactly 34597, both in the XML and
    // in payable_total.
    EXPECT_EQ(sums.payable, s.total_gross - c.discount);
    EXPECT_EQ(sums.payable, invoicing::payable_total(*doc));
    for (const char* rate : {"0.0", "1.0", "10.0", "20.0"})
      EXPECT_NE(docs.back().find(std::string("<cbc:Percent>") + rate + "</cbc:Percent>"), std::string::npos) << rate;
  }
  // The documents are collected and validated in one call after the loop, outside the trace that
  // names the case.
  test::expect_schema_valid(docs);
}

}  // namespace
}  // namespace pelvaro
