#pragma once
// Reads the embedded front-end: exact-key lookup in the table, decompressed
// anew on every call (nothing is cached), and the hash sources that extend a
// document's script-src.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/asset_table.hpp"

namespace pelvaro::shell {

class AssetProvider {
 public:
  explicit AssetProvider(AssetDescriptor table) : table_(table) {}

  // The plain bytes of the file, or nothing. The key gets a leading "/" when
  // it lacks one; a stream that does not decompress counts as missing.
  std::optional<std::string> get(std::string_view key) const;
  // Every (key, plain bytes) pair in table order.
  std::vector<std::pair<std::string, std::string>> list() const;
  // The scripts' hash sources, then the document's own inline-script ones.
  std::vector<std::string> csp_hashes(std::string_view document_key) const;
  const AssetDescriptor& table() const { return table_; }

 private:
  const EmbeddedAsset* find(std::string_view key) const;
  AssetDescriptor table_;
};

}  // namespace pelvaro::shell
