/*
 * Keeps one total per key and gives it back only while the caller's data version equals the stored
 * one.
 */
#include "queries/count_memo.hpp"

namespace pelvaro::queries {

std::optional<std::int64_t> CountMemo::find(const std::string& key, std::int64_t data_version) const {
  auto it = totals_.find(key);
  if (it == totals_.end() || it->second.first != data_version) return std::nullopt;
  return it->second.second;
}

void CountMemo::remember(std::string key, std::int64_t data_version, std::int64_t total) {
  // At 64 keys a new one empties the whole map first; updating a known key does not.
  if (totals_.size() >= 64 && !totals_.contains(key)) totals_.clear();
  totals_[std::move(key)] = {data_version, total};
}

}  // namespace pelvaro::queries
