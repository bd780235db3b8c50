#pragma once
// The front-end's files as the build embeds them: one Brotli stream per file,
// keyed by its absolute path ("/index.html"), and the script hashes that
// extend the documents' script-src. The table itself is generated at build
// time (library pelvaro_assets); embedded_asset_table() returns it.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace pelvaro::shell {

struct EmbeddedAsset {
  std::string_view path;        // "/assets/index-abc.js"
  const std::uint8_t* stored;   // Brotli stream (files with equal bytes share one)
  std::size_t stored_size;
  std::size_t plain_size;
};

// The hash sources of one HTML document's inline scripts.
struct DocumentHashes {
  std::string_view document;  // "/index.html"
  std::span<const std::string_view> hashes;
};

struct AssetDescriptor {
  std::span<const EmbeddedAsset> assets;         // sorted by path
  std::span<const std::string_view> script_hashes;  // "'sha256-…'", one per .js file, table order
  std::span<const DocumentHashes> documents;
  std::string_view source_dir;                    // the folder the build took the files from
};

// Defined by the generated table.
AssetDescriptor embedded_asset_table();

}  // namespace pelvaro::shell
