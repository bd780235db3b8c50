#include "json/error.hpp"

#include <fmt/format.h>

#include "json/writer.hpp"

namespace pelvaro::json {

std::string quote_for_message(std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += "\\u{";
          if (c >= 0x10) out += kHex[c >> 4];
          out += kHex[c & 0xF];
          out += '}';
        } else {
          out += ch;
        }
    }
  }
  out += '"';
  return out;
}

std::string describe(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Null: return "null";
    case Value::Kind::Bool: return v.as_bool() ? "boolean `true`" : "boolean `false`";
    case Value::Kind::Int: return fmt::format("integer `{}`", v.as_int());
    case Value::Kind::UInt: return fmt::format("integer `{}`", v.as_uint());
    case Value::Kind::Float: return fmt::format("floating point `{}`", format_float(v.as_float()));
    case Value::Kind::String: return "string " + quote_for_message(v.as_string());
    case Value::Kind::Array: return "sequence";
    case Value::Kind::Object: return "map";
  }
  return "null";
}

std::unexpected<ReadError> invalid_type(const Value& found, std::string_view expected) {
  return std::unexpected(ReadError{fmt::format("invalid type: {}, expected {}", describe(found), expected), found.end()});
}

std::unexpected<ReadError> invalid_value(const Value& found, std::string_view expected) {
  return std::unexpected(
      ReadError{fmt::format("invalid value: {}, expected {}", describe(found), expected), found.end()});
}

std::unexpected<ReadError> invalid_value_text(std::string_view found, std::string_view expected,
                                              std::size_t consumed) {
  return std::unexpected(ReadError{fmt::format("invalid value: {}, expected {}", found, expected), consumed});
}

std::unexpected<ReadError> missing_field(std::string_view key, std::size_t consumed) {
  return std::unexpected(ReadError{fmt::format("missing field `{}`", key), consumed});
}

std::unexpected<ReadError> invalid_length(std::size_t length, std::string_view expected, std::size_t consumed) {
  return std::unexpected(ReadError{fmt::format("invalid length {}, expected {}", length, expected), consumed});
}

std::string variant_list(std::span<const std::string_view> variants) {
  if (variants.size() == 1) return fmt::format("`{}`", variants[0]);
  if (variants.size() == 2) return fmt::format("`{}` or `{}`", variants[0], variants[1]);
  std::string out = "one of ";
  for (std::size_t i = 0; i < variants.size(); ++i) {
    if (i > 0) out += ", ";
    out += fmt::format("`{}`", variants[i]);
  }
  return out;
}

std::unexpected<ReadError> unknown_variant(std::string_view name, std::span<const std::string_view> variants,
                                           std::size_t consumed) {
  if (variants.empty()) {
    return std::unexpected(ReadError{fmt::format("unknown variant `{}`, there are no variants", name), consumed});
  }
  return std::unexpected(
      ReadError{fmt::format("unknown variant `{}`, expected {}", name, variant_list(variants)), consumed});
}

std::unexpected<ReadError> duplicate_field(std::string_view key, std::size_t consumed) {
  return std::unexpected(ReadError{fmt::format("duplicate field `{}`", key), consumed});
}

}  // namespace pelvaro::json
