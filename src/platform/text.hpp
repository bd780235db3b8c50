#pragma once
// Unicode text helpers on ICU: trimming by the White_Space property and full
// upper-casing with the root locale (never the Turkish one, so "i" becomes
// "I" and "ı" becomes "I").
#include <optional>
#include <string>
#include <string_view>

namespace pelvaro::platform {

std::string_view trim_view(std::string_view s);
std::string trim(std::string_view s);
// The text trimmed; none when absent or blank.
std::optional<std::string> trimmed_or_none(const std::optional<std::string>& text);
std::string to_upper(std::string_view s);
std::string to_lower(std::string_view s);
// Lower case with Turkish rules: the dotted capital İ becomes i and the
// plain capital I becomes ı; every other letter (Ö, Ü, Ş, Ç, Ğ, ...) as the
// root locale lowers it. Ill-formed UTF-8 is lowered as far as it reads.
std::string turkish_lower(std::string_view s);
// The key searches compare, on both sides: turkish_lower with i, ı, İ and I
// all one letter (i), since a name is typed both ways ("IPHONE", "iphone",
// "KILIF", "kılıf"). For comparing only, never for showing.
std::string turkish_search_key(std::string_view s);
// Only A-Z lowered, every other byte kept: for names that are compared in
// ASCII without regard to case (URL schemes and hosts, HTTP header names and
// labels, SQLite names).
std::string ascii_lower(std::string_view s);
bool ascii_iequals(std::string_view a, std::string_view b);
// Trim, then upper-case: how kinds chosen by text are compared.
std::string normalize_kind(std::string_view s);
bool is_blank(std::string_view s);
// Holds a control character: C0 (NUL, tab, newline, …), DEL, a C1 code
// point (U+0080–U+009F as UTF-8) or a line or paragraph separator (U+2028,
// U+2029).
bool has_control_chars(std::string_view s);
// Well-formed UTF-8 (no overlong forms, no stray continuation bytes).
bool is_valid_utf8(std::string_view s);
// The text with every ill-formed UTF-8 sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view s);
// At most `max_bytes` of the text, cut before an incomplete UTF-8 character.
std::string cut_utf8(std::string text, std::size_t max_bytes);
// Every `what` in `text` replaced by `with`, left to right, the replaced
// parts not searched again; nothing for an empty `what`.
void replace_all(std::string& text, std::string_view what, std::string_view with);

// Number of characters (code points) in UTF-8 text; a broken sequence
// counts as one.
[[nodiscard]] std::size_t char_count(std::string_view text);

}  // namespace pelvaro::platform
