#include "platform/http_text.hpp"

#include <fmt/format.h>

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <array>
#include <memory>
#include <utility>
#include <vector>

#include "platform/text.hpp"

namespace pelvaro::platform {
namespace {

struct Label {
  std::string_view label;
  std::string_view encoding;
};

// The labels of the WHATWG Encoding Standard with the encoding each names.
constexpr std::array labels{
    Label{"unicode-1-1-utf-8", "UTF-8"}, Label{"unicode11utf8", "UTF-8"}, Label{"unicode20utf8", "UTF-8"},
    Label{"utf-8", "UTF-8"}, Label{"utf8", "UTF-8"}, Label{"x-unicode20utf8", "UTF-8"},
    Label{"866", "IBM866"}, Label{"cp866", "IBM866"}, Label{"csibm866", "IBM866"}, Label{"ibm866", "IBM866"},
    Label{"csisolatin2", "ISO-8859-2"}, Label{"iso-8859-2", "ISO-8859-2"}, Label{"iso-ir-101", "ISO-8859-2"},
    Label{"iso8859-2", "ISO-8859-2"}, Label{"iso88592", "ISO-8859-2"}, Label{"iso_8859-2", "ISO-8859-2"},
    Label{"iso_8859-2:1987", "ISO-8859-2"}, Label{"l2", "ISO-8859-2"}, Label{"latin2", "ISO-8859-2"},
    Label{"csisolatin3", "ISO-8859-3"}, Label{"iso-8859-3", "ISO-8859-3"}, Label{"iso-ir-109", "ISO-8859-3"},
    Label{"iso8859-3", "ISO-8859-3"}, Label{"iso88593", "ISO-8859-3"}, Label{"iso_8859-3", "ISO-8859-3"},
    Label{"iso_8859-3:1988", "ISO-8859-3"}, Label{"l3", "ISO-8859-3"}, Label{"latin3", "ISO-8859-3"},
    Label{"csisolatin4", "ISO-8859-4"}, Label{"iso-8859-4", "ISO-8859-4"}, Label{"iso-ir-110", "ISO-8859-4"},
    Label{"iso8859-4", "ISO-8859-4"}, Label{"iso88594", "ISO-8859-4"}, Label{"iso_8859-4", "ISO-8859-4"},
    Label{"iso_8859-4:1988", "ISO-8859-4"}, Label{"l4", "ISO-8859-4"}, Label{"latin4", "ISO-8859-4"},
    Label{"csisolatincyrillic", "ISO-8859-5"}, Label{"cyrillic", "ISO-8859-5"}, Label{"iso-8859-5", "ISO-8859-5"},
    Label{"iso-ir-144", "ISO-8859-5"}, Label{"iso8859-5", "ISO-8859-5"}, Label{"iso88595", "ISO-8859-5"},
    Label{"iso_8859-5", "ISO-8859-5"}, Label{"iso_8859-5:1988", "ISO-8859-5"},
    Label{"arabic", "ISO-8859-6"}, Label{"asmo-708", "ISO-8859-6"}, Label{"csiso88596e", "ISO-8859-6"},
    Label{"csiso88596i", "ISO-8859-6"}, Label{"csisolatinarabic", "ISO-8859-6"}, Label{"ecma-114", "ISO-8859-6"},
    Label{"iso-8859-6", "ISO-8859-6"}, Label{"iso-8859-6-e", "ISO-8859-6"}, Label{"iso-8859-6-i", "ISO-8859-6"},
    Label{"iso-ir-127", "ISO-8859-6"}, Label{"iso8859-6", "ISO-8859-6"}, Label{"iso88596", "ISO-8859-6"},
    Label{"iso_8859-6", "ISO-8859-6"}, Label{"iso_8859-6:1987", "ISO-8859-6"},
    Label{"csisolatingreek", "ISO-8859-7"}, Label{"ecma-118", "ISO-8859-7"}, Label{"elot_928", "ISO-8859-7"},
    Label{"greek", "ISO-8859-7"}, Label{"greek8", "ISO-8859-7"}, Label{"iso-8859-7", "ISO-8859-7"},
    Label{"iso-ir-126", "ISO-8859-7"}, Label{"iso8859-7", "ISO-8859-7"}, Label{"iso88597", "ISO-8859-7"},
    Label{"iso_8859-7", "ISO-8859-7"}, Label{"iso_8859-7:1987", "ISO-8859-7"}, Label{"sun_eu_greek", "ISO-8859-7"},
    Label{"csiso88598e", "ISO-8859-8"}, Label{"csisolatinhebrew", "ISO-8859-8"}, Label{"hebrew", "ISO-8859-8"},
    Label{"iso-8859-8", "ISO-8859-8"}, Label{"iso-8859-8-e", "ISO-8859-8"}, Label{"iso-ir-138", "ISO-8859-8"},
    Label{"iso8859-8", "ISO-8859-8"}, Label{"iso88598", "ISO-8859-8"}, Label{"iso_8859-8", "ISO-8859-8"},
    Label{"iso_8859-8:1988", "ISO-8859-8"}, Label{"visual", "ISO-8859-8"},
    Label{"csiso88598i", "ISO-8859-8-I"}, Label{"iso-8859-8-i", "ISO-8859-8-I"}, Label{"logical", "ISO-8859-8-I"},
    Label{"csisolatin6", "ISO-8859-10"}, Label{"iso-8859-10", "ISO-8859-10"}, Label{"iso-ir-157", "ISO-8859-10"},
    Label{"iso8859-10", "ISO-8859-10"}, Label{"iso885910", "ISO-8859-10"}, Label{"l6", "ISO-8859-10"},
    Label{"latin6", "ISO-8859-10"},
    Label{"iso-8859-13", "ISO-8859-13"}, Label{"iso8859-13", "ISO-8859-13"}, Label{"iso885913", "ISO-8859-13"},
    Label{"iso-8859-14", "ISO-8859-14"}, Label{"iso8859-14", "ISO-8859-14"}, Label{"iso885914", "ISO-8859-14"},
    Label{"csisolatin9", "ISO-8859-15"}, Label{"iso-8859-15", "ISO-8859-15"}, Label{"iso8859-15", "ISO-8859-15"},
    Label{"iso885915", "ISO-8859-15"}, Label{"iso_8859-15", "ISO-8859-15"}, Label{"l9", "ISO-8859-15"},
    Label{"iso-8859-16", "ISO-8859-16"},
    Label{"cskoi8r", "KOI8-R"}, Label{"koi", "KOI8-R"}, Label{"koi8", "KOI8-R"}, Label{"koi8-r", "KOI8-R"},
    Label{"koi8_r", "KOI8-R"},
    Label{"koi8-ru", "KOI8-U"}, Label{"koi8-u", "KOI8-U"},
    Label{"csmacintosh", "macintosh"}, Label{"mac", "macintosh"}, Label{"macintosh", "macintosh"},
    Label{"x-mac-roman", "macintosh"},
    Label{"dos-874", "windows-874"}, Label{"iso-8859-11", "windows-874"}, Label{"iso8859-11", "windows-874"},
    Label{"iso885911", "windows-874"}, Label{"tis-620", "windows-874"}, Label{"windows-874", "windows-874"},
    Label{"cp1250", "windows-1250"}, Label{"windows-1250", "windows-1250"}, Label{"x-cp1250", "windows-1250"},
    Label{"cp1251", "windows-1251"}, Label{"windows-1251", "windows-1251"}, Label{"x-cp1251", "windows-1251"},
    Label{"ansi_x3.4-1968", "windows-1252"}, Label{"ascii", "windows-1252"}, Label{"cp1252", "windows-1252"},
    Label{"cp819", "windows-1252"}, Label{"csisolatin1", "windows-1252"}, Label{"ibm819", "windows-1252"},
    Label{"iso-8859-1", "windows-1252"}, Label{"iso-ir-100", "windows-1252"}, Label{"iso8859-1", "windows-1252"},
    Label{"iso88591", "windows-1252"}, Label{"iso_8859-1", "windows-1252"}, Label{"iso_8859-1:1987", "windows-1252"},
    Label{"l1", "windows-1252"}, Label{"latin1", "windows-1252"}, Label{"us-ascii", "windows-1252"},
    Label{"windows-1252", "windows-1252"}, Label{"x-cp1252", "windows-1252"},
    Label{"cp1253", "windows-1253"}, Label{"windows-1253", "windows-1253"}, Label{"x-cp1253", "windows-1253"},
    Label{"cp1254", "windows-1254"}, Label{"csisolatin5", "windows-1254"}, Label{"iso-8859-9", "windows-1254"},
    Label{"iso-ir-148", "windows-1254"}, Label{"iso8859-9", "windows-1254"}, Label{"iso88599", "windows-1254"},
    Label{"iso_8859-9", "windows-1254"}, Label{"iso_8859-9:1989", "windows-1254"}, Label{"l5", "windows-1254"},
    Label{"latin5", "windows-1254"}, Label{"windows-1254", "windows-1254"}, Label{"x-cp1254", "windows-1254"},
    Label{"cp1255", "windows-1255"}, Label{"windows-1255", "windows-1255"}, Label{"x-cp1255", "windows-1255"},
    Label{"cp1256", "windows-1256"}, Label{"windows-1256", "windows-1256"}, Label{"x-cp1256", "windows-1256"},
    Label{"cp1257", "windows-1257"}, Label{"windows-1257", "windows-1257"}, Label{"x-cp1257", "windows-1257"},
    Label{"cp1258", "windows-1258"}, Label{"windows-1258", "windows-1258"}, Label{"x-cp1258", "windows-1258"},
    Label{"x-mac-cyrillic", "x-mac-cyrillic"}, Label{"x-mac-ukrainian", "x-mac-cyrillic"},
    Label{"chinese", "GBK"}, Label{"csgb2312", "GBK"}, Label{"csiso58gb231280", "GBK"}, Label{"gb2312", "GBK"},
    Label{"gb_2312", "GBK"}, Label{"gb_2312-80", "GBK"}, Label{"gbk", "GBK"}, Label{"iso-ir-58", "GBK"},
    Label{"x-gbk", "GBK"},
    Label{"gb18030", "gb18030"},
    Label{"big5", "Big5"}, Label{"big5-hkscs", "Big5"}, Label{"cn-big5", "Big5"}, Label{"csbig5", "Big5"},
    Label{"x-x-big5", "Big5"},
    Label{"cseucpkdfmtjapanese", "EUC-JP"}, Label{"euc-jp", "EUC-JP"}, Label{"x-euc-jp", "EUC-JP"},
    Label{"csiso2022jp", "ISO-2022-JP"}, Label{"iso-2022-jp", "ISO-2022-JP"},
    Label{"csshiftjis", "Shift_JIS"}, Label{"ms932", "Shift_JIS"}, Label{"ms_kanji", "Shift_JIS"},
    Label{"shift-jis", "Shift_JIS"}, Label{"shift_jis", "Shift_JIS"}, Label{"sjis", "Shift_JIS"},
    Label{"windows-31j", "Shift_JIS"}, Label{"x-sjis", "Shift_JIS"},
    Label{"cseuckr", "EUC-KR"}, Label{"csksc56011987", "EUC-KR"}, Label{"euc-kr", "EUC-KR"},
    Label{"iso-ir-149", "EUC-KR"}, Label{"korean", "EUC-KR"}, Label{"ks_c_5601-1987", "EUC-KR"},
    Label{"ks_c_5601-1989", "EUC-KR"}, Label{"ksc5601", "EUC-KR"}, Label{"ksc_5601", "EUC-KR"},
    Label{"windows-949", "EUC-KR"},
    Label{"csiso2022kr", "replacement"}, Label{"hz-gb-2312", "replacement"}, Label{"iso-2022-cn", "replacement"},
    Label{"iso-2022-cn-ext", "replacement"}, Label{"iso-2022-kr", "replacement"}, Label{"replacement", "replacement"},
    Label{"unicodefffe", "UTF-16BE"}, Label{"utf-16be", "UTF-16BE"},
    Label{"csunicode", "UTF-16LE"}, Label{"iso-10646-ucs-2", "UTF-16LE"}, Label{"ucs-2", "UTF-16LE"},
    Label{"unicode", "UTF-16LE"}, Label{"unicodefeff", "UTF-16LE"}, Label{"utf-16", "UTF-16LE"},
    Label{"utf-16le", "UTF-16LE"},
    Label{"x-user-defined", "x-user-defined"},
};

struct IcuName {
  std::string_view encoding;
  const char* converter;
};

// ICU's converter for each encoding decoded through ICU.
constexpr IcuName icu_names[] = {
    {"IBM866", "ibm-866"},
    {"ISO-8859-2", "ISO-8859-2"},
    {"ISO-8859-3", "ISO-8859-3"},
    {"ISO-8859-4", "ISO-8859-4"},
    {"ISO-8859-5", "ISO-8859-5"},
    {"ISO-8859-6", "ISO-8859-6"},
    {"ISO-8859-7", "ISO-8859-7"},
    {"ISO-8859-8", "ISO-8859-8"},
    {"ISO-8859-8-I", "ISO-8859-8"},
    {"ISO-8859-10", "ISO-8859-10"},
    {"ISO-8859-13", "ISO-8859-13"},
    {"ISO-8859-14", "ISO-8859-14"},
    {"ISO-8859-15", "ISO-8859-15"},
    {"ISO-8859-16", "ISO-8859-16"},
    {"KOI8-R", "KOI8-R"},
    {"KOI8-U", "ibm-1168"},
    {"macintosh", "macos-0_2-10.2"},
    {"windows-874", "windows-874-2000"},
    {"windows-1250", "windows-1250"},
    {"windows-1251", "windows-1251"},
    {"windows-1252", "windows-1252"},
    {"windows-1253", "windows-1253"},
    {"windows-1254", "windows-1254"},
    {"windows-1255", "windows-1255"},
    {"windows-1256", "windows-1256"},
    {"windows-1257", "windows-1257"},
    {"windows-1258", "windows-1258"},
    {"x-mac-cyrillic", "macos-7_3-10.2"},
    {"GBK", "windows-936-2000"},
    {"gb18030", "gb18030"},
    {"Big5", "Big5-HKSCS"},
    {"EUC-JP", "EUC-JP"},
    {"ISO-2022-JP", "ISO-2022-JP"},
    {"Shift_JIS", "windows-31j"},
    {"EUC-KR", "windows-949-2000"},
    {"UTF-16BE", "UTF-16BE"},
    {"UTF-16LE", "UTF-16LE"},
};

constexpr std::string_view replacement_char = "\xEF\xBF\xBD";

bool http_white(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool token_char(char c) {
  if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool all_token(std::string_view s) {
  for (char c : s) {
    if (!token_char(c)) return false;
  }
  return true;
}

bool quoted_token_char(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u == '\t' || (u >= 0x20 && u != 0x7F);
}

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string_view trim_http(std::string_view s) {
  while (!s.empty() && http_white(s.front())) s.remove_prefix(1);
  while (!s.empty() && http_white(s.back())) s.remove_suffix(1);
  return s;
}

// Every byte sequence a converter cannot map becomes one U+FFFD.
void substitute_fffd(const void*, UConverterToUnicodeArgs* args, const char*, int32_t, UConverterCallbackReason reason,
                     UErrorCode* err) {
  if (reason > UCNV_IRREGULAR) return;
  static const UChar fffd = 0xFFFD;
  *err = U_ZERO_ERROR;
  ucnv_cbToUWriteUChars(args, &fffd, 1, 0, err);
}

std::optional<std::string> decode_with_icu(const char* name, std::string_view s) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UConverter, decltype(&ucnv_close)> conv(ucnv_open(name, &status), &ucnv_close);
  if (U_FAILURE(status) || !conv) return std::nullopt;
  ucnv_setToUCallBack(conv.get(), substitute_fffd, nullptr, nullptr, nullptr, &status);
  if (U_FAILURE(status)) return std::nullopt;

  std::vector<UChar> units(s.size() * 2 + 16);
  UChar* target = units.data();
  const char* source = s.data();
  while (true) {
    status = U_ZERO_ERROR;
    ucnv_toUnicode(conv.get(), &target, units.data() + units.size(), &source, s.data() + s.size(), nullptr, true,
                   &status);
    if (status != U_BUFFER_OVERFLOW_ERROR) break;
    const auto used = static_cast<std::size_t>(target - units.data());
    units.resize(units.size() * 2);
    target = units.data() + used;
  }
  if (U_FAILURE(status)) return std::nullopt;
  const auto count = static_cast<std::int32_t>(target - units.data());

  std::int32_t needed = 0;
  status = U_ZERO_ERROR;
  u_strToUTF8WithSub(nullptr, 0, &needed, units.data(), count, 0xFFFD, nullptr, &status);
  std::string out(static_cast<std::size_t>(needed), '\0');
  status = U_ZERO_ERROR;
  u_strToUTF8WithSub(out.data(), needed, &needed, units.data(), count, 0xFFFD, nullptr, &status);
  if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING) return std::nullopt;
  return out;
}

std::string decode_as(std::string_view encoding, std::string_view s) {
  if (encoding == "UTF-8") return utf8_lossy(s);
  if (encoding == "replacement") return s.empty() ? std::string() : std::string(replacement_char);
  if (encoding == "x-user-defined") {
    std::string out;
    for (char c : s) {
      const auto b = static_cast<unsigned char>(c);
      if (b < 0x80) {
        out.push_back(c);
      } else {
        // U+F780 + (b - 0x80), three bytes in UTF-8.
        const std::uint32_t cp = 0xF780 + (b - 0x80U);
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
      }
    }
    return out;
  }
  for (const auto& n : icu_names) {
    if (n.encoding != encoding) continue;
    if (auto text = decode_with_icu(n.converter, s)) return std::move(*text);
    break;
  }
  // An encoding this build of ICU lacks: read the bytes as UTF-8.
  return utf8_lossy(s);
}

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

}  // namespace

std::string status_with_reason(long code) { return fmt::format("{} {}", code, reason_phrase(code)); }

std::optional<std::string_view> encoding_for_label(std::string_view label) {
  // Labels are trimmed of ASCII white space, form feed included.
  while (!label.empty() && (http_white(label.front()) || label.front() == '\f')) label.remove_prefix(1);
  while (!label.empty() && (http_white(label.back()) || label.back() == '\f')) label.remove_suffix(1);
  const std::string key = ascii_lower(label);
  for (const auto& l : labels) {
    if (l.label == key) return l.encoding;
  }
  return std::nullopt;
}

std::optional<std::string> content_type_charset(std::string_view value) {
  for (char c : value) {
    const auto u = static_cast<unsigned char>(c);
    if (u != '\t' && (u < 0x20 || u > 0x7E)) return std::nullopt;
  }
  std::string_view s = trim_http(value);
  const std::size_t slash = s.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::string_view type = s.substr(0, slash);
  if (type.empty() || !all_token(type)) return std::nullopt;
  std::size_t pos = slash + 1;
  std::size_t semi = s.find(';', pos);
  std::string_view subtype = s.substr(pos, semi == std::string_view::npos ? std::string_view::npos : semi - pos);
  while (!subtype.empty() && http_white(subtype.back())) subtype.remove_suffix(1);
  if (subtype.empty() || !all_token(subtype)) return std::nullopt;

  std::optional<std::string> charset;
  pos = semi;
  while (pos != std::string_view::npos && pos < s.size()) {
    ++pos;  // the ';'
    while (pos < s.size() && http_white(s[pos])) ++pos;
    const std::size_t name_end = s.find_first_of(";=", pos);
    const std::string name = ascii_lower(s.substr(pos, name_end == std::string_view::npos ? std::string_view::npos
                                                                                          : name_end - pos));
    pos = name_end;
    if (pos == std::string_view::npos) break;
    if (s[pos] == ';') continue;
    ++pos;  // the '='
    if (pos >= s.size()) break;
    std::string val;
    if (s[pos] == '"') {
      ++pos;
      while (pos < s.size()) {
        const char c = s[pos++];
        if (c == '"') break;
        if (c == '\\') {
          if (pos >= s.size()) {
            val.push_back('\\');
            break;
          }
          val.push_back(s[pos++]);
        } else {
          val.push_back(c);
        }
      }
      pos = s.find(';', pos);
    } else {
      const std::size_t end = s.find(';', pos);
      std::string_view raw = s.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
      while (!raw.empty() && http_white(raw.back())) raw.remove_suffix(1);
      pos = end;
      if (raw.empty()) continue;
      val = std::string(raw);
    }
    bool value_ok = true;
    for (char c : val) value_ok = value_ok && quoted_token_char(c);
    if (name == "charset" && !charset && all_token(name) && value_ok) charset = std::move(val);
  }
  return charset;
}

std::string decode_body_text(std::string_view body, std::optional<std::string_view> content_type) {
  std::string_view encoding = "UTF-8";
  if (content_type) {
    if (auto charset = content_type_charset(*content_type)) {
      if (auto enc = encoding_for_label(*charset)) encoding = *enc;
    }
  }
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
