/*
 * Builds and compares JSON value trees, and turns source text into them. Parsing rejects a byte
 * order mark and NUL bytes first, then lets nlohmann's SAX parser drive a TreeBuilder while a
 * shared Tracker supplies the byte count for errors. Failures travel as a reason plus bytes
 * consumed; the two document parsers append a line and column to that reason, and a separate
 * function words it in Turkish.
 */
#include "json/value.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>

#include "json/tree_builder.hpp"

namespace pelvaro::json {

Value Value::boolean(bool b) {
  Value v;
  v.kind_ = Kind::Bool;
  v.bool_ = b;
  return v;
}

// Non-negative input is handed on so that a number has one representation: integer(5) and
// unsigned_integer(5) are both UInt and compare equal, which they would not if the kinds differed.
Value Value::integer(std::int64_t i) {
  if (i >= 0) return unsigned_integer(static_cast<std::uint64_t>(i));
  Value v;
  v.kind_ = Kind::Int;
  v.int_ = i;
  return v;
}

Value Value::unsigned_integer(std::uint64_t u) {
  Value v;
  v.kind_ = Kind::UInt;
  v.uint_ = u;
  return v;
}

Value Value::floating(double d) {
  Value v;
  v.kind_ = Kind::Float;
  v.float_ = d;
  return v;
}

Value Value::string(std::string s) {
  Value v;
  v.kind_ = Kind::String;
  v.string_ = std::move(s);
  return v;
}

Value Value::array() { return array(Array{}); }

Value Value::object() { return object(Object{}); }

Value Value::array(Array a) {
  Value v;
  v.kind_ = Kind::Array;
  v.array_ = std::move(a);
  return v;
}

Value Value::object(Object o) {
  Value v;
  v.kind_ = Kind::Object;
  v.object_ = std::move(o);
  return v;
}

// Integers beyond 2^53 may round: 9007199254740993 becomes 9007199254740992.
double Value::number_as_double() const noexcept {
  switch (kind_) {
    case Kind::Int: return static_cast<double>(int_);
    case Kind::UInt: return static_cast<double>(uint_);
    case Kind::Float: return float_;
    default: return 0.0;
  }
}

// Walks backwards so that a repeated key yields its last value: for {"a":1,"a":2} in text order,
// "a" gives 2. The pointer refers into this value's member vector, so it dangles once that vector
// changes or goes away.
const Value* Value::find(std::string_view key) const noexcept {
  if (!is_object()) return nullptr;
  const auto& members = as_object();
  for (auto it = members.rbegin(); it != members.rend(); ++it) {
    if (it->key == key) return &it->value;
  }
  return nullptr;
}

// Kinds must match exactly, so UInt 1 and Float 1.0 differ. Objects compare member by member in
// stored order, so {"a":1,"b":2} and {"b":2,"a":1} differ when both were kept in text order.
// Source end positions are left out of the comparison.
bool operator==(const Value& a, const Value& b) {
  if (a.kind_ != b.kind_) return false;
  switch (a.kind_) {
    case Value::Kind::Null: return true;
    case Value::Kind::Bool: return a.bool_ == b.bool_;
    case Value::Kind::Int: return a.int_ == b.int_;
    case Value::Kind::UInt: return a.uint_ == b.uint_;
    case Value::Kind::Float: return a.float_ == b.float_;
    case Value::Kind::String: return a.string_ == b.string_;
    case Value::Kind::Array: return a.array_ == b.array_;
    case Value::Kind::Object: return a.object_ == b.object_;
  }
  return false;
}

LineColumn line_column(std::string_view text, std::size_t consumed) {
  consumed = std::min(consumed, text.size());
  LineColumn lc;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < consumed; ++i) {
    if (text[i] == '\n') {
      ++lc.line;
      line_start = i + 1;
    }
  }
  lc.column = consumed - line_start;
  return lc;
}

std::string position_suffix(std::string_view text, std::size_t consumed) {
  const auto lc = line_column(text, consumed);
  return fmt::format(" at line {} column {}", lc.line, lc.column);
}

namespace {

using detail::CountingIterator;
using detail::Tracker;
using detail::TreeBuilder;

std::string with_position(std::string_view text, const ParseError& e) {
  return e.reason + position_suffix(text, e.consumed);
}

}  // namespace

[[nodiscard]] std::expected<Value, ParseError> parse(std::string_view text, MemberOrder order) {
  if (text.starts_with("\xEF\xBB\xBF")) {
    return std::unexpected(ParseError{"unexpected byte order mark", 1});
  }
  // The tokenizer takes a NUL byte for the end of the input, which would
  // let anything after it pass unseen. NUL is never valid in JSON text.
  if (const void* nul = std::memchr(text.data(), '\0', text.size())) {
    // The count includes the NUL itself: one at offset 0 is reported as 1 byte consumed.
    const auto at = static_cast<std::size_t>(static_cast<const char*>(nul) - text.data());
    return std::unexpected(ParseError{"unexpected NUL byte", at + 1});
  }
  // Shared by the builder and both iterators, so that a failure without a builder error still has
  // a position.
  Tracker tracker;
  TreeBuilder builder(text, tracker, order);
  CountingIterator first(text.data(), text.data(), &tracker);
  CountingIterator last(text.data() + text.size(), text.data(), &tracker);
  bool ok = false;
  try {
    // Strict mode makes trailing text an error, and comments are refused as well.
    ok = nlohmann::json::sax_parse(first, last, &builder, nlohmann::json::input_format_t::json,
                                   /*strict=*/true, /*ignore_comments=*/false);
  } catch (const std::exception& ex) {
    return std::unexpected(ParseError{ex.what(), tracker.consumed});
  }
  if (!ok || builder.error()) {
    // The builder's own error is preferred because it carries a specific reason; the generic text
    // is only the fallback.
    if (builder.error()) return std::unexpected(std::move(*builder.error()));
    return std::unexpected(ParseError{"invalid JSON", tracker.consumed});
  }
  return builder.take_root();
}

std::string parse_error_in_turkish(std::string_view text, const ParseError& e) {
  const auto has = [&e](std::string_view part) { return e.reason.find(part) != std::string::npos; };
  std::string_view what = "JSON söz dizimi hatası";
  // The first match wins, so order matters. "unexpected end of input" contains "expected end of
  // input" and must be tested before it. The tokenizer's ill-formed UTF-8 message also says
  // "invalid string", so the UTF-8 test must come before that one.
  if (has("byte order mark")) what = "metin bayt sırası işaretiyle (BOM) başlıyor";
  else if (has("NUL byte")) what = "metinde NUL baytı var";
  else if (has("recursion limit")) what = "iç içe değerler çok derin";
  else if (has("UTF-8")) what = "metinde bozuk UTF-8 baytı var";
  else if (has("unexpected end of input")) what = "metin yarıda bitiyor";
  else if (has("expected end of input")) what = "JSON değerinden sonra fazladan metin var";
  else if (has("invalid string")) what = "bir metin değeri geçersiz (kaçış dizisi ya da denetim karakteri)";
  else if (has("invalid literal")) what = "tanınmayan bir değer var; metinler çift tırnak içinde yazılır";
  const LineColumn at = line_column(text, e.consumed);
  return fmt::format("{} ({}. satır, {}. sütun)", what, at.line, at.column);
}

[[nodiscard]] std::expected<Value, std::string> parse_call_document(std::string_view text) {
  auto v = parse(text, MemberOrder::SortedLastWins);
  if (!v) return std::unexpected(with_position(text, v.error()));
  // Moves the tree out of one expected type into another; returning *v plainly would copy it
  // whole.
  return std::move(*v);
}

[[nodiscard]] std::expected<Value, std::string> parse_straight(std::string_view text) {
  auto v = parse(text, MemberOrder::Text);
  if (!v) return std::unexpected(with_position(text, v.error()));
  return std::move(*v);
}

}  // namespace pelvaro::json
