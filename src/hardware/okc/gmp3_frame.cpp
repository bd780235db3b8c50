/*
 * Builds request frames and computes the checksum that also verifies replies. The CRC runs over
 * the frame's own bytes after the start marker, so code, length and payload must be in place
 * before it is computed, and the end marker follows it. The lookup table is made at compile time.
 */
#include "hardware/okc/gmp3_frame.hpp"

#include <array>

namespace pelvaro::hardware::okc {
namespace {

constexpr std::array<std::uint16_t, 256> make_crc_table() {
  std::array<std::uint16_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint16_t reg = static_cast<std::uint16_t>(i << 8);
    for (int bit = 0; bit < 8; ++bit) {
      // When the top bit is shifted out, the polynomial is folded in. For i = 1 seven shifts give
      // 0x8000, and the eighth yields 0x1021.
      reg = (reg & 0x8000) != 0 ? static_cast<std::uint16_t>((reg << 1) ^ 0x1021) : static_cast<std::uint16_t>(reg << 1);
    }
    table[i] = reg;
  }
  return table;
}

constexpr std::array<std::uint16_t, 256> crc_table = make_crc_table();
static_assert(crc_table[1] == 0x1021 && crc_table[255] == 0x1EF0);

}  // namespace

std::uint16_t gmp3_crc16(std::span<const std::uint8_t> bytes) {
  std::uint16_t reg = 0xFFFF;
  for (const std::uint8_t b : bytes) {
    // The register's top byte combined with the input byte picks the entry that replaces eight
    // single-bit steps.
    reg = static_cast<std::uint16_t>((reg << 8) ^ crc_table[((reg >> 8) ^ b) & 0xFF]);
  }
  return reg;
}

std::vector<std::uint8_t> build_gmp3_frame(std::uint8_t code, std::span<const std::uint8_t> payload) {
  const auto len = static_cast<std::uint16_t>(payload.size() & 0xFFFF);
  std::vector<std::uint8_t> frame;
  frame.reserve(payload.size() + gmp3_frame_overhead);
  frame.push_back(gmp3_stx);
  frame.push_back(code);
  frame.push_back(static_cast<std::uint8_t>(len >> 8));
  frame.push_back(static_cast<std::uint8_t>(len & 0xFF));
  frame.insert(frame.end(), payload.begin(), payload.end());
  const std::uint16_t crc = gmp3_crc16(std::span(frame).subspan(1));
  frame.push_back(static_cast<std::uint8_t>(crc >> 8));
  frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
  frame.push_back(gmp3_etx);
  return frame;
}

std::vector<std::uint8_t> gmp3_sale_payload(std::int64_t amount_kurus, std::uint8_t installment) {
  std::vector<std::uint8_t> payload(9);
  const auto amount = static_cast<std::uint64_t>(amount_kurus);
  // Shifts fall from 56 to 0, so 12345 (0x3039) becomes six zero bytes, then 30 39.
  for (int i = 0; i < 8; ++i) payload[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(amount >> (56 - 8 * i));
  payload[8] = installment;
  return payload;
}

}  // namespace pelvaro::hardware::okc
