#pragma once
// Our own JSON value tree. nlohmann-json only tokenizes (SAX); the tree is
// built here so that we keep what the readers need:
//   - the number kind as written: a negative integer (Int), a non-negative
//     integer (UInt), or anything else (Float: fraction, exponent, too big);
//   - object members in a chosen order, duplicates included (text order), or
//     sorted and unique (the document of a command call);
//   - where each value ends in its source text, for " at line {} column {}".
//
// Two parsers:
//   parse_call_document(text): the arguments of a command call. In every
//     object a repeated key keeps its last value only, and members are
//     sorted in ascending byte order of their keys.
//   parse_straight(text): JSON text read straight into a type (terminal
//     replies, the release manifest, stored JSON). Members stay in text order
//     with duplicates, so the record readers can refuse a repeated field.
// Both refuse a byte-order mark, any text after the value other than white
// space, a NUL byte anywhere, and nesting deeper than kMaxDepth levels.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace pelvaro::json {

inline constexpr std::size_t kMaxDepth = 128;

struct Member;

class Value {
 public:
  enum class Kind : std::uint8_t { Null, Bool, Int, UInt, Float, String, Array, Object };
  using Array = std::vector<Value>;
  using Object = std::vector<Member>;

  // Special members are defined below, once Member is complete.
  Value() noexcept;
  Value(const Value&);
  Value(Value&&) noexcept;
  Value& operator=(const Value&);
  Value& operator=(Value&&) noexcept;
  ~Value();

  static Value null() { return {}; }
  static Value boolean(bool b);
  // Non-negative values are kept as UInt, negative ones as Int.
  static Value integer(std::int64_t i);
  static Value unsigned_integer(std::uint64_t u);
  static Value floating(double d);
  static Value string(std::string s);
  static Value array();  // empty
  static Value array(Array a);
  static Value object();  // empty
  static Value object(Object o);

  Kind kind() const noexcept { return kind_; }
  bool is_null() const noexcept { return kind_ == Kind::Null; }
  bool is_bool() const noexcept { return kind_ == Kind::Bool; }
  bool is_integer() const noexcept { return kind_ == Kind::Int || kind_ == Kind::UInt; }
  bool is_number() const noexcept { return is_integer() || kind_ == Kind::Float; }
  bool is_string() const noexcept { return kind_ == Kind::String; }
  bool is_array() const noexcept { return kind_ == Kind::Array; }
  bool is_object() const noexcept { return kind_ == Kind::Object; }

  // Accessors; a value of another kind gives false, 0, or an empty text,
  // array or object.
  bool as_bool() const noexcept { return kind_ == Kind::Bool && bool_; }
  std::int64_t as_int() const noexcept { return kind_ == Kind::Int ? int_ : 0; }
  std::uint64_t as_uint() const noexcept { return kind_ == Kind::UInt ? uint_ : 0; }
  double as_float() const noexcept { return kind_ == Kind::Float ? float_ : 0.0; }
  const std::string& as_string() const noexcept { return string_; }
  const Array& as_array() const noexcept { return array_; }
  const Object& as_object() const noexcept { return object_; }
  // Mutable access for building; the value must already be of that kind.
  Array& as_array() noexcept { return array_; }
  Object& as_object() noexcept { return object_; }

  // Any number as a double (integers converted).
  double number_as_double() const noexcept;

  // The last member named `key`, or nullptr (also when not an object).
  const Value* find(std::string_view key) const noexcept;

  // Count of source bytes consumed up to and including this value's last
  // byte (0 for values built in code). line_column() turns it into a place.
  std::size_t end() const noexcept { return end_; }
  void set_end(std::size_t e) noexcept { end_ = e; }

  friend bool operator==(const Value& a, const Value& b);

 private:
  Kind kind_ = Kind::Null;
  union {
    bool bool_;
    std::int64_t int_;
    std::uint64_t uint_;
    double float_ = 0.0;
  };
  std::string string_;
  Array array_;
  Object object_;
  std::size_t end_ = 0;
};

struct Member {
  std::string key;
  std::size_t key_end = 0;  // bytes consumed up to the key's closing quote
  Value value;

  friend bool operator==(const Member& a, const Member& b) { return a.key == b.key && a.value == b.value; }
};

inline Value::Value() noexcept = default;
inline Value::Value(const Value&) = default;
inline Value::Value(Value&&) noexcept = default;
inline Value& Value::operator=(const Value&) = default;
inline Value& Value::operator=(Value&&) noexcept = default;
inline Value::~Value() = default;

// Where reading stopped after `consumed` bytes: the 1-based line and the
// number of bytes consumed on that line (0 at the start of a line).
struct LineColumn {
  std::size_t line = 1;
  std::size_t column = 0;
};
LineColumn line_column(std::string_view text, std::size_t consumed);

// " at line {} column {}" for `consumed` bytes of `text`.
std::string position_suffix(std::string_view text, std::size_t consumed);

// A malformed text: the reason (without position) and the bytes consumed.
struct ParseError {
  std::string reason;
  std::size_t consumed = 0;
};

enum class MemberOrder : std::uint8_t { Text, SortedLastWins };

[[nodiscard]] std::expected<Value, ParseError> parse(std::string_view text, MemberOrder order);

// A malformed text told to a user: what is wrong and where, "metin yarıda
// bitiyor (1. satır, 5. sütun)".
std::string parse_error_in_turkish(std::string_view text, const ParseError& e);

// Both give the reason followed by " at line {} column {}".
[[nodiscard]] std::expected<Value, std::string> parse_call_document(std::string_view text);
[[nodiscard]] std::expected<Value, std::string> parse_straight(std::string_view text);

}  // namespace pelvaro::json
