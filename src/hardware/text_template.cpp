/*
 * Turns template source into a list of pieces once, then builds output from that list on each
 * render without parsing again. Compiling cuts the source into literal text and placeholder names;
 * rendering walks the pieces in order, copying literals and looking names up in the caller's
 * values. The environment keeps compiled templates by name and hands out pointers into its own
 * map. Failures come back as Turkish message text in the unexpected value.
 */
#include "hardware/text_template.hpp"
#include "db/try.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace pelvaro::hardware {
namespace {

bool name_start(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool name_char(char c) { return name_start(c) || (c >= '0' && c <= '9'); }
bool blank(char c) { return c == ' ' || c == '\t'; }

std::size_t line_at(std::string_view source, std::size_t pos) {
  // Lines count from 1: the line feeds before pos are counted, so pos must not exceed the source's
  // size.
  return 1 + static_cast<std::size_t>(std::count(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(pos), '\n'));
}

}  // namespace

std::expected<TextTemplate, std::string> TextTemplate::compile(std::string_view name, std::string_view source) {
  // At most one line end is dropped, and CRLF is tested first so that no stray carriage return
  // stays behind.
  if (source.ends_with("\r\n")) {
    source.remove_suffix(2);
  } else if (source.ends_with('\n')) {
    source.remove_suffix(1);
  }
  // For example, "Hi {{ name }}!" becomes literal "Hi ", placeholder "name" and literal "!", with
  // a literal size of 4.
  TextTemplate t;
  t.name_ = std::string(name);
  std::size_t pos = 0;
  while (pos < source.size()) {
    const std::size_t open = source.find("{{", pos);
    if (open == std::string_view::npos) {
      t.pieces_.push_back({false, std::string(source.substr(pos))});
      break;
    }
    if (open > pos) t.pieces_.push_back({false, std::string(source.substr(pos, open - pos))});
    // The first "}}" after the opening ends the placeholder, so a third closing brace becomes
    // literal text.
    const std::size_t close = source.find("}}", open + 2);
    if (close == std::string_view::npos) {
      return std::unexpected(
          fmt::format("kapanmamış yer tutucu ({} şablonu, satır {})", name, line_at(source, open)));
    }
    std::string_view inner = source.substr(open + 2, close - open - 2);
    while (!inner.empty() && blank(inner.front())) inner.remove_prefix(1);
    while (!inner.empty() && blank(inner.back())) inner.remove_suffix(1);
    // Blanks are trimmed at the ends only: "{{ a b }}" is refused, as are "{{}}" and "{{ 1a }}".
    if (inner.empty() || !name_start(inner.front()) || !std::all_of(inner.begin(), inner.end(), name_char)) {
      // In the format string a doubled brace prints one, so the message shows the placeholder with
      // its braces and its original blanks.
      return std::unexpected(fmt::format("geçersiz yer tutucu '{{{{{}}}}}' ({} şablonu, satır {})",
                                         source.substr(open + 2, close - open - 2), name, line_at(source, open)));
    }
    t.pieces_.push_back({true, std::string(inner)});
    pos = close + 2;
  }
  for (const auto& p : t.pieces_) {
    if (!p.placeholder) t.literal_size_ += p.text.size();
  }
  return t;
}

std::expected<std::string, std::string> TextTemplate::render(const TemplateValues& values) const {
  std::string out;
  // The 64 extra bytes are only initial room for values; longer output still grows the string.
  out.reserve(literal_size_ + 64);
  for (const auto& p : pieces_) {
    if (!p.placeholder) {
      out += p.text;
      continue;
    }
    auto it = values.find(p.text);
    if (it == values.end()) {
      return std::unexpected(fmt::format("'{}' değeri tanımlı değil ({} şablonu)", p.text, name_));
    }
    if (const auto* s = std::get_if<std::string>(&it->second)) {
      out += *s;
    } else {
      out += std::to_string(std::get<std::int64_t>(it->second));
    }
  }
  return out;
}

std::expected<void, std::string> TemplateEnvironment::add_template(std::string name, std::string_view source) {
  // Compiled before the map is touched, while name is still intact; the move comes after.
  auto t = TRY(TextTemplate::compile(name, source));
  templates_.insert_or_assign(std::move(name), std::move(t));
  return {};
}

// The pointer refers to the map's own element. Adding other names leaves it valid, but adding the
// same name again assigns over the template it points to.
std::expected<const TextTemplate*, std::string> TemplateEnvironment::get_template(std::string_view name) const {
  auto it = templates_.find(name);
  if (it == templates_.end()) return std::unexpected(fmt::format("'{}' adlı şablon bulunamadı", name));
  return &it->second;
}

}  // namespace pelvaro::hardware
