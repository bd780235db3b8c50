/*
 * Collects printer commands and converted text in one byte buffer, in call order. The printer
 * keeps alignment, size and bold until told otherwise, so earlier calls decide how later text
 * looks. initialize belongs before any text, so that the printer reads the bytes as code page 857.
 * The column layouts measure their texts first and pad with spaces.
 */
#include "hardware/escpos_builder.hpp"

#include "hardware/job_text.hpp"

namespace pelvaro::hardware {

using namespace escpos;

EscPosBuilder::EscPosBuilder(std::size_t width) : width_(width) { buffer_.reserve(kInitialCapacity); }

void EscPosBuilder::append_raw(std::initializer_list<std::uint8_t> bytes) {
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
}

void EscPosBuilder::append_raw(std::span<const std::uint8_t> bytes) {
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
}

// The reset comes first because it would also undo the code page choice.
void EscPosBuilder::initialize() { append_raw({ESC, '@', ESC, 't', 19}); }
void EscPosBuilder::open_drawer() { append_raw({ESC, 'p', 0, 25, 250}); }
void EscPosBuilder::align(std::uint8_t n) { append_raw({ESC, 'a', n}); }
void EscPosBuilder::bold(bool on) { append_raw({ESC, 'E', static_cast<std::uint8_t>(on ? 1 : 0)}); }
void EscPosBuilder::char_size(std::uint8_t n) { append_raw({GS, '!', n}); }
void EscPosBuilder::feed_lines(std::uint8_t n) { append_raw({ESC, 'd', n}); }
void EscPosBuilder::cut() { append_raw({GS, 'V', 66, 0}); }
void EscPosBuilder::line_feed() { buffer_.push_back(LF); }

void EscPosBuilder::append_text(std::string_view text) { append_cp857(buffer_, mask_control_chars(text)); }

void EscPosBuilder::append_line(std::string_view text) {
  append_text(text);
  line_feed();
}

void EscPosBuilder::append_spaces(std::size_t n) { buffer_.insert(buffer_.end(), n, ' '); }

void EscPosBuilder::append_title_line(std::string_view text) {
  align(kAlignCentre);
  char_size(kSizeDouble);
  bold(true);
  append_line(text);
  // Goes back to fixed defaults, not to whatever was set before the title.
  char_size(kSizeNormal);
  bold(false);
  align(kAlignLeft);
}

void EscPosBuilder::append_item_line(std::string_view quantity, std::string_view name, std::string_view total) {
  constexpr std::size_t kQuantityWidth = 4;
  constexpr std::size_t kTotalWidth = 10;
  // 16 is the quantity's 4, the total's 10 and two single spaces: width 42 leaves 26 for the name,
  // and 16 or less leaves none.
  const std::size_t name_width = width_ > 16 ? width_ - 16 : 0;

  append_text(quantity);
  const std::size_t q = char_count(quantity);
  if (q < kQuantityWidth) append_spaces(kQuantityWidth - q);
  append_spaces(1);

  const std::string_view cut_name = first_chars(name, name_width);
  append_text(cut_name);
  // first_chars returned at most name_width characters, so for valid UTF-8 this cannot wrap below
  // zero.
  append_spaces(name_width - char_count(cut_name));
  append_spaces(1);

  const std::size_t t = char_count(total);
  if (t < kTotalWidth) append_spaces(kTotalWidth - t);
  append_text(total);
  line_feed();
}

void EscPosBuilder::append_two_column_line(std::string_view left, std::string_view right) {
  const std::size_t l = char_count(left);
  const std::size_t r = char_count(right);
  // With width 42 and a right text of 10, a left text of 20 is followed by 12 spaces, while one of
  // 38 is cut to 31 plus one space.
  if (l + r < width_) {
    append_text(left);
    append_spaces(width_ - l - r);
    append_text(right);
  } else if (r < width_) {
    // Keeps one space between the columns, even when the left text would
    // fill the line exactly.
    append_text(first_chars(left, width_ - r - 1));
    append_spaces(1);
    append_text(right);
  } else {
    // The right text alone fills the line, so both are written whole with no space between and may
    // run past the width.
    append_text(left);
    append_text(right);
  }
  line_feed();
}

void EscPosBuilder::append_rule_line(std::string_view ch) {
  std::string rule;
  // Counted in bytes, since ch may be a multi-byte character.
  rule.reserve(ch.size() * width_);
  for (std::size_t i = 0; i < width_; ++i) rule += ch;
  append_line(rule);
}

}  // namespace pelvaro::hardware
