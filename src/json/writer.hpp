#pragma once
// Compact JSON writing: no spaces or line breaks, "," between members and
// ":" between key and value.
//
// Numbers: integers in decimal; a double as the shortest digits that read
// back to the same value, whole numbers keeping ".0" (1500.0), magnitudes of
// 1e16 and above or below 1e-5 with an exponent written like 1e16, 1.5e-7
// (no "+", no leading zeros); a value that is not finite as null.
//
// Strings: '"' and '\' escaped with a backslash; U+0008, U+0009, U+000A,
// U+000C, U+000D as \b \t \n \f \r; the other characters below U+0020 as
// \u00XX (lower-case hex); everything else, '/' and non-ASCII included,
// unchanged. Bytes that are not valid UTF-8 (possible only for text that did
// not come through our parser) are written as U+FFFD, so the output always
// stays valid JSON.
//
// Writer is the streaming writer behind to_json(); use it directly for lists
// or documents put together in code. ObjectBuilder is for ad hoc objects: its
// keys come out in ascending byte order, whatever order they were set in.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace pelvaro::json {

template <class T>
struct Codec;

// Appends a finite double in the form above (callers handle non-finite).
void append_float(std::string& out, double d);
// The same as a string; "inf", "-inf" and "NaN" for values that are not finite.
std::string format_float(double d);
// Appends `s` as a quoted JSON string.
void append_string(std::string& out, std::string_view s);

class Writer {
 public:
  Writer() { out_.reserve(512); }

  void null();
  void boolean(bool b);
  void integer(std::int64_t i);
  void unsigned_integer(std::uint64_t u);
  void number(double d);  // null when not finite
  void string(std::string_view s);
  // Pre-serialized JSON, copied as it stands; the caller vouches for it.
  void raw(std::string_view json_text);

  void begin_object();
  void key(std::string_view k);
  void end_object();
  void begin_array();
  void end_array();

  // Any type with a Codec (records, enums, lists, optionals, plain kinds).
  template <class T>
  void value(const T& v) {
    Codec<T>::write(*this, v);
  }
  template <class T>
  void member(std::string_view k, const T& v) {
    key(k);
    value(v);
  }

  // Room for `bytes` of output, for a long list whose size is known roughly.
  void reserve(std::size_t bytes) { out_.reserve(bytes); }
  std::size_t size() const { return out_.size(); }

  const std::string& str() const& { return out_; }
  std::string take() && { return std::move(out_); }

 private:
  void before_value();

  std::string out_;
  std::vector<bool> has_items_;  // one flag per open container
  bool after_key_ = false;
};

// An object built in code rather than from a record type; keys are written
// in ascending byte order. Setting a key again replaces its value.
class ObjectBuilder {
 public:
  template <class T>
  ObjectBuilder& set(std::string_view key, const T& v) {
    Writer w;
    w.value(v);
    entries_[std::string(key)] = std::move(w).take();
    return *this;
  }
  // `json_text` must be valid JSON; it is embedded as it stands.
  ObjectBuilder& set_raw(std::string_view key, std::string json_text);

  void write(Writer& w) const;
  std::string to_json() const;

 private:
  std::map<std::string, std::string, std::less<>> entries_;
};

}  // namespace pelvaro::json
