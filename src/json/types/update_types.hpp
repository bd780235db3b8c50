#pragma once
// The updater's records (lower camel case keys) and the progress of a
// catalog snapshot import (snake case keys, capitalised stage names).
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "json/record.hpp"

namespace pelvaro {

// The release manifest, read straight from its downloaded text. Checks on
// the values (allowed hosts, digest form, version form) are the updater's.
struct ReleaseManifest {
  std::string version;  // "1.0.5", optionally with leading "v"
  std::string url;
  std::string sha256;   // hexadecimal, either case
  std::optional<std::uint64_t> size;
  std::optional<std::string> published_at;
  std::optional<std::string> release_notes;
  std::optional<bool> mandatory;  // none counts as false
  friend bool operator==(const ReleaseManifest&, const ReleaseManifest&) = default;
};

// check_app_update.
struct UpdateCheckResult {
  std::string current_version;
  std::string latest_version;
  bool update_available = false;
  std::string download_url;
  std::string sha256;  // trimmed, lower case
  std::optional<std::uint64_t> size_bytes;
  std::optional<std::string> published_at;
  std::optional<std::string> release_notes;
  bool mandatory = false;
  friend bool operator==(const UpdateCheckResult&, const UpdateCheckResult&) = default;
};

// Payload of "app-update-progress".
struct UpdateProgress {
  std::string stage;  // "downloading", "verifying" or "installing"
  std::uint64_t downloaded_bytes = 0;
  std::uint64_t total_bytes = 0;
  std::uint8_t percent = 0;
  friend bool operator==(const UpdateProgress&, const UpdateProgress&) = default;
};

enum class BootstrapStage : std::uint8_t { Idle, Downloading, Decompressing, Attaching, Merging, Completed, Failed };

// Payload of "bootstrap_progress". The counts are always 0 here; the totals
// reach the caller in the import command's result.
struct BootstrapProgress {
  BootstrapStage stage = BootstrapStage::Idle;
  std::uint8_t percent = 0;
  std::string message;
  std::uint64_t templates_imported = 0;
  std::uint64_t variants_imported = 0;
  std::uint64_t barcodes_imported = 0;
  double duration_ms = 0.0;
  friend bool operator==(const BootstrapProgress&, const BootstrapProgress&) = default;
};

}  // namespace pelvaro

namespace pelvaro::json {

template <>
struct Record<ReleaseManifest> {
  using T = ReleaseManifest;
  static constexpr std::string_view name = "ReleaseManifest";
  static constexpr auto fields = std::tuple{
      field("version", &T::version),
      field("url", &T::url),
      field("sha256", &T::sha256),
      field("size", &T::size),
      field("publishedAt", &T::published_at),
      field("releaseNotes", &T::release_notes),
      field("mandatory", &T::mandatory),
  };
};

template <>
struct Record<UpdateCheckResult> {
  using T = UpdateCheckResult;
  static constexpr std::string_view name = "UpdateCheckResult";
  static constexpr auto fields = std::tuple{
      field("currentVersion", &T::current_version),
      field("latestVersion", &T::latest_version),
      field("updateAvailable", &T::update_available),
      field("downloadUrl", &T::download_url),
      field("sha256", &T::sha256),
      field("sizeBytes", &T::size_bytes),
      field("publishedAt", &T::published_at),
      field("releaseNotes", &T::release_notes),
      field("mandatory", &T::mandatory),
  };
};

template <>
struct Record<UpdateProgress> {
  using T = UpdateProgress;
  static constexpr std::string_view name = "UpdateProgress";
  static constexpr auto fields = std::tuple{
      field("stage", &T::stage),
      field("downloadedBytes", &T::downloaded_bytes),
      field("totalBytes", &T::total_bytes),
      field("percent", &T::percent),
  };
};

template <>
struct UnitEnum<BootstrapStage> {
  static constexpr std::string_view name = "BootstrapStage";
  static constexpr std::array variants{
      UnitVariant<BootstrapStage>{"Idle", BootstrapStage::Idle},
      UnitVariant<BootstrapStage>{"Downloading", BootstrapStage::Downloading},
      UnitVariant<BootstrapStage>{"Decompressing", BootstrapStage::Decompressing},
      UnitVariant<BootstrapStage>{"Attaching", BootstrapStage::Attaching},
      UnitVariant<BootstrapStage>{"Merging", BootstrapStage::Merging},
      UnitVariant<BootstrapStage>{"Completed", BootstrapStage::Completed},
      UnitVariant<BootstrapStage>{"Failed", BootstrapStage::Failed},
  };
};

template <>
struct Record<BootstrapProgress> {
  using T = BootstrapProgress;
  static constexpr std::string_view name = "BootstrapProgress";
  static constexpr auto fields = std::tuple{
      field("stage", &T::stage),
      field("percent", &T::percent),
      field("message", &T::message),
      field("templates_imported", &T::templates_imported),
      field("variants_imported", &T::variants_imported),
      field("barcodes_imported", &T::barcodes_imported),
      field("duration_ms", &T::duration_ms),
  };
};

}  // namespace pelvaro::json
