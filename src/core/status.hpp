/*
 * Plain result structs for the two status commands, each paired with a JSON record that ties its
 * members to keys of the same spelling. A new member stays out of that record until it is listed
 * there too.
 */
#pragma once
// The two commands that show the core is alive.
#include <cstdint>
#include <optional>
#include <string>

#include "db/db_state.hpp"
#include "json/record.hpp"

namespace pelvaro::core {

struct DbHealthReport {
  // READ_ONLY exactly when read_only_reason is set, otherwise ONLINE; a failed required query
  // gives an error instead of a report.
  std::string status;
  bool wal_mode = false;
  // Filled from the read pool's max_size, so it is the pool's capacity and not a count of
  // connections in use.
  std::uint32_t active_readers = 0;
  bool schema_ready = false;
  // Zero also stands for a failed count, here and in total_variants, so it does not prove an empty
  // catalog.
  std::int64_t total_products = 0;
  std::int64_t total_variants = 0;
  // With READ_ONLY: why, and what to do, as a refused sale is told.
  std::optional<std::string> read_only_reason;
};

struct SystemInfo {
  std::string status;
  std::string core_version;
  std::string app_name;
  std::string os;
  std::uint64_t timestamp = 0;
};

SystemInfo system_info_now();
[[nodiscard]] db::DbResult<DbHealthReport> db_status(const db::DbState& db);

}  // namespace pelvaro::core

template <>
struct pelvaro::json::Record<pelvaro::core::DbHealthReport> {
  using T = pelvaro::core::DbHealthReport;
  static constexpr std::string_view name = "DbHealthReport";
  static constexpr auto fields = std::tuple{
      field("status", &T::status),         field("wal_mode", &T::wal_mode),
      field("active_readers", &T::active_readers), field("schema_ready", &T::schema_ready),
      field("total_products", &T::total_products), field("total_variants", &T::total_variants),
      field("read_only_reason", &T::read_only_reason),
  };
};

template <>
struct pelvaro::json::Record<pelvaro::core::SystemInfo> {
  using T = pelvaro::core::SystemInfo;
  static constexpr std::string_view name = "SystemInfo";
  static constexpr auto fields = std::tuple{
      field("status", &T::status), field("core_version", &T::core_version), field("app_name", &T::app_name),
      field("os", &T::os),         field("timestamp", &T::timestamp),
  };
};
