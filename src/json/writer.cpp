/*
 * Serialises values to compact JSON by appending to one output string. Writer calls pass through
 * before_value(), which places commas from two pieces of state: a flag per open container and a
 * mark that a key was just written. Callers must therefore pair each begin with its end and follow
 * each key with one value. ObjectBuilder stores members as finished JSON text in a sorted map and
 * replays them through a Writer.
 */
#include "json/writer.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <system_error>

namespace pelvaro::json {

// Needs a finite value, because the code below relies on finding an 'e' in the to_chars output.
void append_float(std::string& out, double d) {
  // Negative zero also compares equal to 0.0, so the sign has to come from signbit.
  if (d == 0.0) {
    out += std::signbit(d) ? "-0.0" : "0.0";
    return;
  }
  // Shortest round-trip digits in scientific form, e.g. "-1.2345e+05".
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<std::size_t>(r.ptr - buf));
  if (!sci.empty() && sci.front() == '-') {
    out += '-';
    sci.remove_prefix(1);
  }
  const auto e_pos = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e_pos)) {
    if (c != '.') digits += c;
  }
  int exp10 = 0;
  // from_chars accepts a leading '-' but not '+', so a plus sign is skipped first.
  std::from_chars(sci.data() + e_pos + 1 + (sci[e_pos + 1] == '+' ? 1 : 0), sci.data() + sci.size(), exp10);

  // The value is 0.DIGITS times 10^kk.
  const int n = static_cast<int>(digits.size());
  // kk is where the decimal point falls relative to the digits: 1.2345e+05 has exponent 5, so kk
  // is 6 with n = 5.
  const int kk = exp10 + 1;
  // Whole numbers: "12345" with kk 6 gains one zero and becomes 123450.0. The limit of 16 keeps
  // 1e15 plain and sends 1e16 (kk 17) to the exponent form.
  if (kk >= n && kk <= 16) {
    out += digits;
    out.append(static_cast<std::size_t>(kk - n), '0');
    out += ".0";
  } else if (kk > 0 && kk <= 16) {
    // The point falls inside the digits: 123.45 has kk 3, giving "123", ".", "45".
    out.append(digits, 0, static_cast<std::size_t>(kk));
    out += '.';
    out.append(digits, static_cast<std::size_t>(kk));
  } else if (kk > -5 && kk <= 0) {
    // Small fractions: 0.00012 has digits "12" and kk -3, so three zeros follow the point. 1e-5
    // (kk -4) is the smallest power of ten written this way.
    out += "0.";
    out.append(static_cast<std::size_t>(-kk), '0');
    out += digits;
  } else {
    // One digit goes before the point, so the exponent is kk - 1: digits "15" with kk -6 become
    // 1.5e-7.
    out += digits[0];
    if (n > 1) {
      out += '.';
      out.append(digits, 1);
    }
    out += 'e';
    char ebuf[8];
    const auto er = std::to_chars(ebuf, ebuf + sizeof ebuf, kk - 1);
    out.append(ebuf, er.ptr);
  }
}

std::string format_float(double d) {
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d > 0 ? "inf" : "-inf";
  std::string s;
  append_float(s, d);
  return s;
}

namespace {

// Whether any of the eight bytes of `w` must not go out as it stands: below
// 0x20, 0x80 and above, the quote or the backslash.
constexpr bool word_needs_care(std::uint64_t w) {
  constexpr std::uint64_t ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
  auto has_zero = [](std::uint64_t x) { return ((x - ones) & ~x & highs) != 0; };
  // Subtracting 0x20 from each byte sets the top bit where the byte was smaller, and the XOR turns
  // a matching quote or backslash into a zero byte. Borrows can spill into neighbouring bytes, so
  // the result says that some byte matched, not which one.
  return ((w - 0x20 * ones) & ~w & highs) != 0 || (w & highs) != 0 || has_zero(w ^ ('"' * ones)) ||
         has_zero(w ^ ('\\' * ones));
}

// Length of the valid UTF-8 sequence starting at s[i], or 0 when invalid.
std::size_t utf8_sequence_length(std::string_view s, std::size_t i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  auto cont = [&](std::size_t k, unsigned char lo = 0x80, unsigned char hi = 0xBF) {
    if (i + k >= s.size()) return false;
    const auto b = static_cast<unsigned char>(s[i + k]);
    return b >= lo && b <= hi;
  };
  // The narrowed second-byte ranges refuse overlong forms (after E0 and F0), surrogates (after ED)
  // and code points above U+10FFFF (after F4). A sequence cut off by the end of the text gives 0,
  // since cont checks the bounds.
  if (b0 >= 0xC2 && b0 <= 0xDF) return cont(1) ? 2 : 0;
  if (b0 == 0xE0) return cont(1, 0xA0) && cont(2) ? 3 : 0;
  if ((b0 >= 0xE1 && b0 <= 0xEC) || b0 == 0xEE || b0 == 0xEF) return cont(1) && cont(2) ? 3 : 0;
  if (b0 == 0xED) return cont(1, 0x80, 0x9F) && cont(2) ? 3 : 0;
  if (b0 == 0xF0) return cont(1, 0x90) && cont(2) && cont(3) ? 4 : 0;
  if (b0 >= 0xF1 && b0 <= 0xF3) return cont(1) && cont(2) && cont(3) ? 4 : 0;
  if (b0 == 0xF4) return cont(1, 0x80, 0x8F) && cont(2) && cont(3) ? 4 : 0;
  return 0;
}

}  // namespace

void append_string(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  std::size_t i = 0;
  while (i < s.size()) {
    // Printable ASCII other than the quote and the backslash goes out as a
    // run, in one append.
    std::size_t run = i;
    for (std::uint64_t w; run + 8 <= s.size(); run += 8) {
      std::memcpy(&w, s.data() + run, 8);
      if (word_needs_care(w)) break;
    }
    // Finds the exact stopping byte in a word that was turned down, and covers the last bytes that
    // do not fill a word.
    while (run < s.size()) {
      const auto r = static_cast<unsigned char>(s[run]);
      if (r < 0x20 || r >= 0x80 || r == '"' || r == '\\') break;
      ++run;
    }
    if (run > i) {
      out.append(s.data() + i, run - i);
      i = run;
      continue;
    }
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) {
      const std::size_t len = utf8_sequence_length(s, i);
      if (len == 0) {
        // Only one byte is skipped per replacement, so valid text right after a broken sequence
        // survives: E2 followed by 'A' gives U+FFFD and then 'A'.
        out += "\xEF\xBF\xBD";
        ++i;
      } else {
        out.append(s, i, len);
        i += len;
      }
      continue;
    }
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 0xF];
        } else {
          out += static_cast<char>(c);
        }
    }
    ++i;
  }
  out += '"';
}

// In {"a":1,"b":2} the first key finds the flag false and sets it, the value 1 only clears
// after_key_, and the second key finds the flag true and writes the comma.
void Writer::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (!has_items_.empty()) {
    if (has_items_.back()) out_ += ',';
    has_items_.back() = true;
  }
}

void Writer::null() {
  before_value();
  out_ += "null";
}

void Writer::boolean(bool b) {
  before_value();
  out_ += b ? "true" : "false";
}

void Writer::integer(std::int64_t i) {
  before_value();
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, i);
  out_.append(buf, r.ptr);
}

void Writer::unsigned_integer(std::uint64_t u) {
  before_value();
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, u);
  out_.append(buf, r.ptr);
}

void Writer::number(double d) {
  before_value();
  if (!std::isfinite(d)) {
    out_ += "null";
    return;
  }
  append_float(out_, d);
}

void Writer::string(std::string_view s) {
  before_value();
  append_string(out_, s);
}

void Writer::raw(std::string_view json_text) {
  before_value();
  out_ += json_text;
}

void Writer::begin_object() {
  // Must run before the push, so that the comma is decided by the enclosing container and not the
  // new one.
  before_value();
  out_ += '{';
  has_items_.push_back(false);
}

void Writer::key(std::string_view k) {
  before_value();
  append_string(out_, k);
  out_ += ':';
  after_key_ = true;
}

void Writer::end_object() {
  // Needs an open container; popping an empty vector is undefined behaviour.
  has_items_.pop_back();
  out_ += '}';
}

void Writer::begin_array() {
  before_value();
  out_ += '[';
  has_items_.push_back(false);
}

void Writer::end_array() {
  has_items_.pop_back();
  out_ += ']';
}

ObjectBuilder& ObjectBuilder::set_raw(std::string_view key, std::string json_text) {
  entries_[std::string(key)] = std::move(json_text);
  return *this;
}

void ObjectBuilder::write(Writer& w) const {
  w.begin_object();
  for (const auto& [k, v] : entries_) {
    w.key(k);
    w.raw(v);
  }
  w.end_object();
}

std::string ObjectBuilder::to_json() const {
  Writer w;
  write(w);
  return std::move(w).take();
}

}  // namespace pelvaro::json
