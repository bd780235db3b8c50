#include "platform/text.hpp"

#include <unicode/uchar.h>
#include <unicode/ucasemap.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <cstring>
#include <memory>

namespace pelvaro::platform {
namespace {

// The decoder moves i past one character, which makes i its width: 1 for a space, 2 for U+00A0. An
// ill-formed sequence gives a negative c, counts as not white and so stops the trimming.
bool white_at_front(std::string_view s, std::size_t& width) {
  int32_t i = 0;
  UChar32 c;
  U8_NEXT(s.data(), i, static_cast<int32_t>(s.size()), c);
  width = static_cast<std::size_t>(i);
  return c >= 0 && u_isUWhiteSpace(c);
}

bool white_at_back(std::string_view s, std::size_t& width) {
  int32_t i = static_cast<int32_t>(s.size());
  UChar32 c;
  U8_PREV(s.data(), 0, i, c);
  // Here i has moved back to the character's start: for "a" followed by U+00A0, i goes from 3 to 1
  // and the width is 2.
  width = s.size() - static_cast<std::size_t>(i);
  return c >= 0 && u_isUWhiteSpace(c);
}

using CaseMap = std::unique_ptr<UCaseMap, decltype(&ucasemap_close)>;

const UCaseMap* root_case_map() {
  thread_local CaseMap map = [] {
    UErrorCode status = U_ZERO_ERROR;
    return CaseMap(ucasemap_open("", 0, &status), &ucasemap_close);
  }();
  return map.get();
}

template <class Fn>
std::string map_case(std::string_view s, Fn fn) {
  if (s.empty()) return {};
  // Case mapping can lengthen text: U+0390 takes 2 bytes and its upper case 6. Three of them need
  // 18 bytes but get 14, so the first call reports overflow and returns 18, and the second runs
  // with exactly that size.
  std::string out(s.size() + 8, '\0');
  UErrorCode status = U_ZERO_ERROR;
  int32_t n = fn(root_case_map(), out.data(), static_cast<int32_t>(out.size()), s.data(),
                 static_cast<int32_t>(s.size()), &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    out.assign(static_cast<std::size_t>(n), '\0');
    status = U_ZERO_ERROR;
    n = fn(root_case_map(), out.data(), static_cast<int32_t>(out.size()), s.data(), static_cast<int32_t>(s.size()),
           &status);
  }
  // Any other ICU failure hands back the input unchanged.
  if (U_FAILURE(status)) return std::string(s);
  out.resize(static_cast<std::size_t>(n));
  return out;
}

}  // namespace

// The result points into the caller's text and must not outlive it.
std::string_view trim_view(std::string_view s) {
  std::size_t w = 0;
  while (!s.empty() && white_at_front(s, w)) s.remove_prefix(w);
  while (!s.empty() && white_at_back(s, w)) s.remove_suffix(w);
  return s;
}

std::string trim(std::string_view s) { return std::string(trim_view(s)); }

std::string to_upper(std::string_view s) { return map_case(s, ucasemap_utf8ToUpper); }
std::string to_lower(std::string_view s) { return map_case(s, ucasemap_utf8ToLower); }

std::string turkish_lower(std::string_view s) {
  // Most texts are plain ASCII without a capital I: lowered byte by byte.
  bool simple = true;
  for (char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80 || c == 'I') {
      simple = false;
      break;
    }
  }
  if (simple) {
    // Without a capital I, Turkish and root rules agree on ASCII, so ICU is not needed.
    std::string out(s);
    for (char& c : out) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
  }
  std::string marked;
  marked.reserve(s.size() + 8);
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == 'I') {
      marked += "\xC4\xB1";  // ı
    } else if (s[i] == '\xC4' && i + 1 < s.size() && s[i + 1] == '\xB0') {
      marked += 'i';  // İ
      ++i;
    } else {
      marked += s[i];
    }
  }
  return to_lower(marked);
}

std::string turkish_search_key(std::string_view s) {
  bool ascii = true;
  for (char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      ascii = false;
      break;
    }
  }
  if (ascii) return ascii_lower(s);  // I and i alike
  const std::string lowered = turkish_lower(s);
  std::string out;
  out.reserve(lowered.size());
  for (std::size_t i = 0; i < lowered.size(); ++i) {
    // turkish_lower has already made İ an i, so only ı is left to fold: "kılıf" becomes "kilif",
    // the key that "KILIF" gets from the ASCII path.
    if (lowered[i] == '\xC4' && i + 1 < lowered.size() && lowered[i + 1] == '\xB1') {
      out += 'i';  // ı
      ++i;
    } else {
      out += lowered[i];
    }
  }
  return out;
}

std::optional<std::string> trimmed_or_none(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::string t = trim(*text);
  if (t.empty()) return std::nullopt;
  return t;
}

namespace {
char ascii_lower_char(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = ascii_lower_char(c);
  return out;
}

bool ascii_iequals(std::string_view a, std::string_view b) {
  // Lowering ASCII never changes the length, so texts of different sizes cannot match.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ascii_lower_char(a[i]) != ascii_lower_char(b[i])) return false;
  return true;
}

std::string normalize_kind(std::string_view s) { return to_upper(trim_view(s)); }

bool is_blank(std::string_view s) { return trim_view(s).empty(); }

bool has_control_chars(std::string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x20 || b == 0x7F) return true;
    // C1 codes are C2 80 to C2 9F in UTF-8; C2 A0, the no-break space, passes.
    if (b == 0xC2 && i + 1 < s.size()) {
      const auto next = static_cast<unsigned char>(s[i + 1]);
      if (next >= 0x80 && next <= 0x9F) return true;
    }
    // U+2028 and U+2029, the line and paragraph separators.
    if (b == 0xE2 && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x80) {
      const auto last = static_cast<unsigned char>(s[i + 2]);
      if (last == 0xA8 || last == 0xA9) return true;
    }
  }
  return false;
}

std::string utf8_lossy(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  const auto n = static_cast<int32_t>(s.size());
  int32_t i = 0;
  while (i < n) {
    const int32_t start = i;
    UChar32 c = 0;
    // i advances even over an ill-formed sequence, so the loop ends; "a\xFFb" becomes "a", U+FFFD,
    // "b".
    U8_NEXT(s.data(), i, n, c);
    if (c < 0) {
      out += "\xEF\xBF\xBD";
    } else {
      out.append(s.data() + start, static_cast<std::size_t>(i - start));
    }
  }
  return out;
}

std::string cut_utf8(std::string text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return text;
  // text[end] is the first byte dropped. While it is a continuation byte the cut lies inside a
  // character: "aé" cut at 2 moves back to 1 and gives "a".
  std::size_t end = max_bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  return text;
}

void replace_all(std::string& text, std::string_view what, std::string_view with) {
  // An empty search text matches at every position, so the loop would never end.
  if (what.empty()) return;
  // The search resumes after the inserted text, so replacing "a" with "aa" also finishes.
  for (auto pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + with.size())) {
    text.replace(pos, what.size(), with);
  }
}

bool is_valid_utf8(std::string_view s) {
  int32_t i = 0;
  const auto n = static_cast<int32_t>(s.size());
  while (i < n) {
    // Plain ASCII eight bytes at a time.
    for (std::uint64_t w; i + 8 <= n; i += 8) {
      // memcpy allows a read at any alignment. The mask tests the top bit of all eight bytes; if
      // one is set, i stays put and the decoder below takes a single character before the fast
      // loop tries again.
      std::memcpy(&w, s.data() + i, 8);
      if ((w & 0x8080808080808080ULL) != 0) break;
    }
    // The fast loop may have used up the text, and the decoder must not read past its end.
    if (i >= n) break;
    UChar32 c;
    U8_NEXT(s.data(), i, n, c);
    if (c < 0) return false;
  }
  return true;
}

std::size_t char_count(std::string_view text) {
  const auto n = static_cast<std::int32_t>(text.size());
  std::int32_t i = 0;
  std::size_t count = 0;
  while (i < n) {
    UChar32 c = 0;
    U8_NEXT(text.data(), i, n, c);
    // c is not examined, because a broken sequence counts too: "a\xFFb" gives 3.
    ++count;
  }
  return count;
}

}  // namespace pelvaro::platform
