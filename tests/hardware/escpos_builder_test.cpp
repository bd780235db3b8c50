/*
 * Compares the exact bytes sent to a receipt printer: text turned into code page 857, control
 * characters masked, and lines laid out 42 columns wide. Widths count printed characters, so a
 * Turkish letter takes one column although it is two bytes in UTF-8. Conversion alone lets ASCII
 * controls through; it is the masking step that keeps text from acting as a printer command.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "hardware/cp857.hpp"
#include "hardware/escpos_builder.hpp"
#include "hardware/job_text.hpp"

namespace pelvaro::hardware {
namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;

std::string as_text(const Bytes& b) { return std::string(b.begin(), b.end()); }

// Most characters become one byte, but ₺ is spelled out as the two letters TL, so converted text
// can have more characters than its source.
TEST(EscposCp857, TurkishTextAndUnknownCharacters) {
  struct Case {
    std::string_view utf8;
    std::string_view bytes;
  } cases[] = {
      {"Çağrı İŞÇİ ₺", "\x80\x61\xA7\x72\x8D\x20\x98\x9E\x80\x98\x20\x54\x4C"sv},
      {"Äx", "?x"},
      {"a😀b", "a?b"},                       // one "?" per character, not per byte
      {"ÇüéâäàçêëèîıôöòûùİÖÜŞşĞğ",
       "\x80\x81\x82\x83\x84\x85\x87\x88\x89\x8A\x8C\x8D\x93\x94\x95\x96\x97\x98\x99\x9A\x9E\x9F\xA6\xA7"sv},
      {"ÅÉï", "???"},                        // in the code page, not in our table
      {"tab\there\x1B", "tab\there\x1B"sv},  // the conversion itself keeps ASCII controls
  };
  for (const auto& c : cases) EXPECT_EQ(as_text(encode_cp857(c.utf8)), c.bytes) << c.utf8;
}

// Line feed is the one control kept here. Letters that followed an ESC or GS stay as plain text,
// and bytes of multi-byte characters are untouched. The sv suffix keeps the final NUL in the
// input.
TEST(EscposText, ControlCharactersAreMasked) {
  EXPECT_EQ(mask_control_chars("a\x1B@b\x1D\x56\x42\x00"sv), "a?@b?VB?");
  EXPECT_EQ(mask_control_chars("satır\nyeni\r\t\x7F"), "satır\nyeni???");
  EXPECT_EQ(mask_control_chars("Gömlek %20 ₺"), "Gömlek %20 ₺");
}

// Columns are quantity padded to 4, a space, name cut or padded to 26, a space, and total
// right-aligned in 10: 42 in all. A five-character quantity makes 43, a 14-character total 46.
// Literals such as "\x9E" "al" are split because the hex escape would otherwise take in the a.
TEST(EscposBuilder, ItemRows) {
  struct Case {
    std::string_view qty, name, total, row;
  } cases[] = {
      {"2x", "Gömlek1", "250.00 TL", "2x   G\x94mlek1                     250.00 TL\n"},
      {"1x", "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234", "1.00 TL", "1x   ABCDEFGHIJKLMNOPQRSTUVWXYZ    1.00 TL\n"},
      {"1x", "Şal", "1.00 TL", "1x   \x9E" "al                           1.00 TL\n"},
      // Long quantity and total texts are not cut: 43 and 46 characters.
      {"1000x", "Çorap", "5.00 TL", "1000x \x80orap                         5.00 TL\n"},
      {"1x", "Kazak", "10000000.00 TL", "1x   Kazak                      10000000.00 TL\n"},
      // A control character in the name is printed as "?", never sent as a command.
      {"1x", "Kaz\x1B" "ak", "1.00 TL", "1x   Kaz?ak                        1.00 TL\n"},
  };
  for (const auto& c : cases) {
    EscPosBuilder b;
    b.append_item_line(c.qty, c.name, c.total);
    EXPECT_EQ(as_text(b.bytes()), c.row) << c.name;
  }
}

// The right text wins: the left is cut to 42 minus the right width minus one space, so 22 on the
// right leaves 19.
TEST(EscposBuilder, TwoColumnLines) {
  const std::string l20(20, 'L');
  const std::string r22(22, 'R');
  const std::string r42(42, 'R');
  struct Case {
    std::string left, right, line;
  } cases[] = {
      {"Ara:", "1.00 TL", "Ara:" + std::string(31, ' ') + "1.00 TL\n"},
      {l20, r22, std::string(19, 'L') + " " + r22 + "\n"},  // exactly full: left loses one
      {l20 + "LL", r22, std::string(19, 'L') + " " + r22 + "\n"},
      {"Sol", r42, "Sol" + r42 + "\n"},  // right fills the line: joined as is
      {"İskonto:", "-5.00 TL", "\x98skonto:" + std::string(26, ' ') + "-5.00 TL\n"},
  };
  for (const auto& c : cases) {
    EscPosBuilder b;
    b.append_two_column_line(c.left, c.right);
    EXPECT_EQ(as_text(b.bytes()), c.line) << c.left << " | " << c.right;
  }
}

// Alignment, size and bold are set before the title and reset after its line feed, so the rule
// prints in normal style. The s suffix is needed because the expected bytes contain NULs.
TEST(EscposBuilder, TitleAndRule) {
  EscPosBuilder b;
  b.append_title_line("Mağaza");
  b.append_rule_line("=");
  EXPECT_EQ(as_text(b.bytes()), "\x1B" "a\x01\x1D!\x11\x1B" "E\x01Ma\xA7" "aza\n\x1D!\x00\x1B" "E\x00\x1B" "a\x00"s +
                                    std::string(42, '=') + "\n");
}

}  // namespace
}  // namespace pelvaro::hardware
