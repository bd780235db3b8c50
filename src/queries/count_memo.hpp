#pragma once
// Totals remembered on one connection for one statement text and its values,
// valid while the database has not changed (PRAGMA data_version).
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace pelvaro::queries {

class CountMemo {
 public:
  std::optional<std::int64_t> find(const std::string& key, std::int64_t data_version) const;
  void remember(std::string key, std::int64_t data_version, std::int64_t total);

 private:
  std::map<std::string, std::pair<std::int64_t, std::int64_t>> totals_;  // key -> (data_version, total)
};

}  // namespace pelvaro::queries
