#include "core/tenant.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "db/execute.hpp"
#include "db/transaction.hpp"
#include "db/try.hpp"
#include "invoicing/issued_documents.hpp"
#include "platform/clock.hpp"
#include "platform/data_dir.hpp"
#include "platform/log.hpp"
#include "platform/system_error_text.hpp"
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

[[nodiscard]] db::DbResult<void> write_meta(db::Connection& conn, std::string_view key, const std::string& value) {
  auto st = TRY(conn.prepare("INSERT OR REPLACE INTO _system_meta (key, value, updated_at) VALUES (?1, ?2, ?3)"));
  TRY_VOID(st.bind_all(key, value, platform::unix_now()));
  return st.run();
}

[[nodiscard]] db::DbResult<void> write_owner(db::Connection& conn, const TenantBinding& b) {
  TRY_VOID(write_meta(conn, "owner_uid", b.uid));
  if (b.name.empty()) return {};
  return write_meta(conn, "owner_name", b.name);
}

// Only "no row" and NULL mean there is no value; any other failure is real.
[[nodiscard]] db::DbResult<std::optional<std::string>> stored_meta(db::Connection& conn, std::string_view key) {
  auto value = queries::query_row(conn, "SELECT value FROM _system_meta WHERE key = ?1 LIMIT 1;",
                                  [](const queries::Row& r) { return r.opt_text(0); }, key);
  if (!value) {
    if (value.error().is_no_rows()) return std::optional<std::string>{};
    return std::unexpected(value.error());
  }
  return *value;
}

[[nodiscard]] db::DbResult<std::optional<TenantOwner>> read_owner(db::Connection& conn) {
  auto uid = TRY(stored_meta(conn, "owner_uid"));
  if (!uid || platform::is_blank(*uid)) return std::optional<TenantOwner>{};
  auto name = TRY(stored_meta(conn, "owner_name"));
  return std::optional<TenantOwner>{TenantOwner{*uid, name.value_or("")}};
}

// The refusal while another account's data are in the file and the caller
// has not said to set them aside.
db::DbError owned_by_another(const TenantOwner& owner) {
  const std::string& who = owner.name.empty() ? owner.uid : owner.name;
  return db::DbError::validation(fmt::format(
      "Bu kasadaki veriler başka bir hesaba ait: {}. Bu hesapla devam etmek o verileri yedekleyip kasadan siler; "
      "önce onayınız istenir.",
      who));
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
    if (errno != EEXIST) return std::unexpected(db::DbError::io(fmt::format("Kiracı yedeği alınamadı: {}", platform::system_error_text(errno))));
  }
  return std::unexpected(db::DbError::io("Kiracı yedeği alınamadı: yedek dosya adı bulunamadı"));
}

[[nodiscard]] db::DbResult<void> backup(db::Connection& conn, const std::optional<fs::path>& dir, const std::string& old_owner) {
  if (!dir) return std::unexpected(db::DbError::io("Kiracı yedeği alınamadı: veri klasörü bulunamadı"));
  if (auto ec = platform::create_private_dirs(*dir)) {
    return std::unexpected(db::DbError::io(fmt::format("Kiracı yedeği alınamadı: {}", platform::system_error_text(ec))));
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

db::DbResult<bool> bind_local_db_tenant_job(db::Connection& conn, const TenantBinding& binding,
                                            const std::optional<fs::path>& backup_dir) {
  auto owner = TRY(read_owner(conn));
  if (!owner) {
    TRY_VOID(write_owner(conn, binding));
    return false;
  }
  if (owner->uid == binding.uid) {
    // The same owner: nothing is written, so a start on a file that is busy
    // or read-only binds all the same. Only a new name is kept, and a name
    // that cannot be written now is kept the next time.
    if (!binding.name.empty() && owner->name != binding.name) {
      if (auto named = write_meta(conn, "owner_name", binding.name); !named) {
        platform::logger("pelvaro_pos")->warn("hesap adı kaydedilemedi: {}", named.error().debug());
      }
    }
    return false;
  }
  if (!binding.replace_owner) return std::unexpected(owned_by_another(*owner));
  // The reset is destructive: it runs only once the old data is safely copied.
  TRY_VOID(backup(conn, backup_dir, owner->uid));

  auto tx = TRY(db::Transaction::begin(conn));
  for (const char* table : kResetTables) {
    TRY_VOID(conn.exec(fmt::format("DELETE FROM {};", table)));
  }
  // The seller named on invoices is the old shop's, and so is the owner's name.
  for (const char* sql : {"DELETE FROM accounts WHERE id != 'acc-retail-generic';",
                          "UPDATE accounts SET current_balance = 0 WHERE id = 'acc-retail-generic';",
                          "UPDATE cash_bank_accounts SET balance = 0;",
                          "DELETE FROM _system_meta WHERE key IN ('seller_identity', 'owner_name');"}) {
    TRY_VOID(conn.exec(sql));
  }
  // The documents kept for the old shop's approved invoices go with them.
  TRY_VOID(db::execute(conn, "DELETE FROM _system_meta WHERE key GLOB ?1", invoicing::kIssuedDocumentKeys));
  TRY_VOID(write_owner(conn, binding));
  TRY_VOID(tx.commit());
  platform::logger("pelvaro_pos")->info("yerel veritabanı yeni bir hesaba bağlandı; önceki veriler yedeklendi ve temizlendi");
  return true;
}

db::DbResult<bool> bind_local_db_tenant(const db::DbState& db, std::string_view uid, const std::optional<std::string>& name,
                                        std::optional<bool> replace_owner) {
  TenantBinding binding{platform::trim(uid), platform::cut_utf8(platform::trim(name.value_or("")), kOwnerNameMax),
                        replace_owner.value_or(false)};
  if (binding.uid.empty() || binding.uid == "default-owner") return false;
  auto dir = tenant_backup_dir();
  return db.write([binding = std::move(binding), dir](db::Connection& conn) {
    return bind_local_db_tenant_job(conn, binding, dir);
  });
}

db::DbResult<std::optional<TenantOwner>> get_local_db_tenant(const db::DbState& db) {
  return queries::pooled(db, [](db::Connection& c) { return read_owner(c); });
}

}  // namespace pelvaro::core
