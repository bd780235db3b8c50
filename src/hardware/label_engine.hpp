#pragma once
// Product labels in TSPL (TSC printers) and ZPL (Zebra printers): one
// built-in template per language, filled per label. The copy count travels
// inside the printer language, not by repeating the label.
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "hardware/cp857.hpp"
#include "hardware/text_template.hpp"
#include "json/types/device_types.hpp"

namespace pelvaro::hardware {

struct LabelError {
  enum class Kind : std::uint8_t { TemplateCompile, TemplateRender, InvalidBarcode };
  Kind kind = Kind::TemplateCompile;
  std::string detail;  // the engine's text, or the barcode as received
};

std::string error_text(const LabelError& e);

// Template names in the environment.
inline constexpr std::string_view kTsplTemplateName = "tsc";
inline constexpr std::string_view kZplTemplateName = "zebra";

// The two built-in templates, their source texts as the printers get them.
std::string_view tspl_template_source();
std::string_view zpl_template_source();

// Fails with "Varsayılan TSPL şablonu yüklenemedi" (or the ZPL one) when a
// built-in template does not compile.
[[nodiscard]] std::expected<TemplateEnvironment, std::string> create_label_environment();

// Drops the characters the language reserves: LF, CR and '"' for TSPL; LF,
// CR, '^' and '~' for ZPL. Nothing else changes; no trimming.
[[nodiscard]] std::string sanitize_label_text(LabelFormat format, std::string_view text);

// The filled template for one label.
[[nodiscard]] std::expected<std::string, LabelError> render_label(const TemplateEnvironment& env, LabelFormat format,
                                                                  const LabelData& label);

// Every label rendered (all before any byte is produced), each converted for
// its language (code page 857 for TSPL, UTF-8 for ZPL) and followed by LF.
[[nodiscard]] std::expected<Bytes, LabelError> build_label_stream(const TemplateEnvironment& env, LabelFormat format,
                                                                  std::span<const LabelData> labels);

}  // namespace pelvaro::hardware
