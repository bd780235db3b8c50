#pragma once
// GMP-3 frames: STX, message code, 16-bit big-endian payload length, payload,
// CRC-16/CCITT-FALSE over code, length and payload (most significant byte
// first), ETX. No byte stuffing: any value may occur inside payload and CRC.
#include <cstdint>
#include <span>
#include <vector>

namespace pelvaro::hardware::okc {

inline constexpr std::uint8_t gmp3_stx = 0x02;
inline constexpr std::uint8_t gmp3_etx = 0x03;
inline constexpr std::uint8_t gmp3_sale_request = 0x10;
inline constexpr std::uint8_t gmp3_sale_reply = 0x11;
inline constexpr std::uint8_t gmp3_cancel_request = 0x20;
inline constexpr std::uint8_t gmp3_cancel_reply = 0x21;
// STX, code, two length bytes, two CRC bytes, ETX.
inline constexpr std::size_t gmp3_frame_overhead = 7;

// CRC-16/CCITT-FALSE: polynomial 0x1021, initial 0xFFFF, no reflection, no
// final XOR ("123456789" gives 0x29B1).
std::uint16_t gmp3_crc16(std::span<const std::uint8_t> bytes);

// The complete frame. The length field keeps the low 16 bits of the
// payload's length; callers refuse longer payloads before framing.
std::vector<std::uint8_t> build_gmp3_frame(std::uint8_t code, std::span<const std::uint8_t> payload);

// The sale request payload: the amount as 8 bytes big-endian, then the
// installment count.
std::vector<std::uint8_t> gmp3_sale_payload(std::int64_t amount_kurus, std::uint8_t installment);

}  // namespace pelvaro::hardware::okc
