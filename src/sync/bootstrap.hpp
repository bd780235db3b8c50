#pragma once
// The catalog snapshot import: a zstd-compressed SQLite file, downloaded from
// the catalog hosts or taken from a package this program built, unpacked in a
// private temporary folder, checked, and merged into product_templates,
// product_variants and barcodes in one transaction (sync/catalog_merge).
// Progress goes to the pages as "bootstrap_progress" events.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/app_handle.hpp"
#include "platform/temp_dir.hpp"
#include "db/connection.hpp"
#include "db/db_state.hpp"
#include "json/types/sale_types.hpp"
#include "json/types/update_types.hpp"
#include "sync/catalog_merge.hpp"

namespace pelvaro::sync {

inline constexpr std::uint64_t kMaxUnpackedSnapshotBytes = 268'435'456;  // 256 MiB
inline constexpr std::string_view kBootstrapProgressEvent = "bootstrap_progress";

using BootstrapClock = std::chrono::steady_clock;

// Sends one progress event (counts 0, duration since `started`); nothing
// without a handle.
void emit_bootstrap_progress(platform::AppHandle* app, BootstrapClock::time_point started, BootstrapStage stage,
                             std::uint8_t percent, std::string message);

// Unpacks the zstd stream at `package` into `output` (created or truncated)
// through 8 KiB buffers. More than max_bytes of unpacked data is refused and
// the output file removed.
[[nodiscard]] db::DbResult<void> decompress_catalog_package(const std::filesystem::path& package, const std::filesystem::path& output,
                                              std::uint64_t max_bytes = kMaxUnpackedSnapshotBytes);

// Writes `source` as one zstd stream (level 3) to `package`. Io on any failure.
[[nodiscard]] db::DbResult<void> compress_catalog_package(const std::filesystem::path& source, const std::filesystem::path& package);

// A package fetched (a local package wins over a URL), checked and unpacked
// into a private folder of its own, which goes when this ends: the stages
// before the merge, which need no database connection.
struct PreparedCatalog {
  platform::PrivateTempDir dir;
  std::filesystem::path database;     // the unpacked snapshot
  BootstrapClock::time_point started;  // the import's start, for its progress events
  bool checked = false;                // passed the whole package check already
};
[[nodiscard]] db::DbResult<PreparedCatalog> prepare_catalog_package(
    const std::optional<std::string>& download_url, const std::optional<std::filesystem::path>& local_package,
    platform::AppHandle* app);

// The merge of a prepared package on the writer's connection, in its one
// transaction, with the last progress events.
[[nodiscard]] db::DbResult<CatalogImportResult> merge_prepared_catalog(const PreparedCatalog& prepared,
                                                                       platform::AppHandle* app, db::Connection& conn);

// The whole import on the writer's connection. A local package wins over a URL.
[[nodiscard]] db::DbResult<CatalogImportResult> run_catalog_bootstrap(const std::optional<std::string>& download_url,
                                                        const std::optional<std::filesystem::path>& local_package,
                                                        platform::AppHandle* app, db::Connection& conn);

// The command: the package downloaded, checked and unpacked on the caller's
// thread, then one writer job that merges it.
[[nodiscard]] db::DbResult<CatalogImportResult> trigger_catalog_bootstrap(platform::AppHandle& app, const db::DbState& db,
                                                            std::optional<std::string> download_url);

}  // namespace pelvaro::sync
