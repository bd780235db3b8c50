#pragma once
// Binding the local database to its signed-in owner. A different owner gets
// the old data backed up, then the business tables and the seller identity
// emptied, and only when the caller says so: the pages ask the user first.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "db/db_state.hpp"
#include "json/record.hpp"

namespace pelvaro::core {

// The account the local data belong to: its identifier and the name the
// pages gave with it (empty for a binding made without one).
struct TenantOwner {
  std::string uid;
  std::string name;
};

struct TenantBinding {
  std::string uid;          // trimmed
  std::string name;         // trimmed, at most kOwnerNameMax bytes
  bool replace_owner = false;
};

inline constexpr std::size_t kOwnerNameMax = 200;

// Answers true when a reset was done. Another owner's data are set aside
// and emptied only with `replaceOwner` true; without it the binding is
// refused in words that name the account the data belong to. Binding the
// owner again writes nothing unless its name changed.
[[nodiscard]] db::DbResult<bool> bind_local_db_tenant(const db::DbState& db, std::string_view uid,
                                                      const std::optional<std::string>& name,
                                                      std::optional<bool> replace_owner);

// get_local_db_tenant: the recorded owner, or none, on a pool connection (so
// it answers while the writer waits on a lock).
[[nodiscard]] db::DbResult<std::optional<TenantOwner>> get_local_db_tenant(const db::DbState& db);

// The writer job; `backup_dir` is where the copy of the old owner's data goes.
[[nodiscard]] db::DbResult<bool> bind_local_db_tenant_job(db::Connection& conn, const TenantBinding& binding,
                                                          const std::optional<std::filesystem::path>& backup_dir);

// <data folder>/Pelvaro/backups, or none when there is no data folder.
std::optional<std::filesystem::path> tenant_backup_dir();

// Keeps A-Z, a-z, 0-9, '-' and '_', at most 36 of them.
std::string tenant_safe_id(std::string_view uid);

}  // namespace pelvaro::core

template <>
struct pelvaro::json::Record<pelvaro::core::TenantOwner> {
  using T = pelvaro::core::TenantOwner;
  static constexpr std::string_view name = "TenantOwner";
  static constexpr auto fields = std::tuple{field("uid", &T::uid), field("name", &T::name)};
};
