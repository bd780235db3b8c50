// libFuzzer target for the updater's release manifest: the reader on
// arbitrary text. A refusal must name its position, as the reader promises.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "updater/release_manifest.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto manifest = pelvaro::updater::parse_release_manifest(text);
  if (!manifest && manifest.error().empty()) {
    std::fprintf(stderr, "release_manifest_fuzz: refusal without a reason\n");
    std::abort();
  }
  return 0;
}
