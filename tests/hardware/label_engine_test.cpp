/*
 * Turns label data into printer text through named templates and checks the result byte for byte.
 * Fields lose the characters reserved in the chosen printer language, remaining controls are
 * masked, the barcode is completed or refused, and the copy count is kept in range before the text
 * is encoded. TSPL output is in code page 857, ZPL output in UTF-8. Several labels become one
 * stream, which fails as a whole if one label is bad.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "hardware/label_engine.hpp"

namespace pelvaro::hardware {
namespace {

using namespace std::string_view_literals;

std::string as_text(const Bytes& b) { return std::string(b.begin(), b.end()); }

// The twelve-digit barcode is deliberate: printing adds the check digit 1, giving 8690000001231.
// Tests change single fields of a copy.
LabelData shirt() { return {"Gömlek", "M-100", "Mavi", "L", "499,90", "869000000123", 2}; }

TemplateEnvironment env() {
  auto e = create_label_environment();
  EXPECT_TRUE(e.has_value());
  // Moves the environment out of the result wrapper instead of copying it.
  return std::move(*e);
}

// The sizes pin the templates, so an edit that adds or removes bytes must be matched here. The
// check for CR catches templates saved with Windows line endings.
TEST(LabelEngine, BuiltInTemplates) {
  EXPECT_EQ(tspl_template_source().size(), 324u);
  EXPECT_EQ(zpl_template_source().size(), 290u);
  EXPECT_EQ(tspl_template_source().find('\r'), std::string_view::npos);
  EXPECT_TRUE(zpl_template_source().ends_with("^XZ\n"));
}

// The ö must arrive as the single byte 0x94, in line with the CODEPAGE 857 command in the same
// label.
TEST(LabelEngine, TsplExampleInCodePage857) {
  const std::vector<LabelData> labels{shirt()};
  auto bytes = build_label_stream(env(), LabelFormat::Tspl, labels);
  ASSERT_TRUE(bytes.has_value());
  EXPECT_EQ(as_text(*bytes),
            "SIZE 50 mm, 30 mm\n"
            "GAP 3 mm, 0 mm\n"
            "DIRECTION 1\n"
            "CLS\n"
            "CODEPAGE 857\n"
            "TEXT 30,25,\"3\",0,1,1,\"G\x94mlek\"\n"
            "TEXT 30,65,\"2\",0,1,1,\"Model: M-100\"\n"
            "TEXT 30,95,\"2\",0,1,1,\"Renk: Mavi  Beden: L\"\n"
            "BARCODE 30,130,\"EAN13\",65,1,0,2,4,\"8690000001231\"\n"
            "TEXT 30,215,\"4\",0,1,1,\"499,90 TL\"\n"
            "PRINT 2\n");
}

TEST(LabelEngine, ZplExampleInUtf8) {
  LabelData label = shirt();
  // A quantity of 0 still prints one copy, hence ^PQ1 below.
  label.quantity = 0;
  const std::vector<LabelData> labels{label};
  auto bytes = build_label_stream(env(), LabelFormat::Zpl, labels);
  ASSERT_TRUE(bytes.has_value());
  // ^CI28 tells the printer to read UTF-8, so the ö stays two bytes here.
  EXPECT_EQ(as_text(*bytes),
            "^XA\n"
            "^CI28\n"
            "^PW400\n"
            "^LL240\n"
            "^FO30,20^A0N,26,26^FDG\xC3\xB6mlek^FS\n"
            "^FO30,55^A0N,20,20^FDModel: M-100^FS\n"
            "^FO30,80^A0N,20,20^FDRenk: Mavi  Beden: L^FS\n"
            "^FO30,110^BY2,3,55^BEN,55,Y,N^FD8690000001231^FS\n"
            "^FO30,195^A0N,32,32^FD499,90 TL^FS\n"
            "^PQ1\n"
            "^XZ\n");
}

// TSPL texts stand in quotes, so the quote is dropped there but ^ and ~ stay; ZPL commands begin
// with ^ or ~, so it is the other way round. CR and LF go in both, and outer spaces are kept.
TEST(LabelEngine, ReservedAndControlCharacters) {
  struct Case {
    LabelFormat format;
    std::string_view in, out;
  } cases[] = {
      {LabelFormat::Tspl, "Ti\"şört\r\nXL", "TişörtXL"},
      {LabelFormat::Zpl, "Ti\"şört\r\n^FS~JA", "Ti\"şörtFSJA"},
      {LabelFormat::Tspl, "  ^~ ", "  ^~ "},
  };
  for (const auto& c : cases) EXPECT_EQ(sanitize_label_text(c.format, c.in), c.out) << c.in;

  // After the reserved characters are dropped, controls are printed as "?".
  LabelData label = shirt();
  // The line feed is dropped while 0x1B and 0x10 each become "?", giving Kaz?ak?; masking first
  // would leave a third "?".
  label.product_name = "Kaz\x1B" "ak\x10\n";
  auto tspl = render_label(env(), LabelFormat::Tspl, label);
  ASSERT_TRUE(tspl.has_value());
  EXPECT_NE(tspl->find("\"Kaz?ak?\"\n"), std::string::npos);
}

TEST(LabelEngine, BarcodesAndCopies) {
  struct Case {
    // Surrounding blanks are trimmed and twelve digits get a check digit; blanks inside, non-ASCII
    // letters and empty codes are refused.
    std::string barcode;
    // Held between 1 and 1000: 0 prints one copy and 5000 prints 1000.
    std::uint32_t quantity;
    std::string_view expect;  // a line of the TSPL text, or the error text
  } cases[] = {
      {"  200000000001 ", 1, "\"2000000000015\"\nTEXT"},
      {"ABC-123", 1, "\"ABC-123\"\n"},
      {"8690000001231", 1, "\"8690000001231\"\n"},
      {"12345678", 5000, "PRINT 1000"},
      {"12345678", 0, "PRINT 1"},
      {"869 000", 1, "Geçersiz barkod: 869 000"},
      {"ÇAB123", 1, "Geçersiz barkod: ÇAB123"},
      {"  ", 1, "Geçersiz barkod:   "},
      {"", 1, "Geçersiz barkod: "},
  };
  for (const auto& c : cases) {
    LabelData label = shirt();
    label.barcode = c.barcode;
    label.quantity = c.quantity;
    auto text = render_label(env(), LabelFormat::Tspl, label);
    const std::string got = text ? *text : error_text(text.error());
    EXPECT_NE(got.find(c.expect), std::string::npos) << c.barcode << " -> " << got;
    // "PRINT 1" is also the start of "PRINT 1000", so finding it is not enough; it must end the
    // text. The text has no final line feed here, whereas the stream adds one after a label.
    if (c.expect.starts_with("PRINT")) {
      EXPECT_TRUE(got.ends_with(c.expect)) << got;
    }
    // The error text for an empty barcode is the start of the others, so the whole text is
    // compared. It shows the barcode untrimmed.
    if (c.expect.starts_with("Geçersiz")) {
      EXPECT_FALSE(text.has_value());
      EXPECT_EQ(got, c.expect);
    }
  }
}

TEST(LabelEngine, StreamOfSeveralLabelsStopsAtTheFirstBadOne) {
  LabelData second = shirt();
  second.product_name = "Etek";
  std::vector<LabelData> labels{shirt(), second};
  auto two = build_label_stream(env(), LabelFormat::Zpl, labels);
  ASSERT_TRUE(two.has_value());
  const std::string text = as_text(*two);
  // The end of the first label; the names on either side of it prove that labels keep their order.
  const auto first_end = text.find("^XZ\n");
  EXPECT_LT(text.find("G\xC3\xB6mlek"), first_end);
  EXPECT_GT(text.find("Etek"), first_end);
  EXPECT_TRUE(text.ends_with("^PQ2\n^XZ\n"));

  // The first label is still good, but the caller gets only the error and no partial stream.
  labels[1].barcode = "bad code";
  auto bad = build_label_stream(env(), LabelFormat::Zpl, labels);
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(error_text(bad.error()), "Geçersiz barkod: bad code");

  // No labels is a success with no bytes, not an error.
  auto none = build_label_stream(env(), LabelFormat::Tspl, {});
  ASSERT_TRUE(none.has_value());
  EXPECT_TRUE(none->empty());
}

TEST(LabelEngine, TemplateEngineErrors) {
  TemplateEnvironment e;
  // An unclosed placeholder or a name starting with a digit is refused when the template is added,
  // not when it is rendered.
  EXPECT_FALSE(e.add_template("a", "x {{ name").has_value());
  EXPECT_FALSE(e.add_template("b", "x {{ 1name }}").has_value());
  ASSERT_TRUE(e.add_template("c", "{{name}}-{{  other  }}\n").has_value());
  auto c = e.get_template("c");
  ASSERT_TRUE(c.has_value());
  // Values are never read as template text; one trailing LF is dropped.
  auto out = (*c)->render({{"name", std::string("{{ other }}")}, {"other", std::int64_t{7}}});
  ASSERT_TRUE(out.has_value());
  EXPECT_EQ(*out, "{{ other }}-7");
  // A placeholder without a value is an error rather than an empty text.
  EXPECT_FALSE((*c)->render({{"name", std::string("x")}}).has_value());
  EXPECT_FALSE(e.get_template("zebra").has_value());
}

}  // namespace
}  // namespace pelvaro::hardware
