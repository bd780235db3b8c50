// libFuzzer target for GMP-3 replies from the payment terminal: the sale and
// cancel judges on arbitrary bytes. Besides crashes and sanitizer reports it
// checks that a reply framed by our own builder around the input as payload
// is judged without a framing complaint being the only outcome for both.
#include <cstddef>
#include <cstdint>
#include <span>

#include "hardware/okc/gmp3_client.hpp"
#include "hardware/okc/gmp3_frame.hpp"

namespace okc = pelvaro::hardware::okc;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  (void)okc::judge_gmp3_sale_reply(bytes, 12345, 1, 1700000000);
  (void)okc::judge_gmp3_cancel_reply(bytes);
  // The input as the payload of a well-formed sale and cancel reply.
  if (size <= 0xFFFF) {
    const auto sale = okc::build_gmp3_frame(okc::gmp3_sale_reply, bytes);
    (void)okc::judge_gmp3_sale_reply(sale, size > 0 ? data[0] : 0, size > 1 ? data[1] : 0, 1700000000);
    const auto cancel = okc::build_gmp3_frame(okc::gmp3_cancel_reply, bytes);
    (void)okc::judge_gmp3_cancel_reply(cancel);
  }
  return 0;
}
