/*
 * Turns the text parts of HTTP answers into usable values: status phrases, media types, bodies as
 * UTF-8, and dates or waiting times as seconds. For a body, decode_body_text takes the charset
 * from the Content-Type, maps that label to an encoding name through the table, lets a byte order
 * mark override it, and has decode_as convert the bytes. Conversion does not fail: what cannot be
 * mapped is replaced, and an encoding without a working converter is read as UTF-8. The parsers
 * return nothing for values they cannot read. No state is kept between calls; the tables are
 * constant.
 */
#include "platform/http_text.hpp"

#include <fmt/format.h>

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <memory>
#include <utility>
#include <vector>

#include "platform/civil_time.hpp"
#include "platform/number_text.hpp"
#include "platform/text.hpp"

namespace pelvaro::platform {
namespace {

// Names must be unique, because decode_as finds the row again by name. Labels must be in lower
// case with exactly one space between them: encoding_for_label lowers its key and splits at each
// single space, so a doubled space would create an empty label. Two rows may share a converter, as
// ISO-8859-8 and ISO-8859-8-I do.
struct Encoding {
  std::string_view name;    // the canonical WHATWG name
  const char* converter;    // ICU's converter; none for the ones decoded here
  std::string_view labels;  // every label that names it, one space apart
};

// The encodings of the WHATWG Encoding Standard with their labels.
constexpr Encoding encodings[] = {
    {"UTF-8", nullptr, "unicode-1-1-utf-8 unicode11utf8 unicode20utf8 utf-8 utf8 x-unicode20utf8"},
    {"IBM866", "ibm-866", "866 cp866 csibm866 ibm866"},
    {"ISO-8859-2", "ISO-8859-2",
      "csisolatin2 iso-8859-2 iso-ir-101 iso8859-2 iso88592 iso_8859-2 iso_8859-2:1987 l2 latin2"},
    {"ISO-8859-3", "ISO-8859-3",
      "csisolatin3 iso-8859-3 iso-ir-109 iso8859-3 iso88593 iso_8859-3 iso_8859-3:1988 l3 latin3"},
    {"ISO-8859-4", "ISO-8859-4",
      "csisolatin4 iso-8859-4 iso-ir-110 iso8859-4 iso88594 iso_8859-4 iso_8859-4:1988 l4 latin4"},
    {"ISO-8859-5", "ISO-8859-5",
      "csisolatincyrillic cyrillic iso-8859-5 iso-ir-144 iso8859-5 iso88595 iso_8859-5 iso_8859-5:1988"},
    {"ISO-8859-6", "ISO-8859-6",
      "arabic asmo-708 csiso88596e csiso88596i csisolatinarabic ecma-114 iso-8859-6 iso-8859-6-e iso-8859-6-i "
      "iso-ir-127 iso8859-6 iso88596 iso_8859-6 iso_8859-6:1987"},
    {"ISO-8859-7", "ISO-8859-7",
      "csisolatingreek ecma-118 elot_928 greek greek8 iso-8859-7 iso-ir-126 iso8859-7 iso88597 iso_8859-7 "
      "iso_8859-7:1987 sun_eu_greek"},
    {"ISO-8859-8", "ISO-8859-8",
      "csiso88598e csisolatinhebrew hebrew iso-8859-8 iso-8859-8-e iso-ir-138 iso8859-8 iso88598 iso_8859-8 "
      "iso_8859-8:1988 visual"},
    {"ISO-8859-8-I", "ISO-8859-8", "csiso88598i iso-8859-8-i logical"},
    {"ISO-8859-10", "ISO-8859-10", "csisolatin6 iso-8859-10 iso-ir-157 iso8859-10 iso885910 l6 latin6"},
    {"ISO-8859-13", "ISO-8859-13", "iso-8859-13 iso8859-13 iso885913"},
    {"ISO-8859-14", "ISO-8859-14", "iso-8859-14 iso8859-14 iso885914"},
    {"ISO-8859-15", "ISO-8859-15", "csisolatin9 iso-8859-15 iso8859-15 iso885915 iso_8859-15 l9"},
    {"ISO-8859-16", "ISO-8859-16", "iso-8859-16"},
    {"KOI8-R", "KOI8-R", "cskoi8r koi koi8 koi8-r koi8_r"},
    {"KOI8-U", "ibm-1168", "koi8-ru koi8-u"},
    {"macintosh", "macos-0_2-10.2", "csmacintosh mac macintosh x-mac-roman"},
    {"windows-874", "windows-874-2000", "dos-874 iso-8859-11 iso8859-11 iso885911 tis-620 windows-874"},
    {"windows-1250", "windows-1250", "cp1250 windows-1250 x-cp1250"},
    {"windows-1251", "windows-1251", "cp1251 windows-1251 x-cp1251"},
    {"windows-1252", "windows-1252",
      "ansi_x3.4-1968 ascii cp1252 cp819 csisolatin1 ibm819 iso-8859-1 iso-ir-100 iso8859-1 iso88591 iso_8859-1 "
      "iso_8859-1:1987 l1 latin1 us-ascii windows-1252 x-cp1252"},
    {"windows-1253", "windows-1253", "cp1253 windows-1253 x-cp1253"},
    {"windows-1254", "windows-1254",
      "cp1254 csisolatin5 iso-8859-9 iso-ir-148 iso8859-9 iso88599 iso_8859-9 iso_8859-9:1989 l5 latin5 windows-1254 "
      "x-cp1254"},
    {"windows-1255", "windows-1255", "cp1255 windows-1255 x-cp1255"},
    {"windows-1256", "windows-1256", "cp1256 windows-1256 x-cp1256"},
    {"windows-1257", "windows-1257", "cp1257 windows-1257 x-cp1257"},
    {"windows-1258", "windows-1258", "cp1258 windows-1258 x-cp1258"},
    {"x-mac-cyrillic", "macos-7_3-10.2", "x-mac-cyrillic x-mac-ukrainian"},
    {"GBK", "windows-936-2000", "chinese csgb2312 csiso58gb231280 gb2312 gb_2312 gb_2312-80 gbk iso-ir-58 x-gbk"},
    {"gb18030", "gb18030", "gb18030"},
    {"Big5", "Big5-HKSCS", "big5 big5-hkscs cn-big5 csbig5 x-x-big5"},
    {"EUC-JP", "EUC-JP", "cseucpkdfmtjapanese euc-jp x-euc-jp"},
    {"ISO-2022-JP", "ISO-2022-JP", "csiso2022jp iso-2022-jp"},
    {"Shift_JIS", "windows-31j", "csshiftjis ms932 ms_kanji shift-jis shift_jis sjis windows-31j x-sjis"},
    {"EUC-KR", "windows-949-2000",
      "cseuckr csksc56011987 euc-kr iso-ir-149 korean ks_c_5601-1987 ks_c_5601-1989 ksc5601 ksc_5601 windows-949"},
    {"replacement", nullptr, "csiso2022kr hz-gb-2312 iso-2022-cn iso-2022-cn-ext iso-2022-kr replacement"},
    {"UTF-16BE", "UTF-16BE", "unicodefffe utf-16be"},
    {"UTF-16LE", "UTF-16LE", "csunicode iso-10646-ucs-2 ucs-2 unicode unicodefeff utf-16 utf-16le"},
    {"x-user-defined", nullptr, "x-user-defined"},
};

// U+FFFD in UTF-8.
constexpr std::string_view replacement_char = "\xEF\xBF\xBD";

// Form feed is left out here; encoding_for_label adds it for labels.
bool http_white(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The characters HTTP allows in a token, such as a type or a parameter name. Space, '/', ';', '='
// and the double quote are not among them.
bool token_char(char c) {
  if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// True for an empty string, so callers that need at least one character test for that themselves.
bool all_token(std::string_view s) {
  for (char c : s) {
    if (!token_char(c)) return false;
  }
  return true;
}

bool quoted_token_char(char c) {
  // Where char is signed, bytes from 0x80 up would be negative and fail the comparison with 0x20.
  const auto u = static_cast<unsigned char>(c);
  return u == '\t' || (u >= 0x20 && u != 0x7F);
}

std::string_view trim_http(std::string_view s) {
  while (!s.empty() && http_white(s.front())) s.remove_prefix(1);
  while (!s.empty() && http_white(s.back())) s.remove_suffix(1);
  return s;
}

// Every byte sequence a converter cannot map becomes one U+FFFD.
void substitute_fffd(const void*, UConverterToUnicodeArgs* args, const char*, int32_t, UConverterCallbackReason reason,
                     UErrorCode* err) {
  // The higher reasons are reset, close and clone notices, not bad input, and nothing may be
  // written for them.
  if (reason > UCNV_IRREGULAR) return;
  // On entry err holds the mapping error. It has to be cleared, or the conversion would stop at
  // this sequence instead of going on after the substitute.
  static const UChar fffd = 0xFFFD;
  *err = U_ZERO_ERROR;
  ucnv_cbToUWriteUChars(args, &fffd, 1, 0, err);
}

// Goes by way of UTF-16: ICU first converts the bytes to UChar units, then those to UTF-8. Gives
// nothing if the converter cannot be opened or a step fails, never a partial text, so that
// decode_as can fall back.
std::optional<std::string> decode_with_icu(const char* name, std::string_view s) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UConverter, decltype(&ucnv_close)> conv(ucnv_open(name, &status), &ucnv_close);
  if (U_FAILURE(status) || !conv) return std::nullopt;
  ucnv_setToUCallBack(conv.get(), substitute_fffd, nullptr, nullptr, nullptr, &status);
  if (U_FAILURE(status)) return std::nullopt;

  // A first guess that seldom needs to grow: 3 bytes get 22 units. The loop below doubles it when
  // it is too small.
  std::vector<UChar> units(s.size() * 2 + 16);
  UChar* target = units.data();
  const char* source = s.data();
  while (true) {
    // ICU functions return at once when handed a failed status, so the overflow of the last round
    // must be cleared.
    status = U_ZERO_ERROR;
    // ICU moves both target and source forward, so a further round continues where this one
    // stopped. The flush argument is true because the whole input is present; a sequence cut off
    // at the end is then reported to the callback instead of being held back.
    ucnv_toUnicode(conv.get(), &target, units.data() + units.size(), &source, s.data() + s.size(), nullptr, true,
                   &status);
    if (status != U_BUFFER_OVERFLOW_ERROR) break;
    // resize may move the buffer, so target is kept as an offset and rebuilt afterwards.
    const auto used = static_cast<std::size_t>(target - units.data());
    units.resize(units.size() * 2);
    target = units.data() + used;
  }
  if (U_FAILURE(status)) return std::nullopt;
  const auto count = static_cast<std::int32_t>(target - units.data());

  std::int32_t needed = 0;
  status = U_ZERO_ERROR;
  // With no destination this only measures the length. It reports an overflow by design, which is
  // why status is reset before the real call. Unpaired surrogates become U+FFFD in both calls, so
  // the lengths agree.
  u_strToUTF8WithSub(nullptr, 0, &needed, units.data(), count, 0xFFFD, nullptr, &status);
  std::string out(static_cast<std::size_t>(needed), '\0');
  status = U_ZERO_ERROR;
  u_strToUTF8WithSub(out.data(), needed, &needed, units.data(), count, 0xFFFD, nullptr, &status);
  // The string has exactly the needed size with no room for ICU's closing NUL, so the
  // not-terminated warning is expected here.
  if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING) return std::nullopt;
  return out;
}

// Takes the canonical name from the table, not a label; any other name ends in the UTF-8 fallback.
std::string decode_as(std::string_view encoding, std::string_view s) {
  if (encoding == "UTF-8") return utf8_lossy(s);
  // This encoding stands for ones that are not to be decoded: any input that is not empty becomes
  // a single U+FFFD.
  if (encoding == "replacement") return s.empty() ? std::string() : std::string(replacement_char);
  if (encoding == "x-user-defined") {
    std::string out;
    for (char c : s) {
      const auto b = static_cast<unsigned char>(c);
      // ASCII stays as it is, and the upper half moves to a private range.
      if (b < 0x80) {
        out.push_back(c);
      } else {
        // U+F780 + (b - 0x80), three bytes in UTF-8.
        const std::uint32_t cp = 0xF780 + (b - 0x80U);
        // Byte 0x80 gives U+F780, written as EF 9E 80; byte 0xFF gives U+F7FF, written as EF 9F
        // BF.
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
      }
    }
    return out;
  }
  for (const auto& e : encodings) {
    if (e.name != encoding || !e.converter) continue;
    if (auto text = decode_with_icu(e.converter, s)) return std::move(*text);
    // The name was found but ICU could not decode it; no other row can match.
    break;
  }
  // An encoding this build of ICU lacks: read the bytes as UTF-8.
  return utf8_lossy(s);
}

}  // namespace

// The result is always a string literal, so the view stays valid. Codes not listed get a
// placeholder, not an empty text.
std::string_view reason_phrase(long code) {
  switch (code) {
    case 100: return "Continue";
    case 101: return "Switching Protocols";
    case 102: return "Processing";
    case 103: return "Early Hints";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 203: return "Non-Authoritative Information";
    case 204: return "No Content";
    case 205: return "Reset Content";
    case 206: return "Partial Content";
    case 207: return "Multi-Status";
    case 208: return "Already Reported";
    case 226: return "IM Used";
    case 300: return "Multiple Choices";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 305: return "Use Proxy";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 402: return "Payment Required";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 407: return "Proxy Authentication Required";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 411: return "Length Required";
    case 412: return "Precondition Failed";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 415: return "Unsupported Media Type";
    case 416: return "Range Not Satisfiable";
    case 417: return "Expectation Failed";
    case 418: return "I'm a teapot";
    case 421: return "Misdirected Request";
    case 422: return "Unprocessable Entity";
    case 423: return "Locked";
    case 424: return "Failed Dependency";
    case 425: return "Too Early";
    case 426: return "Upgrade Required";
    case 428: return "Precondition Required";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 451: return "Unavailable For Legal Reasons";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    case 505: return "HTTP Version Not Supported";
    case 506: return "Variant Also Negotiates";
    case 507: return "Insufficient Storage";
    case 508: return "Loop Detected";
    case 510: return "Not Extended";
    case 511: return "Network Authentication Required";
    default: return "<unknown status code>";
  }
}

// 404 gives "404 Not Found"; an unlisted code such as 299 gives "299 <unknown status code>".
std::string status_with_reason(long code) { return fmt::format("{} {}", code, reason_phrase(code)); }

// " Latin1 " gives "windows-1252". The result points into the static table and not into `label`,
// so it may outlive the argument.
std::optional<std::string_view> encoding_for_label(std::string_view label) {
  // Labels are trimmed of ASCII white space, form feed included.
  while (!label.empty() && (http_white(label.front()) || label.front() == '\f')) label.remove_prefix(1);
  while (!label.empty() && (http_white(label.back()) || label.back() == '\f')) label.remove_suffix(1);
  const std::string key = ascii_lower(label);
  for (const auto& e : encodings) {
    for (std::string_view rest = e.labels; !rest.empty();) {
      const std::size_t space = rest.find(' ');
      // For the last label space is npos, and substr then takes all that is left.
      if (rest.substr(0, space) == key) return e.name;
      rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
    }
  }
  return std::nullopt;
}

// Type and subtype must be valid or the whole value is refused, while a faulty parameter is merely
// skipped. `Text/HTML; Charset="utf-8"` gives "text", "html" and the charset "utf-8". The charset
// keeps its case; type, subtype and parameter names are lowered.
std::optional<MediaType> parse_media_type(std::string_view value) {
  // A control character other than tab, or a byte outside ASCII, anywhere in the value refuses it,
  // even inside a parameter that would be ignored.
  for (char c : value) {
    const auto u = static_cast<unsigned char>(c);
    if (u != '\t' && (u < 0x20 || u > 0x7E)) return std::nullopt;
  }
  std::string_view s = trim_http(value);
  const std::size_t slash = s.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::string_view type = s.substr(0, slash);
  // Only the outer blanks were trimmed, so a blank just before the slash fails the token test.
  if (type.empty() || !all_token(type)) return std::nullopt;
  std::size_t pos = slash + 1;
  std::size_t semi = s.find(';', pos);
  // Blanks between the subtype and the ';' are allowed, as in "text/html ; charset=utf-8".
  std::string_view subtype = s.substr(pos, semi == std::string_view::npos ? std::string_view::npos : semi - pos);
  while (!subtype.empty() && http_white(subtype.back())) subtype.remove_suffix(1);
  if (subtype.empty() || !all_token(subtype)) return std::nullopt;

  MediaType media{ascii_lower(type), ascii_lower(subtype), std::nullopt};
  std::optional<std::string>& charset = media.charset;
  pos = semi;
  // At the top of each pass pos is at a ';', or npos when nothing is left; every path through the
  // body has to restore that.
  while (pos != std::string_view::npos && pos < s.size()) {
    ++pos;  // the ';'
    while (pos < s.size() && http_white(s[pos])) ++pos;
    const std::size_t name_end = s.find_first_of(";=", pos);
    // Blanks after the name are not trimmed, so "charset =utf-8" yields the name "charset " and is
    // not taken as a charset.
    const std::string name = ascii_lower(s.substr(pos, name_end == std::string_view::npos ? std::string_view::npos
                                                                                          : name_end - pos));
    pos = name_end;
    if (pos == std::string_view::npos) break;
    // A name without a value; pos is already at the next ';'.
    if (s[pos] == ';') continue;
    ++pos;  // the '='
    if (pos >= s.size()) break;
    std::string val;
    if (s[pos] == '"') {
      ++pos;
      // Inside quotes a ';' is ordinary text and a backslash takes the next character literally. A
      // missing closing quote lets the value run to the end.
      while (pos < s.size()) {
        const char c = s[pos++];
        if (c == '"') break;
        if (c == '\\') {
          if (pos >= s.size()) {
            // A backslash with nothing after it is kept as itself.
            val.push_back('\\');
            break;
          }
          val.push_back(s[pos++]);
        } else {
          val.push_back(c);
        }
      }
      // Whatever stands between the closing quote and the next ';' is dropped: `charset="a;b"x;
      // q=1` gives "a;b".
      pos = s.find(';', pos);
    } else {
      const std::size_t end = s.find(';', pos);
      std::string_view raw = s.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
      while (!raw.empty() && http_white(raw.back())) raw.remove_suffix(1);
      pos = end;
      // An empty unquoted value is passed over, so a later charset can still count. An empty
      // quoted one is taken as the charset.
      if (raw.empty()) continue;
      val = std::string(raw);
    }
    bool value_ok = true;
    for (char c : val) value_ok = value_ok && quoted_token_char(c);
    // The first acceptable charset wins; later ones are ignored.
    if (name == "charset" && !charset && all_token(name) && value_ok) charset = std::move(val);
  }
  return media;
}

std::optional<std::string> content_type_charset(std::string_view value) {
  auto media = parse_media_type(value);
  // A value that cannot be parsed and one without a charset look the same to the caller.
  if (!media) return std::nullopt;
  return std::move(media->charset);
}

std::string decode_body_text(std::string_view body, std::optional<std::string_view> content_type) {
  std::string_view encoding = "UTF-8";
  if (content_type) {
    if (auto charset = content_type_charset(*content_type)) {
      // An unknown label leaves UTF-8 in place. The name is a view into the table, so it stays
      // valid after charset is gone.
      if (auto enc = encoding_for_label(*charset)) encoding = *enc;
    }
  }
  // A byte order mark outweighs the declared charset. It is cut off so that the text does not
  // start with U+FEFF.
  if (body.starts_with("\xEF\xBB\xBF")) {
    encoding = "UTF-8";
    body.remove_prefix(3);
  } else if (body.starts_with("\xFF\xFE")) {
    encoding = "UTF-16LE";
    body.remove_prefix(2);
  } else if (body.starts_with("\xFE\xFF")) {
    encoding = "UTF-16BE";
    body.remove_prefix(2);
  }
  return decode_as(encoding, body);
}

}  // namespace pelvaro::platform

namespace pelvaro::platform {
namespace {

// "06" of "Sun, 06 Nov 1994 08:49:37 GMT": exactly two digits.
std::optional<std::uint32_t> two_digits(std::string_view s) {
  // Tests the characters directly, so signs and blanks are refused.
  if (s.size() != 2 || s[0] < '0' || s[0] > '9' || s[1] < '0' || s[1] > '9') return std::nullopt;
  return static_cast<std::uint32_t>((s[0] - '0') * 10 + (s[1] - '0'));
}

// The Unix seconds of an IMF-fixdate, the HTTP date form senders must use.
std::optional<std::int64_t> imf_fixdate(std::string_view s) {
  static constexpr std::string_view kDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
  static constexpr std::string_view kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // "Sun, 06 Nov 1994 08:49:37 GMT"
  if (s.size() != 29 || s.substr(3, 2) != ", " || s[7] != ' ' || s[11] != ' ' || s[16] != ' ' || s[19] != ':' ||
      s[22] != ':' || s.substr(25) != " GMT") {
    return std::nullopt;
  }
  // The length and separators are verified, so the fixed offsets below are in range: day at 5,
  // month at 8, year at 12, hour at 17, minute at 20, second at 23.
  bool day_name = false;
  // Must be one of the seven names in this exact case, but it is not compared with the date.
  for (auto d : kDays) day_name = day_name || s.substr(0, 3) == d;
  std::uint32_t month = 0;
  for (std::uint32_t m = 0; m < 12; ++m) {
    // Stays 0 when no name matches, which the test below refuses.
    if (s.substr(8, 3) == kMonths[m]) month = m + 1;
  }
  const auto day = two_digits(s.substr(5, 2));
  const auto year = read_decimal(s.substr(12, 4), 0, 9999);
  const auto hour = two_digits(s.substr(17, 2));
  const auto minute = two_digits(s.substr(20, 2));
  const auto second = two_digits(s.substr(23, 2));
  // The year is the one number not read by two_digits, so a leading '+' is ruled out separately.
  // Second 60 is allowed for leap seconds and counts as the first second of the next minute.
  if (!day_name || month == 0 || !day || *day < 1 || *day > 31 || !year || s[12] == '+' || !hour || *hour > 23 ||
      !minute || *minute > 59 || !second || *second > 60) {
    return std::nullopt;
  }
  const std::int64_t days = days_from_civil({static_cast<std::int32_t>(*year), month, *day});
  // For "Sun, 06 Nov 1994 08:49:37 GMT" days is 9075, so the result is 784080000 + 28800 + 2940 +
  // 37 = 784111777.
  return days * 86'400 + *hour * 3'600 + *minute * 60 + *second;
}

}  // namespace

// Blanks around the date are allowed; other date forms, such as those with a two-digit year, give
// nothing.
std::optional<std::int64_t> http_date_seconds(std::string_view value) { return imf_fixdate(trim_http(value)); }

// The header holds either a number of seconds or a date; both come back as seconds to wait from
// now_unix.
std::optional<std::int64_t> retry_after_seconds(std::string_view value, std::int64_t now_unix) {
  const std::string_view v = trim_http(value);
  // A date starts with a letter, so the first character tells the two forms apart. Empty or signed
  // values go on to the date parser and are refused there.
  if (!v.empty() && v.front() >= '0' && v.front() <= '9') return read_decimal(v, 0);
  auto at = imf_fixdate(v);
  if (!at) return std::nullopt;
  // A date that has passed means no wait, not a negative one: 60 seconds ahead gives 60, 60
  // seconds ago gives 0.
  return *at > now_unix ? *at - now_unix : 0;
}

}  // namespace pelvaro::platform
