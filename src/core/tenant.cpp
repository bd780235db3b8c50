#include "core/tenant.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "db/transaction.hpp"
#include "db/try.hpp"
#include "platform/clock.hpp"
#include "platform/data_dir.hpp"
#include "platform/log.hpp"
#include "platform/text.hpp"
#include "queries/runner.hpp"

namespace pelvaro::core {
namespace fs = std::filesystem;

namespace {

// Children before parents, so no foreign key refuses a delete.
constexpr const char* kResetTables[] = {
    "journal_entry_lines", "journal_entries", "invoice_items",     "invoices",          "sale_items",
    "earchive_invoices",   "sales",           "outbox_events",     "expenses",          "cheques_promissory",
    "cash_bank_transactions", "account_transactions", "customer_ledger_entries", "customers", "stock_count_lines",
    "stock_counts",        "stock_transfers", "stock_movements",   "warehouse_stocks",  "barcodes",
    "product_variants",    "product_templates", "products",        "draft_cart_items",
};

[[nodiscard]] db::DbResult<void> write_owner(db::Connection& conn, const std::string& uid) {
  auto st =
      TRY(conn.prepare("INSERT OR REPLACE INTO _system_meta (key, value, updated_at) VALUES ('owner_uid', ?1, ?2)"));
  TRY_VOID(st.bind_all(uid, platform::unix_now()));
  return st.run();
}

// Only "no row" and NULL mean there is no owner; any other failure is real.
[[nodiscard]] db::DbResult<std::optional<std::string>> stored_owner(db::Connection& conn) {
  auto owner = queries::query_row(conn, "SELECT value FROM _system_meta WHERE key = 'owner_uid' LIMIT 1;",
                                  [](const queries::Row& r) { return r.opt_text(0); });
  if (!owner) {
    if (owner.error().is_no_rows()) return std::optional<std::string>{};
    return std::unexpected(owner.error());
  }
  return *owner;
}

// A fresh private file that the copy goes into; an existing name is never
// overwritten but gets a numeric suffix.
[[nodiscard]] db::DbResult<fs::path> reserve_backup_file(const fs::path& dir, const std::string& safe_id) {
  const std::string stem = fmt::format("pelvaro_tenant_{}_{}", safe_id, platform::unix_now());
  for (int n = 0; n < 1000; ++n) {
    fs::path candidate = dir / (n == 0 ? stem + ".db" : fmt::format("{}_{}.db", stem, n));
    int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      return candidate;
    }
    if (errno != EEXIST) return std::unexpected(db::DbError::io(fmt::format("Kiracı yedeği alınamadı: {}", std::strerror(errno))));
  }
  return std::unexpected(db::DbError::io("Kiracı yedeği alınamadı: yedek dosya adı bulunamadı"));
}

[[nodiscard]] db::DbResult<void> backup(db::Connection& conn, const std::optional<fs::path>& dir, const std::string& old_owner) {
  if (!dir) return std::unexpected(db::DbError::io("Kiracı yedeği alınamadı: veri klasörü bulunamadı"));
  if (auto ec = platform::create_private_dirs(*dir)) {
    return std::unexpected(db::DbError::io(fmt::format("Kiracı yedeği alınamadı: {}", ec.message())));
  }
  auto file = TRY(reserve_backup_file(*dir, tenant_safe_id(old_owner)));
  auto st = conn.prepare("VACUUM INTO ?1;");
  db::DbResult<void> copied = st ? st->bind_all(file.string()) : db::DbResult<void>(std::unexpected(st.error()));
  if (copied) copied = st->run();
  if (!copied) {
    std::error_code ec;
    fs::remove(file, ec);
    return std::unexpected(db::DbError::io(fmt::format("Kiracı yedeği alınamadı: {}", copied.error().message)));
  }
  return {};
}

}  // namespace

std::string tenant_safe_id(std::string_view uid) {
  std::string out;
  for (char c : uid) {
    bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!keep) continue;
    out += c;
    if (out.size() == 36) break;
  }
  return out;
}

std::optional<fs::path> tenant_backup_dir() {
  auto data = platform::local_app_data();
  if (!data) return std::nullopt;
  return *data / "Pelvaro" / "backups";
}

db::DbResult<bool> bind_local_db_tenant_job(db::Connection& conn, const std::string& uid,
                                            const std::optional<fs::path>& backup_dir) {
  auto owner = TRY(stored_owner(conn));
  if (!owner || platform::is_blank(*owner) || *owner == uid) {
    TRY_VOID(write_owner(conn, uid));
    return false;
  }
  // The reset is destructive: it runs only once the old data is safely copied.
  TRY_VOID(backup(conn, backup_dir, *owner));

  auto tx = TRY(db::Transaction::begin(conn));
  for (const char* table : kResetTables) {
    TRY_VOID(conn.exec(fmt::format("DELETE FROM {};", table)));
  }
  for (const char* sql : {"DELETE FROM accounts WHERE id != 'acc-retail-generic';",
                          "UPDATE accounts SET current_balance = 0 WHERE id = 'acc-retail-generic';",
                          "UPDATE cash_bank_accounts SET balance = 0;"}) {
    TRY_VOID(conn.exec(sql));
  }
  TRY_VOID(write_owner(conn, uid));
  TRY_VOID(tx.commit());
  platform::logger("pelvaro_pos")->info("yerel veritabanı yeni bir hesaba bağlandı; önceki veriler yedeklendi ve temizlendi");
  return true;
}

db::DbResult<bool> bind_local_db_tenant(const db::DbState& db, std::string_view uid) {
  std::string trimmed = platform::trim(uid);
  if (trimmed.empty() || trimmed == "default-owner") return false;
  auto dir = tenant_backup_dir();
  return db.write([trimmed = std::move(trimmed), dir](db::Connection& conn) {
    return bind_local_db_tenant_job(conn, trimmed, dir);
  });
}

}  // namespace pelvaro::core
