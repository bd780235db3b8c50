#pragma once
// What every invoice document the shop writes must satisfy: the OASIS UBL
// 2.1 invoice schema, and totals that add up (the lines less allowances are
// the tax-exclusive amount, plus the VAT the tax-inclusive and payable one;
// quantity × list price less the line's allowance is each line's amount to
// the kuruş, and the allowances add up to the allowance total).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "invoicing/earchive_document.hpp"
#include "invoicing/seller_identity.hpp"
#include "json/types/invoice_types.hpp"
#include "support/run_process.hpp"
#include "support/temp_dir.hpp"
#include "support/zone_scope.hpp"

namespace pelvaro::test {

// The OASIS schemas, kept with the tests (tests/data/ubl-2.1).
inline std::string ubl_invoice_schema() {
  return std::string(PELVARO_SOURCE_DIR) + "/tests/data/ubl-2.1/maindoc/UBL-Invoice-2.1.xsd";
}

// The shop as configured on the settings page.
inline SellerIdentity shop_identity() {
  SellerIdentity s;
  s.legal_name = "Deniz Giyim Tekstil Ltd. Şti.";
  s.tax_number = "4830012345";
  s.tax_office = "Kadıköy";
  s.address = "Moda Cad. No: 5";
  s.district = "Kadıköy";
  s.city = "İstanbul";
  s.country = "Türkiye";
  s.phone = "0216 000 00 00";
  s.email = "fatura@denizgiyim.com.tr";
  s.mersis_no = "0483001234500017";
  return s;
}

inline invoicing::EArchiveSellerParty shop_seller() { return invoicing::seller_party_of(shop_identity()); }

// Validates every document against the schema in one xmllint run; the
// failure names the document and what xmllint said.
inline void expect_schema_valid(const std::vector<std::string>& documents) {
  TempDir dir;
  std::vector<std::string> argv{"/usr/bin/xmllint", "--noout", "--schema", ubl_invoice_schema()};
  for (std::size_t i = 0; i < documents.size(); ++i) {
    const std::string path = dir.file("doc" + std::to_string(i) + ".xml");
    std::ofstream(path, std::ios::binary) << documents[i];
    argv.push_back(path);
  }
  const ProcessResult r = run_process(argv);
  EXPECT_EQ(r.exit_code, 0) << r.err;
}

// "123.45" in kuruş.
inline std::int64_t kurus_of(const char* text) { return std::llround(std::stold(text) * 100.0L); }

struct DocumentSums {
  std::int64_t lines = 0, allowances = 0, tax_exclusive = 0, tax = 0, tax_inclusive = 0, payable = 0;
  std::int64_t line_allowances = 0;  // the lines' own allowances
};

// Checks the document's sums and returns them.
inline DocumentSums expect_totals_add_up(const std::string& xml) {
  pugi::xml_document doc;
  EXPECT_TRUE(doc.load_string(xml.c_str()));
  const pugi::xml_node inv = doc.child("Invoice");
  DocumentSums s;
  std::int64_t subtotal_tax = 0;
  std::int64_t line_allowances = 0;
  for (pugi::xml_node line = inv.child("cac:InvoiceLine"); line; line = line.next_sibling("cac:InvoiceLine")) {
    const std::int64_t amount = kurus_of(line.child("cbc:LineExtensionAmount").text().get());
    s.lines += amount;
    const long double qty = std::stold(line.child("cbc:InvoicedQuantity").text().get());
    const long double price = std::stold(line.child("cac:Price").child("cbc:PriceAmount").text().get());
    // quantity × list price less the line's allowances is the line's amount.
    std::int64_t allowed = 0;
    for (pugi::xml_node a = line.child("cac:AllowanceCharge"); a; a = a.next_sibling("cac:AllowanceCharge")) {
      EXPECT_STREQ(a.child("cbc:ChargeIndicator").text().get(), "false");
      const std::int64_t base = kurus_of(a.child("cbc:BaseAmount").text().get());
      allowed += kurus_of(a.child("cbc:Amount").text().get());
      EXPECT_EQ(base, std::llround(qty * price * 100.0L)) << line.child("cbc:ID").text().get();
    }
    line_allowances += allowed;
    EXPECT_EQ(std::llround(qty * price * 100.0L) - allowed, amount) << line.child("cbc:ID").text().get();
  }
  for (pugi::xml_node a = inv.child("cac:AllowanceCharge"); a; a = a.next_sibling("cac:AllowanceCharge"))
    s.allowances += kurus_of(a.child("cbc:Amount").text().get());
  const pugi::xml_node tax = inv.child("cac:TaxTotal");
  s.tax = kurus_of(tax.child("cbc:TaxAmount").text().get());
  for (pugi::xml_node sub = tax.child("cac:TaxSubtotal"); sub; sub = sub.next_sibling("cac:TaxSubtotal"))
    subtotal_tax += kurus_of(sub.child("cbc:TaxAmount").text().get());
  const pugi::xml_node m = inv.child("cac:LegalMonetaryTotal");
  s.tax_exclusive = kurus_of(m.child("cbc:TaxExclusiveAmount").text().get());
  s.tax_inclusive = kurus_of(m.child("cbc:TaxInclusiveAmount").text().get());
  s.payable = kurus_of(m.child("cbc:PayableAmount").text().get());
  EXPECT_EQ(kurus_of(m.child("cbc:LineExtensionAmount").text().get()), s.lines);
  EXPECT_EQ(subtotal_tax, s.tax);
  EXPECT_EQ(s.lines - s.allowances, s.tax_exclusive);
  EXPECT_EQ(s.tax_exclusive + s.tax, s.tax_inclusive);
  EXPECT_EQ(s.tax_inclusive, s.payable);
  // The total of the allowances is what the lines' allowances add up to.
  const pugi::xml_node allowance_total = m.child("cbc:AllowanceTotalAmount");
  EXPECT_EQ(allowance_total ? kurus_of(allowance_total.text().get()) : 0, line_allowances + s.allowances);
  s.line_allowances = line_allowances;
  return s;
}

}  // namespace pelvaro::test
