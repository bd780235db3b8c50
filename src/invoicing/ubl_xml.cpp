/*
 * Turns an EArchiveDocument into the text of a UBL-TR invoice in two passes. build_tree fills a
 * pugixml tree, with small helpers for parties, addresses, taxes and amounts, and write_element
 * then walks the tree and prints it in a fixed layout instead of using pugixml's own writer.
 * Characters that XML forbids are dropped when text enters the tree, while markup characters are
 * escaped only when it is printed, so nothing is escaped twice. Money stays in whole kuruş until
 * it is formatted.
 */
#include "invoicing/ubl_xml.hpp"

#include <fmt/format.h>
#include <unicode/utf8.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <pugixml.hpp>

#include "invoicing/saturating.hpp"
#include "ledger/payment_methods.hpp"
#include "platform/text.hpp"
#include "platform/money_text.hpp"

namespace pelvaro::invoicing {
namespace {

// The root's namespace declarations, in the order they are written.
constexpr std::array<std::pair<const char*, const char*>, 7> kNamespaces{{
    {"xmlns", "urn:oasis:names:specification:ubl:schema:xsd:Invoice-2"},
    {"xmlns:cac", "urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2"},
    {"xmlns:cbc", "urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2"},
    {"xmlns:ccts", "urn:un:unece:uncefact:documentation:2"},
    {"xmlns:ds", "http://www.w3.org/2000/09/xmldsig#"},
    {"xmlns:ext", "urn:oasis:names:specification:ubl:schema:xsd:CommonExtensionComponents-2"},
    {"xmlns:ubltr", "urn:oasis:names:specification:ubl:schema:xsd:TurkishCustomizationExtensionComponents"},
}};

// A subtotal without VAT names its exemption, 351, whatever its rate: at 0 %
// the rate itself is the reason; above it the amount came to nothing (a gift
// given away, a line too small to bear a kuruş of VAT).
constexpr std::string_view kNoVatExemptionCode = "351";
constexpr std::string_view kZeroRateExemptionReason = "KDV oranı %0";
constexpr std::string_view kZeroAmountExemptionReason = "Hesaplanan KDV tutarı 0,00 TL";

constexpr std::string_view kDiscountReason = "İskonto";

// Compound elements written on one line with their single child.
bool written_inline(std::string_view name) {
  // The name alone is not enough: write_element also asks for a single child without elements of
  // its own. The TaxScheme of a party holds just a name and stays on one line, while the one in a
  // KDV category has two children and is spread over several.
  return name == "cac:PartyIdentification" || name == "cac:PartyName" || name == "cac:Country" ||
         name == "cac:TaxScheme";
}

// XML 1.0 forbids these characters even as numeric references, so escaping cannot keep them and
// they have to be dropped.
bool allowed_in_xml(UChar32 c) {
  if (c < 0x20) return c == 0x09 || c == 0x0A || c == 0x0D;
  if (c >= 0xD800 && c <= 0xDFFF) return false;
  return c != 0xFFFE && c != 0xFFFF && c <= 0x10FFFF;
}

// Calls keep(c, bytes) for every character XML allows, in order.
template <class Keep>
void for_each_allowed(std::string_view text, Keep&& keep) {
  const char* data = text.data();
  const auto n = static_cast<int32_t>(text.size());
  int32_t i = 0;
  while (i < n) {
    const int32_t start = i;
    UChar32 c = 0;
    // The macro moves i past the sequence it read and makes c negative when the bytes are not
    // valid UTF-8. Broken input is therefore skipped and the loop still advances. The slice from
    // start to i is the character's original bytes, two of them for "ş".
    U8_NEXT(data, i, n, c);
    if (c >= 0 && allowed_in_xml(c)) keep(c, std::string_view(data + start, static_cast<std::size_t>(i - start)));
  }
}

// The text without the characters XML does not allow (also NUL, which the
// tree could not hold).
std::string xml_chars_only(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for_each_allowed(text, [&](UChar32, std::string_view bytes) { out += bytes; });
  return out;
}

// Builds the tree: element(parent, name) and text elements with attributes.
struct Tree {
  pugi::xml_node add(pugi::xml_node parent, const char* name) { return parent.append_child(name); }
  pugi::xml_node text(pugi::xml_node parent, const char* name, std::string_view value) {
    pugi::xml_node el = parent.append_child(name);
    // pugixml copies the string, so the temporary may end with the statement. An empty value still
    // leaves an element, printed as a start tag followed by its end tag.
    el.append_child(pugi::node_pcdata).set_value(xml_chars_only(value).c_str());
    return el;
  }
  pugi::xml_node amount(pugi::xml_node parent, const char* name, std::int64_t kurus, const std::string& currency) {
    pugi::xml_node el = text(parent, name, ubl_amount_text(kurus));
    el.append_attribute("currencyID").set_value(xml_chars_only(currency).c_str());
    return el;
  }
};

std::string percent_text(double percent) { return fmt::format("{:.1f}", percent); }

// Quantities are written to the thousandth.
std::int64_t quantity_thousandths(double quantity) {
  const double scaled = std::round(quantity * 1000.0);
  // A NaN or infinite quantity becomes 0, for which unit_price_text then answers a price of 0.00.
  if (!std::isfinite(scaled)) return 0;
  // Casting a double outside the 64-bit range is undefined, so values are cut off at 9.2e18, a
  // little under the limit of about 9.22e18. The lower result is one above the minimum, so its
  // magnitude equals the maximum.
  if (scaled >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
  if (scaled <= -9.2e18) return std::numeric_limits<std::int64_t>::min() + 1;
  return static_cast<std::int64_t>(scaled);
}

// "3", "0.5", "-2", "1.25": the quantity without trailing zeros.
std::string quantity_text(std::int64_t thousandths) {
  // The negation is done unsigned because the smallest signed value has no positive counterpart.
  const std::uint64_t magnitude =
      thousandths < 0 ? 0 - static_cast<std::uint64_t>(thousandths) : static_cast<std::uint64_t>(thousandths);
  std::string out = fmt::format("{}{}", thousandths < 0 ? "-" : "", magnitude / 1000);
  if (const std::uint64_t rest = magnitude % 1000; rest != 0) {
    // The padding keeps leading zeros: 1050 leaves a rest of 50, written "050" and trimmed to
    // "05", which gives 1.05 and not 1.5.
    std::string frac = fmt::format("{:03}", rest);
    while (frac.back() == '0') frac.pop_back();
    out += '.' + frac;
  }
  return out;
}

// The unit price in lira with up to eight decimals (at least two), so that
// quantity × price gives the amount (the line's list amount) to the kuruş.
std::string unit_price_text(std::int64_t net_kurus, std::int64_t thousandths) {
  // A zero quantity has no unit price, and the division below needs a divisor other than zero.
  if (thousandths == 0) return "0.00";
  // price × 10^8 = net × 10 / (thousandths) × 10^8, halves away from zero.
  const __int128 num = static_cast<__int128>(net_kurus) * 1000000000;
  // The product needs 128 bits: 10^10 kuruş times 10^9 is 10^19, already more than a signed 64-bit
  // integer holds.
  const __int128 den = thousandths;
  // For 1000 kuruş over 3 units, num is 10^12 and den 3000, so q is 333333333 with a remainder of
  // 1000, and the price reads 3.33333333.
  __int128 q = num / den;
  const __int128 r = num % den;
  const __int128 abs_r = r < 0 ? -r : r;
  const __int128 abs_den = den < 0 ? -den : den;
  // The division cuts toward zero, so the remainder decides whether to step away from it. For 2000
  // kuruş over 3 units it is 2000, and its double exceeds 3000, so 666666666 becomes 666666667.
  // The direction comes from the operands because q may be 0 and carry no sign.
  if (abs_r * 2 >= abs_den) q += ((num < 0) != (den < 0)) ? -1 : 1;
  const bool negative = q < 0;
  unsigned __int128 mag = negative ? static_cast<unsigned __int128>(-(q + 1)) + 1 : static_cast<unsigned __int128>(q);
  constexpr unsigned __int128 kScale = 100000000;
  const unsigned __int128 whole = mag / kScale;
  // Eight padded digits keep the places right, and trimming stops at two: 50000000 becomes "50",
  // so twelve and a half lira reads 12.50.
  std::string frac = fmt::format("{:08}", static_cast<std::uint64_t>(mag % kScale));
  while (frac.size() > 2 && frac.back() == '0') frac.pop_back();
  // An amount near the 64-bit limit over a thousandth of a unit gives a whole part of about
  // 9.2e19, beyond the 1.8e19 an unsigned 64-bit integer holds. It is clamped, since a plain cast
  // would wrap to an unrelated price.
  const std::uint64_t whole64 = whole > std::numeric_limits<std::uint64_t>::max()
                                    ? std::numeric_limits<std::uint64_t>::max()
                                    : static_cast<std::uint64_t>(whole);
  return fmt::format("{}{}.{}", negative && mag != 0 ? "-" : "", whole64, frac);
}

// Any length other than 11 is named VKN, an empty id included.
const char* scheme_of(std::string_view id) { return id.size() == 11 ? "TCKN" : "VKN"; }

// Only what is known is written: a blank part of the address is left out,
// and so is the whole address when every part is blank.
void add_address(Tree& t, pugi::xml_node party, const std::string& street, const std::string& district,
                 const std::string& city, const std::string& country) {
  if (platform::is_blank(street) && platform::is_blank(district) && platform::is_blank(city) &&
      platform::is_blank(country))
    return;
  pugi::xml_node address = t.add(party, "cac:PostalAddress");
  if (!platform::is_blank(street)) t.text(address, "cbc:StreetName", street);
  if (!platform::is_blank(district)) t.text(address, "cbc:CitySubdivisionName", district);
  if (!platform::is_blank(city)) t.text(address, "cbc:CityName", city);
  if (!platform::is_blank(country)) t.text(t.add(address, "cac:Country"), "cbc:Name", country);
}

void add_identification(Tree& t, pugi::xml_node party, const std::string& id, const char* scheme) {
  // Each call adds an identification element of its own, which is how a seller carries a tax
  // number and a Mersis number side by side.
  t.text(t.add(party, "cac:PartyIdentification"), "cbc:ID", id).append_attribute("schemeID").set_value(scheme);
}

void add_person(Tree& t, pugi::xml_node party, const std::string& name) {
  const PersonName split = split_person_name(name);
  pugi::xml_node person = t.add(party, "cac:Person");
  t.text(person, "cbc:FirstName", split.first);
  t.text(person, "cbc:FamilyName", split.family);
}

void add_tax_scheme(Tree& t, pugi::xml_node party, const std::string& tax_office) {
  t.text(t.add(t.add(party, "cac:PartyTaxScheme"), "cac:TaxScheme"), "cbc:Name", tax_office);
}

void add_kdv_category(Tree& t, pugi::xml_node subtotal, std::int64_t vat_rate, std::int64_t vat_amount) {
  pugi::xml_node category = t.add(subtotal, "cac:TaxCategory");
  // The reason comes before the tax scheme because UBL fixes the order inside a category. When the
  // rate and the amount are both zero, the text about the rate is the one written.
  if (vat_rate == 0 || vat_amount == 0) {
    t.text(category, "cbc:TaxExemptionReasonCode", kNoVatExemptionCode);
    t.text(category, "cbc:TaxExemptionReason", vat_rate == 0 ? kZeroRateExemptionReason : kZeroAmountExemptionReason);
  }
  pugi::xml_node scheme = t.add(category, "cac:TaxScheme");
  t.text(scheme, "cbc:Name", "KDV");
  t.text(scheme, "cbc:TaxTypeCode", "0015");
}

// Elements stand in the order of these calls, and the UBL schema defines a fixed sequence, so
// moving a statement can make the document invalid. Totals and VAT amounts are taken from doc as
// they are; the code here does not check them against the lines.
void build_tree(const EArchiveDocument& doc, pugi::xml_node root) {
  Tree t;
  const std::string& cur = doc.currency;
  t.text(root, "cbc:UBLVersionID", "2.1");
  t.text(root, "cbc:CustomizationID", "TR1.2");
  t.text(root, "cbc:ProfileID", doc.profile);
  t.text(root, "cbc:ID", doc.invoice_no);
  t.text(root, "cbc:CopyIndicator", "false");
  t.text(root, "cbc:UUID", doc.invoice_uuid);
  t.text(root, "cbc:IssueDate", doc.issue_date);
  t.text(root, "cbc:IssueTime", doc.issue_time);
  t.text(root, "cbc:InvoiceTypeCode", doc.invoice_type);
  for (const auto& note : doc.notes) t.text(root, "cbc:Note", note);
  t.text(root, "cbc:DocumentCurrencyCode", doc.currency);
  // The count and the line elements further down both come from doc.lines, so they agree.
  t.text(root, "cbc:LineCountNumeric", fmt::format("{}", doc.lines.size()));

  {
    // Party children in the order UBL 2.1 gives them: identification, name,
    // address, tax scheme, contact, person.
    const EArchiveSellerParty& s = doc.seller;
    pugi::xml_node party = t.add(t.add(root, "cac:AccountingSupplierParty"), "cac:Party");
    add_identification(t, party, s.tax_number, scheme_of(s.tax_number));
    if (s.mersis_no && !platform::is_blank(*s.mersis_no))
      add_identification(t, party, platform::trim(*s.mersis_no), "MERSISNO");
    t.text(t.add(party, "cac:PartyName"), "cbc:Name", s.name);
    add_address(t, party, s.street, s.district, s.city, s.country);
    add_tax_scheme(t, party, s.tax_office);
    const bool phone = s.phone && !platform::is_blank(*s.phone);
    const bool email = s.email && !platform::is_blank(*s.email);
    // Without this test a seller with neither phone nor email would get an empty contact element.
    if (phone || email) {
      pugi::xml_node contact = t.add(party, "cac:Contact");
      if (phone) t.text(contact, "cbc:Telephone", *s.phone);
      if (email) t.text(contact, "cbc:ElectronicMail", *s.email);
    }
    // A sole trader issues under a TCKN and is named as a person as well.
    if (s.tax_number.size() == 11) add_person(t, party, s.name);
  }
  {
    const EArchiveBuyerParty& b = doc.buyer;
    pugi::xml_node party = t.add(t.add(root, "cac:AccountingCustomerParty"), "cac:Party");
    add_identification(t, party, b.tax_id, scheme_of(b.tax_id));
    // A company is named as a party; a person, the final consumer included
    // ("Nihai" "Tüketici"), by first and family name. Whoever is identified
    // by a TCKN is named as a person, as an integrator requires.
    const bool as_party = b.is_company;
    // A company with a 10-digit id is named only as a party, a company with an 11-digit id both
    // ways, and a buyer who is not a company only as a person, whatever the id's length.
    const bool as_person = !b.is_company || std::string_view(scheme_of(b.tax_id)) == "TCKN";
    if (as_party) t.text(t.add(party, "cac:PartyName"), "cbc:Name", b.name);
    add_address(t, party, b.street, b.district, b.city, b.country);
    if (b.tax_office && !platform::is_blank(*b.tax_office)) add_tax_scheme(t, party, *b.tax_office);
    if (as_person) add_person(t, party, b.name);
  }

  t.text(t.add(root, "cac:PaymentMeans"), "cbc:PaymentMeansCode", ubl_payment_means_code(doc.payment_method));

  pugi::xml_node tax_total = t.add(root, "cac:TaxTotal");
  // This total is not summed from the subtotals below, so whoever fills doc has to keep the two in
  // step.
  t.amount(tax_total, "cbc:TaxAmount", doc.total_vat, cur);
  for (const auto& s : doc.vat_subtotals) {
    pugi::xml_node sub = t.add(tax_total, "cac:TaxSubtotal");
    t.amount(sub, "cbc:TaxableAmount", s.taxable_amount, cur);
    t.amount(sub, "cbc:TaxAmount", s.vat_amount, cur);
    t.text(sub, "cbc:Percent", percent_text(s.percent));
    add_kdv_category(t, sub, s.vat_rate, s.vat_amount);
  }

  // Every discount stands on its line as an allowance, already deducted from
  // the line's amount; the total names what they add up to.
  const std::int64_t payable = payable_total(doc);
  // Take a list amount of 100.00 with 10.00 off: the first two amounts are both 90.00, and the
  // allowance total of 10.00 only reports the discount. Subtracting it again would deduct it
  // twice.
  pugi::xml_node monetary = t.add(root, "cac:LegalMonetaryTotal");
  t.amount(monetary, "cbc:LineExtensionAmount", doc.total_taxable, cur);
  t.amount(monetary, "cbc:TaxExclusiveAmount", doc.total_taxable, cur);
  t.amount(monetary, "cbc:TaxInclusiveAmount", payable, cur);
  if (doc.total_allowance != 0) t.amount(monetary, "cbc:AllowanceTotalAmount", doc.total_allowance, cur);
  t.amount(monetary, "cbc:PayableAmount", payable, cur);

  for (const auto& l : doc.lines) {
    pugi::xml_node line = t.add(root, "cac:InvoiceLine");
    t.text(line, "cbc:ID", fmt::format("{}", l.line_no));
    // The rounded quantity serves both the printed quantity and the unit price, so a reader who
    // multiplies the two printed figures comes back to the line's list amount.
    const std::int64_t thousandths = quantity_thousandths(l.quantity);
    t.text(line, "cbc:InvoicedQuantity", quantity_text(thousandths))
        .append_attribute("unitCode")
        .set_value("C62");
    t.amount(line, "cbc:LineExtensionAmount", l.net_amount, cur);
    // The list price less the line's allowance is the line's amount.
    const std::int64_t list_amount = saturating_add(l.net_amount, l.allowance);
    if (l.allowance != 0) {
      pugi::xml_node allowance = t.add(line, "cac:AllowanceCharge");
      t.text(allowance, "cbc:ChargeIndicator", "false");
      t.text(allowance, "cbc:AllowanceChargeReason", kDiscountReason);
      t.amount(allowance, "cbc:Amount", l.allowance, cur);
      t.amount(allowance, "cbc:BaseAmount", list_amount, cur);
    }
    // A line has a single VAT rate, so its one subtotal repeats the line's own net and VAT
    // amounts.
    pugi::xml_node line_tax = t.add(line, "cac:TaxTotal");
    t.amount(line_tax, "cbc:TaxAmount", l.vat_amount, cur);
    pugi::xml_node sub = t.add(line_tax, "cac:TaxSubtotal");
    t.amount(sub, "cbc:TaxableAmount", l.net_amount, cur);
    t.amount(sub, "cbc:TaxAmount", l.vat_amount, cur);
    t.text(sub, "cbc:Percent", percent_text(platform::percent_number(l.vat_rate)));
    add_kdv_category(t, sub, l.vat_rate, l.vat_amount);
    pugi::xml_node item = t.add(line, "cac:Item");
    t.text(item, "cbc:Name", l.name);
    t.text(t.add(item, "cac:SellersItemIdentification"), "cbc:ID", l.code);
    // The price is the one before the discount. A net of 9000 and an allowance of 1000 over 3
    // units give 10000 / 3, written 33.33333333; three of them round to 100.00, and less the 10.00
    // allowance that is the line's 90.00.
    pugi::xml_node price = t.text(t.add(line, "cac:Price"), "cbc:PriceAmount", unit_price_text(list_amount, thousandths));
    price.append_attribute("currencyID").set_value(xml_chars_only(cur).c_str());
  }
}

// ---- writing the tree in the fixed layout ----

bool has_element_children(pugi::xml_node node) {
  // Text is a child node in pugixml too, so the type has to be tested; a mere check for children
  // would take each filled leaf for a container.
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element) return true;
  return false;
}

void write_start_tag(std::string& out, pugi::xml_node node) {
  out += '<';
  out += node.name();
  for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
    out += ' ';
    out += a.name();
    out += "=\"";
    // The value stands between double quotes, so a quote inside it has to be escaped or it would
    // end the attribute early.
    out += escape_xml_text(a.value());
    out += '"';
  }
  out += '>';
}

void write_end_tag(std::string& out, pugi::xml_node node) {
  out += "</";
  out += node.name();
  out += '>';
}

// An element without element children: start tag, text, end tag.
void write_leaf(std::string& out, pugi::xml_node node) {
  write_start_tag(out, node);
  // Reading the text of an element without any gives an empty string, so no separate case is
  // needed.
  out += escape_xml_text(node.text().get());
  write_end_tag(out, node);
}

// Indents by four spaces per level and ends with one line break. write_leaf adds neither, which
// lets the inline form put a child between its parent's tags. Text standing directly beside child
// elements would not be printed, but build_tree gives an element either text or children.
void write_element(std::string& out, pugi::xml_node node, std::size_t depth) {
  out.append(depth * 4, ' ');
  if (!has_element_children(node)) {
    write_leaf(out, node);
  } else if (written_inline(node.name()) && node.first_child() == node.last_child() &&
             !has_element_children(node.first_child())) {
    write_start_tag(out, node);
    write_leaf(out, node.first_child());
    write_end_tag(out, node);
  } else {
    write_start_tag(out, node);
    out += '\n';
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
      if (c.type() == pugi::node_element) write_element(out, c, depth + 1);
    out.append(depth * 4, ' ');
    write_end_tag(out, node);
  }
  out += '\n';
}

}  // namespace

std::string escape_xml_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Each source character is handled once, so the ampersand that begins an escape is not escaped
  // again. Forbidden characters are dropped here too, which covers text that did not pass through
  // the tree.
  for_each_allowed(text, [&](UChar32 c, std::string_view bytes) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += bytes;
    }
  });
  return out;
}

std::string ubl_amount_text(std::int64_t kurus) { return platform::lira_text(kurus); }

std::string_view ubl_payment_means_code(std::string_view payment_method) {
  return ledger::ubl_means_code_of(payment_method);
}

std::string build_ubl_tr_invoice_xml(const EArchiveDocument& doc) {
  pugi::xml_document tree;
  // This node only holds the children together. The root's tags are written by hand below, so an
  // attribute set on it would not reach the output.
  pugi::xml_node root = tree.append_child("Invoice");
  build_tree(doc, root);

  std::string out;
  out.reserve(4096);
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<Invoice";
  for (std::size_t i = 0; i < kNamespaces.size(); ++i) {
    // Nine spaces are the width of the opening bracket, the name and one space, so the later
    // declarations line up under the first.
    out += i == 0 ? " " : "\n         ";
    out += fmt::format("{}=\"{}\"", kNamespaces[i].first, kNamespaces[i].second);
  }
  out += ">\n";
  // Children start at depth 1, one level inside the root tag written above.
  for (pugi::xml_node c = root.first_child(); c; c = c.next_sibling()) write_element(out, c, 1);
  out += "</Invoice>\n";
  return out;
}

}  // namespace pelvaro::invoicing
