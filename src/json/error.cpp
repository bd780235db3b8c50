/*
 * Builds the ReadError a JSON reader returns, pairing the English reason with a Turkish one and
 * the number of bytes consumed. For a mismatch, describe words the found value in English, while
 * found_in_turkish and expected_in_turkish word both sides in Turkish. The expected name ("i64",
 * "a string") is printed as it stands in English but looked up by its text for Turkish, so a name
 * changed at a caller falls to the general wording unless it is changed here too. No state is kept
 * between calls.
 */
#include "json/error.hpp"

#include <fmt/format.h>

#include <cstdint>

#include "json/writer.hpp"

namespace pelvaro::json {

std::string quote_for_message(std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (char ch : s) {
    // Where char is signed, bytes from 0x80 up would be negative and pass the c < 0x20 test; as
    // unsigned they reach the last branch, so UTF-8 text is copied unchanged.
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

namespace {

// What was found, in the words of the Turkish reasons.
std::string found_in_turkish(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Null: return "boş değer (null)";
    case Value::Kind::Bool: return "doğru/yanlış değeri";
    case Value::Kind::Int: return fmt::format("{}", v.as_int());
    case Value::Kind::UInt: return fmt::format("{}", v.as_uint());
    case Value::Kind::Float: return fmt::format("ondalıklı sayı ({})", format_float(v.as_float()));
    case Value::Kind::String: return "metin";
    case Value::Kind::Array: return "liste";
    case Value::Kind::Object: return "nesne";
  }
  return "boş değer (null)";
}

// Recognises the integer kinds by shape: "u8" and "i64" pass, "f64" fails on its first letter. The
// size is tested first, so an empty name is never indexed.
bool is_integer_kind(std::string_view expected) {
  return expected.size() >= 2 && expected.size() <= 3 && (expected[0] == 'i' || expected[0] == 'u') &&
         expected != "unit";
}

// What the reader wanted, by the English name the reasons give it.
std::string expected_in_turkish(std::string_view expected, const Value* found) {
  if (expected == "a string") return "metin";
  if (expected == "a boolean") return "doğru/yanlış değeri";
  if (expected == "a sequence") return "liste";
  if (expected == "unit") return "boş değer (null)";
  if (expected == "f64") return "sayı";
  // A fraction or 5.0 is already a number, so "sayı" would not explain the refusal; a found float
  // asks for "tam sayı" instead.
  if (is_integer_kind(expected)) return found && found->kind() == Value::Kind::Float ? "tam sayı" : "sayı";
  if (expected == "string or map") return "metin ya da nesne";
  if (expected == "variant identifier") return "seçenek adı (metin)";
  // Only the prefix is compared, so whatever follows it in the name does not reach the Turkish
  // text.
  if (expected.starts_with("struct") || expected.starts_with("map") || expected.starts_with("adjacently")) {
    return "nesne ya da liste";
  }
  return "geçerli bir değer";
}

// The range of an integer kind: "0 ile 255 arasında bir tam sayı".
std::string range_in_turkish(std::string_view kind) {
  // The name must have passed is_integer_kind: kind[0] is read unchecked, and a width other than
  // 8, 16 or 32 counts as 64.
  const bool is_unsigned = kind[0] == 'u';
  const int bits = kind.substr(1) == "8" ? 8 : kind.substr(1) == "16" ? 16 : kind.substr(1) == "32" ? 32 : 64;
  if (is_unsigned) {
    // 64 bits are handled apart because shifting a 64-bit one by 64 is undefined. For u8, (1 << 8)
    // - 1 gives 255.
    const std::uint64_t max = bits == 64 ? UINT64_MAX : (std::uint64_t{1} << bits) - 1;
    return fmt::format("0 ile {} arasında bir tam sayı", max);
  }
  // For i8 this is (1 << 7) - 1 = 127, and -max - 1 then gives -128; in that order the lowest
  // int64_t is reached without overflow.
  const std::int64_t max = bits == 64 ? INT64_MAX : (std::int64_t{1} << (bits - 1)) - 1;
  return fmt::format("{} ile {} arasında bir tam sayı", -max - 1, max);
}

// With a wrong type the integer itself does not matter, so 5 where text was wanted reads "metin
// bekleniyordu, sayı geldi"; a float keeps its digits.
std::string turkish_found_type(const Value& found) {
  return found.is_number() && found.kind() != Value::Kind::Float ? "sayı" : found_in_turkish(found);
}

}  // namespace

// The position comes from found.end(), so a caller passes only the value; the functions below that
// get no Value take consumed from the caller.
std::unexpected<ReadError> invalid_type(const Value& found, std::string_view expected) {
  return std::unexpected(ReadError{fmt::format("invalid type: {}, expected {}", describe(found), expected), found.end(),
                                   fmt::format("{} bekleniyordu, {} geldi", expected_in_turkish(expected, &found),
                                               turkish_found_type(found))});
}

// For a value of the right type that does not fit. Reading 300 as u8 gives "0 ile 255 arasında bir
// tam sayı bekleniyordu, 300 geldi", so here the number is shown, unlike in invalid_type.
std::unexpected<ReadError> invalid_value(const Value& found, std::string_view expected) {
  const std::string wanted = is_integer_kind(expected) ? range_in_turkish(expected) : expected_in_turkish(expected, &found);
  return std::unexpected(ReadError{fmt::format("invalid value: {}, expected {}", describe(found), expected),
                                   found.end(), fmt::format("{} bekleniyordu, {} geldi", wanted, found_in_turkish(found))});
}

// Both arguments reach only the English reason, and found is inserted without quoting. The Turkish
// sentence is fixed, so it suits no other mismatch.
std::unexpected<ReadError> invalid_value_text(std::string_view found, std::string_view expected,
                                              std::size_t consumed) {
  return std::unexpected(ReadError{fmt::format("invalid value: {}, expected {}", found, expected), consumed,
                                   "tek anahtarlı nesne bekleniyordu, başka bir nesne geldi"});
}

std::unexpected<ReadError> missing_field(std::string_view key, std::size_t consumed) {
  return std::unexpected(ReadError{fmt::format("missing field `{}`", key), consumed, fmt::format("`{}` eksik", key)});
}

std::unexpected<ReadError> invalid_length(std::size_t length, std::string_view expected, std::size_t consumed) {
  return std::unexpected(ReadError{fmt::format("invalid length {}, expected {}", length, expected), consumed,
                                   fmt::format("liste {} öğeli geldi, öğe sayısı uymuyor", length)});
}

// Expects at least one name; unknown_variant answers an empty list before calling this.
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
    return std::unexpected(ReadError{fmt::format("unknown variant `{}`, there are no variants", name), consumed,
                                     fmt::format("bilinmeyen seçenek `{}`", name)});
  }
  // The Turkish text cannot reuse variant_list, whose "or" and "one of" are English, so the names
  // are joined with commas alone.
  std::string known;
  for (std::size_t i = 0; i < variants.size(); ++i) known += fmt::format("{}`{}`", i > 0 ? ", " : "", variants[i]);
  return std::unexpected(ReadError{fmt::format("unknown variant `{}`, expected {}", name, variant_list(variants)),
                                   consumed, fmt::format("bilinmeyen seçenek `{}` (geçerli seçenekler: {})", name, known)});
}

std::unexpected<ReadError> duplicate_field(std::string_view key, std::size_t consumed) {
  return std::unexpected(
      ReadError{fmt::format("duplicate field `{}`", key), consumed, fmt::format("`{}` iki kez verilmiş", key)});
}

}  // namespace pelvaro::json
