/*
 * Finds embedded files by their path and unpacks them. Single reads go through a binary search and
 * then the decompressor, while list walks the whole table. The provider holds only views into the
 * table, so the table's storage must outlive it.
 */
#include "shell/asset_provider.hpp"

#include <brotli/decode.h>

#include <algorithm>

namespace pelvaro::shell {
namespace {

// "index.html" becomes "/index.html", the form of the table's keys; a key that has its slash stays
// as it is.
std::string with_slash(std::string_view key) {
  std::string k;
  if (!key.starts_with('/')) k.push_back('/');
  k.append(key);
  return k;
}

std::optional<std::string> decompress(const EmbeddedAsset& a) {
  std::string out(a.plain_size, '\0');
  // Goes in as the room in the buffer and comes back as the bytes written. A stream longer than
  // plain_size fails in the decoder, a shorter one fails the comparison.
  std::size_t n = out.size();
  if (BrotliDecoderDecompress(a.stored_size, a.stored, &n, reinterpret_cast<std::uint8_t*>(out.data())) !=
          BROTLI_DECODER_RESULT_SUCCESS ||
      n != a.plain_size) {
    return std::nullopt;
  }
  return out;
}

}  // namespace

const EmbeddedAsset* AssetProvider::find(std::string_view key) const {
  const std::string k = with_slash(key);
  // The search relies on the table being sorted by path, byte by byte. It stops at the first path
  // not below the key, so equality is still to be checked.
  auto it = std::lower_bound(table_.assets.begin(), table_.assets.end(), k,
                             [](const EmbeddedAsset& a, const std::string& k) { return a.path < k; });
  if (it == table_.assets.end() || it->path != k) return nullptr;
  return &*it;
}

std::optional<std::string> AssetProvider::get(std::string_view key) const {
  const EmbeddedAsset* a = find(key);
  if (!a) return std::nullopt;
  return decompress(*a);
}

std::vector<std::pair<std::string, std::string>> AssetProvider::list() const {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& a : table_.assets) {
    // A file that does not unpack is left out, so the list can be shorter than the table.
    if (auto bytes = decompress(a)) out.emplace_back(std::string(a.path), std::move(*bytes));
  }
  return out;
}

std::vector<std::string> AssetProvider::csp_hashes(std::string_view document_key) const {
  std::vector<std::string> out(table_.script_hashes.begin(), table_.script_hashes.end());
  const std::string k = with_slash(document_key);
  for (const auto& d : table_.documents) {
    if (d.document == k) out.insert(out.end(), d.hashes.begin(), d.hashes.end());
  }
  return out;
}

}  // namespace pelvaro::shell
