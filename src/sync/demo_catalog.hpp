#pragma once
// The demo catalog: 50 models with 20 variants each and one barcode per
// variant, built on a connection of its own in a private temporary folder,
// packed as a catalog package and imported like a downloaded one.
#include <expected>
#include <filesystem>
#include <string>

#include "db/db_state.hpp"
#include "json/types/sale_types.hpp"
#include "platform/app_handle.hpp"

namespace pelvaro::sync {

inline constexpr int kDemoModels = 50;
inline constexpr int kDemoVariantsPerModel = 20;

// Builds the demo database (the package's three tables, then the demo rows
// in one transaction) at `database`. The error is the text the command
// answers: SQLite's own.
[[nodiscard]] std::expected<void, std::string> build_demo_catalog_database(const std::filesystem::path& database);

// The command. Failures answer the texts of the failing step: the system's
// or SQLite's own text for the folder and the demo database, the DbError
// display for the package and the import.
[[nodiscard]] std::expected<CatalogImportResult, std::string> bootstrap_demo_snapshot(platform::AppHandle& app, const db::DbState& db);

}  // namespace pelvaro::sync
