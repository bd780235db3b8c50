/*
 * Turns label data into printer commands by filling a TSPL or ZPL template.
 * create_label_environment loads both templates and must run first, because render_label looks its
 * template up there by name. render_label checks the barcode, strips the characters the chosen
 * language reserves and fills in the values. build_label_stream does this for a whole job and then
 * encodes the text as each language's template declares it.
 */
#include "hardware/label_engine.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "hardware/barcode_generator.hpp"
#include "hardware/job_text.hpp"
#include "platform/text.hpp"
#include "db/try.hpp"

namespace pelvaro::hardware {
namespace {

// The names in double braces must match the keys render_label binds. CODEPAGE 857 tells the
// printer how to read the bytes append_cp857 makes.
constexpr std::string_view kTspl =
    "SIZE 50 mm, 30 mm\n"
    "GAP 3 mm, 0 mm\n"
    "DIRECTION 1\n"
    "CLS\n"
    "CODEPAGE 857\n"
    "TEXT 30,25,\"3\",0,1,1,\"{{ product_name }}\"\n"
    "TEXT 30,65,\"2\",0,1,1,\"Model: {{ model_code }}\"\n"
    "TEXT 30,95,\"2\",0,1,1,\"Renk: {{ color }}  Beden: {{ size }}\"\n"
    "BARCODE 30,130,\"EAN13\",65,1,0,2,4,\"{{ barcode }}\"\n"
    "TEXT 30,215,\"4\",0,1,1,\"{{ price_tl }} TL\"\n"
    "PRINT {{ quantity }}\n";

// ^CI28 selects UTF-8, which is why build_label_stream copies ZPL text without converting it.
constexpr std::string_view kZpl =
    "^XA\n"
    "^CI28\n"
    "^PW400\n"
    "^LL240\n"
    "^FO30,20^A0N,26,26^FD{{ product_name }}^FS\n"
    "^FO30,55^A0N,20,20^FDModel: {{ model_code }}^FS\n"
    "^FO30,80^A0N,20,20^FDRenk: {{ color }}  Beden: {{ size }}^FS\n"
    "^FO30,110^BY2,3,55^BEN,55,Y,N^FD{{ barcode }}^FS\n"
    "^FO30,195^A0N,32,32^FD{{ price_tl }} TL^FS\n"
    "^PQ{{ quantity }}\n"
    "^XZ\n";

// Pins the byte length of each template, so an edit that changes it stops the build until the
// number is updated too.
static_assert(kTspl.size() == 324);
static_assert(kZpl.size() == 290);

constexpr std::uint32_t kMaxCopies = 1000;

// This set holds no quote, caret, tilde or control character, so render_label can bind a barcode
// without label_value.
bool barcode_char(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
}

// The label's own text as bound into the template: the language's reserved
// characters dropped, then any remaining control character made harmless.
std::string label_value(LabelFormat format, std::string_view text) {
  // The order matters: sanitizing drops CR and LF first, whereas masking alone would keep LF and
  // print CR as "?".
  return mask_control_chars(sanitize_label_text(format, text));
}

}  // namespace

std::string error_text(const LabelError& e) {
  switch (e.kind) {
    case LabelError::Kind::TemplateCompile:
      return fmt::format("Şablon derleme hatası: {}", e.detail);
    case LabelError::Kind::TemplateRender:
      return fmt::format("Şablon doldurma (render) hatası: {}", e.detail);
    case LabelError::Kind::InvalidBarcode:
      // Leaves the switch for the shared return below, which also answers for a value outside the
      // enum.
      break;
  }
  return fmt::format("Geçersiz barkod: {}", e.detail);
}

std::string_view tspl_template_source() { return kTspl; }
std::string_view zpl_template_source() { return kZpl; }

[[nodiscard]] std::expected<TemplateEnvironment, std::string> create_label_environment() {
  TemplateEnvironment env;
  if (!env.add_template(std::string(kTsplTemplateName), kTspl)) {
    return std::unexpected(std::string("Varsayılan TSPL şablonu yüklenemedi"));
  }
  if (!env.add_template(std::string(kZplTemplateName), kZpl)) {
    return std::unexpected(std::string("Varsayılan ZPL şablonu yüklenemedi"));
  }
  return env;
}

std::string sanitize_label_text(LabelFormat format, std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // A line break would end the TSPL command in the middle of its quoted text. The quote, caret
    // and tilde below would likewise end a field or start a command, each in its own language.
    if (c == '\n' || c == '\r') continue;
    if (format == LabelFormat::Tspl && c == '"') continue;
    if (format == LabelFormat::Zpl && (c == '^' || c == '~')) continue;
    out.push_back(c);
  }
  return out;
}

[[nodiscard]] std::expected<std::string, LabelError> render_label(const TemplateEnvironment& env, LabelFormat format,
                                                    const LabelData& label) {
  auto tmpl = env.get_template(format == LabelFormat::Tspl ? kTsplTemplateName : kZplTemplateName);
  if (!tmpl) return std::unexpected(LabelError{LabelError::Kind::TemplateCompile, std::move(tmpl.error())});

  // The trimmed copy is checked and printed, while the errors carry the barcode as the caller gave
  // it.
  std::string barcode = platform::trim(label.barcode);
  if (barcode.empty() || !std::all_of(barcode.begin(), barcode.end(), barcode_char)) {
    return std::unexpected(LabelError{LabelError::Kind::InvalidBarcode, label.barcode});
  }
  // Twelve digits are taken as an EAN-13 base without its check digit: "200000000001" becomes
  // "2000000000015". Other lengths are bound as given.
  if (barcode.size() == 12 && std::all_of(barcode.begin(), barcode.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    auto check = ean13_check_digit(barcode);
    if (!check) return std::unexpected(LabelError{LabelError::Kind::InvalidBarcode, label.barcode});
    barcode.push_back(static_cast<char>('0' + *check));
  }

  // A quantity of 0 prints one label, and 5000 is lowered to 1000.
  const std::uint32_t copies = label.quantity == 0 ? 1 : std::min(label.quantity, kMaxCopies);
  TemplateValues values{
      {"product_name", label_value(format, label.product_name)},
      {"model_code", label_value(format, label.model_code)},
      {"color", label_value(format, label.color)},
      {"size", label_value(format, label.size)},
      {"price_tl", label_value(format, label.price_tl)},
      {"barcode", std::move(barcode)},
      {"quantity", static_cast<std::int64_t>(copies)},
  };
  auto text = (*tmpl)->render(values);
  if (!text) return std::unexpected(LabelError{LabelError::Kind::TemplateRender, std::move(text.error())});
  return std::move(*text);
}

[[nodiscard]] std::expected<Bytes, LabelError> build_label_stream(const TemplateEnvironment& env, LabelFormat format,
                                                    std::span<const LabelData> labels) {
  // Every label is rendered before encoding starts. The first one that fails ends the call with
  // its error, so the caller gets the whole job or none of it; an empty list gives an empty
  // stream.
  std::vector<std::string> filled;
  filled.reserve(labels.size());
  for (const auto& label : labels) {
    auto text = TRY(render_label(env, format, label));
    filled.push_back(std::move(text));
  }
  Bytes out;
  for (const auto& text : filled) {
    if (format == LabelFormat::Tspl) {
      append_cp857(out, text);
    } else {
      out.insert(out.end(), text.begin(), text.end());
    }
    // Ends the label's last command line before the next label begins, whether or not the rendered
    // text kept its own final newline.
    out.push_back('\n');
  }
  return out;
}

}  // namespace pelvaro::hardware
