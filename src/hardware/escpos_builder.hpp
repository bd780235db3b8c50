#pragma once
// Builds the byte stream of a thermal receipt printer: ESC/POS commands and
// text in code page 857. Widths count characters of the text before
// conversion. Every text goes through mask_control_chars, so a job text can
// never carry a printer command; command bytes go through append_raw only.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>

#include "hardware/cp857.hpp"

namespace pelvaro::hardware {

namespace escpos {
inline constexpr std::uint8_t ESC = 0x1B;
inline constexpr std::uint8_t GS = 0x1D;
inline constexpr std::uint8_t LF = 0x0A;

inline constexpr std::uint8_t kAlignLeft = 0;
inline constexpr std::uint8_t kAlignCentre = 1;
inline constexpr std::uint8_t kSizeNormal = 0x00;
inline constexpr std::uint8_t kSizeDoubleHeight = 0x01;
inline constexpr std::uint8_t kSizeDouble = 0x11;  // double width and height
}  // namespace escpos

class EscPosBuilder {
 public:
  static constexpr std::size_t kReceiptWidth = 42;
  static constexpr std::size_t kInitialCapacity = 1024;

  explicit EscPosBuilder(std::size_t width = kReceiptWidth);

  std::size_t width() const { return width_; }
  const Bytes& bytes() const { return buffer_; }
  Bytes take() && { return std::move(buffer_); }

  void append_raw(std::initializer_list<std::uint8_t> bytes);
  void append_raw(std::span<const std::uint8_t> bytes);

  // ESC @, then ESC t 19 (code page 857).
  void initialize();
  // ESC p 0 25 250: drawer pulse on pin 2.
  void open_drawer();
  void align(std::uint8_t n);        // ESC a n
  void bold(bool on);                // ESC E n
  void char_size(std::uint8_t n);    // GS ! n
  void feed_lines(std::uint8_t n);   // ESC d n
  void cut();                        // GS V 66 0: feed to the cutter, partial cut
  void line_feed();

  void append_text(std::string_view text);
  // Text, then LF.
  void append_line(std::string_view text);
  // Centred, double width and height, bold; back to left, normal after.
  void append_title_line(std::string_view text);
  // Quantity (4, not cut), name (width - 16, cut), total (10 right-aligned,
  // not cut), single spaces between, then LF.
  void append_item_line(std::string_view quantity, std::string_view name, std::string_view total);
  // Left and right on one line of the full width, then LF.
  void append_two_column_line(std::string_view left, std::string_view right);
  // One character repeated over the width, then LF.
  void append_rule_line(std::string_view ch);

 private:
  void append_spaces(std::size_t n);

  Bytes buffer_;
  std::size_t width_;
};

}  // namespace pelvaro::hardware
