#pragma once
// A small text template engine: `{{ name }}` placeholders (spaces inside the
// braces optional) are replaced by the text of the value bound to the name,
// an integer as its decimal digits. Nothing is escaped and a value is never
// read as template text. One line feed at the very end of a template's
// source is not part of its output.
#include <cstdint>
#include <expected>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pelvaro::hardware {

using TemplateValue = std::variant<std::string, std::int64_t>;
using TemplateValues = std::map<std::string, TemplateValue, std::less<>>;

class TextTemplate {
 public:
  // Fails with the engine's text on an unclosed or malformed placeholder.
  [[nodiscard]] static std::expected<TextTemplate, std::string> compile(std::string_view name,
                                                                        std::string_view source);
  // Fails with the engine's text when a placeholder's name has no value.
  [[nodiscard]] std::expected<std::string, std::string> render(const TemplateValues& values) const;

 private:
  struct Piece {
    bool placeholder = false;
    std::string text;  // literal text, or the placeholder's name
  };
  std::string name_;
  std::vector<Piece> pieces_;
  std::size_t literal_size_ = 0;
};

class TemplateEnvironment {
 public:
  [[nodiscard]] std::expected<void, std::string> add_template(std::string name, std::string_view source);
  [[nodiscard]] std::expected<const TextTemplate*, std::string> get_template(std::string_view name) const;

 private:
  std::map<std::string, TextTemplate, std::less<>> templates_;
};

}  // namespace pelvaro::hardware
