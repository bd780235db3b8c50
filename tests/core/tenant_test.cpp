/*
 * Drives the command that ties a till's local database to an account, and checks what becomes of
 * the data when the account changes. The tests call bind_local_db_tenant through the fixture:
 * false means the data stayed, true means they were backed up to a file and cleared for the new
 * owner. The owner is kept in _system_meta under owner_uid and owner_name, read here directly or
 * through get_local_db_tenant. A bind by another owner is refused first, so a test that wants the
 * reset passes replaceOwner. Backups land below a temporary folder that the fixture puts into
 * LOCALAPPDATA.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <future>

#include "core/tenant.hpp"
#include "db/database.hpp"
#include "db/transaction.hpp"
#include "support/core_fixture.hpp"

namespace pelvaro::core {
namespace {

namespace fs = std::filesystem;

class TenantTest : public test::CoreFixture {
 protected:
  // The variable is set before the base SetUp, so that whatever the core fixture starts already
  // sees the temporary folder and no backup is written to a real one.
  void SetUp() override {
    setenv("LOCALAPPDATA", dir_.file("appdata").c_str(), 1);
    CoreFixture::SetUp();
  }
  // The reverse of SetUp: the core fixture is taken down while the variable still points to the
  // temporary folder.
  void TearDown() override {
    CoreFixture::TearDown();
    unsetenv("LOCALAPPDATA");
  }
  fs::path backups() const { return dir_.path() / "appdata" / "Pelvaro" / "backups"; }
  std::vector<fs::path> backup_files() const {
    std::vector<fs::path> out;
    // With an error code the iterator of a missing folder is simply at its end, so a test in which
    // no backup was made gets an empty list instead of an exception.
    std::error_code ec;
    for (auto& e : fs::directory_iterator(backups(), ec)) out.push_back(e.path());
    return out;
  }
  // Puts a row into each kind of data a reset must clear: a customer, an event waiting to be sent,
  // a supplier with a balance, and money in the cash and bank accounts that exist already.
  void seed_business_rows() {
    exec(R"sql(
      INSERT INTO customers (id, name, created_at) VALUES ('cust-x', 'Ayşe', 0);
      INSERT INTO outbox_events (event_id, idempotency_key, aggregate_type, aggregate_id, payload, status, retry_count, created_at)
        VALUES ('e1', 'k1', 'SALE', 's1', '{}', 'PENDING', 0, 0);
      INSERT INTO accounts (id, account_type, code, name, current_balance, created_at)
        VALUES ('acc-x', 'SUPPLIER', 'C1', 'Tedarikçi', 500, 0);
      UPDATE cash_bank_accounts SET balance = 12345;
    )sql");
  }
};

TEST_F(TenantTest, BlankAndDefaultOwnerDoNothing) {
  // The raw strings carry their own JSON quotes, so the first case sends {"uid":""}. The padded
  // ones show that blanks are trimmed before the value is compared.
  for (const char* uid : {R"("")", R"("   ")", R"("default-owner")", R"("  default-owner ")"}) {
    EXPECT_EQ(ok("bind_local_db_tenant", std::string(R"({"uid":)") + uid + "}"), "false") << uid;
  }
  EXPECT_EQ(query_int("SELECT count(*) FROM _system_meta WHERE key = 'owner_uid'"), 0);
}

TEST_F(TenantTest, FirstBindRecordsSameBindConfirms) {
  // False here means that nothing was reset, not that the bind failed: the trimmed id is stored
  // all the same.
  EXPECT_EQ(ok("bind_local_db_tenant", R"({"uid":"  user-1 "})"), "false");
  EXPECT_EQ(query_text("SELECT value FROM _system_meta WHERE key = 'owner_uid'"), "user-1");
  EXPECT_EQ(ok("bind_local_db_tenant", R"({"uid":"user-1"})"), "false");
  EXPECT_TRUE(backup_files().empty());
}

TEST_F(TenantTest, DifferentOwnerBacksUpThenResets) {
  ASSERT_EQ(ok("bind_local_db_tenant", R"({"uid":"Old Owner/ç:1"})"), "false");
  seed_business_rows();
  // Identifiers differing only in case are different owners.
  EXPECT_EQ(ok("bind_local_db_tenant", R"({"uid":"old owner/ç:1","replaceOwner":true})"), "true");

  auto files = backup_files();
  ASSERT_EQ(files.size(), 1u);
  const std::string name = files[0].filename().string();
  // The file name carries the old owner's id with the blank, the slash, the ç and the colon
  // dropped: "Old Owner/ç:1" becomes OldOwner1. What follows the last underscore is left open.
  EXPECT_EQ(name.rfind("pelvaro_tenant_OldOwner1_", 0), 0u) << name;
  struct stat st {};
  ASSERT_EQ(stat(files[0].c_str(), &st), 0);
  // The mask drops the file type that st_mode also holds. The backup contains a shop's customers
  // and accounts, so group and others get no access to it.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // The backup holds the old rows.
  auto backup = db::Connection::open(files[0].string());
  ASSERT_TRUE(backup);
  auto st1 = backup->prepare("SELECT (SELECT count(*) FROM customers WHERE id = 'cust-x'), (SELECT count(*) FROM outbox_events)");
  ASSERT_TRUE(st1 && st1->step().value_or(false));
  EXPECT_EQ(st1->get_int64(0), 1);
  EXPECT_EQ(st1->get_int64(1), 1);

  for (const char* table : {"customers", "outbox_events", "sales", "products", "barcodes", "journal_entries"}) {
    EXPECT_EQ(query_int(std::string("SELECT count(*) FROM ") + table), 0) << table;
  }
  // The reset does not leave a bare schema: the generic retail account may stay, cash and bank
  // accounts are at zero, and warehouses and units still have rows.
  EXPECT_EQ(query_int("SELECT count(*) FROM accounts WHERE id != 'acc-retail-generic'"), 0);
  EXPECT_EQ(query_int("SELECT coalesce(sum(balance), 0) FROM cash_bank_accounts"), 0);
  EXPECT_GT(query_int("SELECT count(*) FROM warehouses"), 0);
  EXPECT_GT(query_int("SELECT count(*) FROM units"), 0);
  EXPECT_EQ(query_text("SELECT value FROM _system_meta WHERE key = 'owner_uid'"), "old owner/ç:1");
}

// A file in the folder's place makes the backup fail even for root, which permission bits would
// not. Without a backup the reset must not begin, so the old rows and the old owner are both still
// there.
TEST_F(TenantTest, BlockedBackupFolderRefusesTheReset) {
  ASSERT_EQ(ok("bind_local_db_tenant", R"({"uid":"owner-a"})"), "false");
  seed_business_rows();
  // A regular file where the backups folder should be.
  fs::create_directories(backups().parent_path());
  { FILE* f = fopen(backups().c_str(), "w"); fclose(f); }
  auto err = fails("bind_local_db_tenant", R"({"uid":"owner-b","replaceOwner":true})");
  EXPECT_NE(err.find("Kiracı yedeği alınamadı: "), std::string::npos) << err;
  EXPECT_EQ(query_int("SELECT count(*) FROM customers WHERE id = 'cust-x'"), 1);
  EXPECT_EQ(query_text("SELECT value FROM _system_meta WHERE key = 'owner_uid'"), "owner-a");
}

TEST_F(TenantTest, ConcurrentWritesLandWhollyBeforeOrAfterTheReset) {
  ASSERT_EQ(ok("bind_local_db_tenant", R"({"uid":"owner-a"})"), "false");
  std::vector<std::future<db::DbResult<void>>> writes;
  // The reset runs on its own thread while forty writers start, so it may fall before, between or
  // after them. Each writer adds two customers in one transaction, which makes a torn write
  // visible as a lone row.
  auto reset = std::async(std::launch::async,
                          [&] { return call("bind_local_db_tenant", R"({"uid":"owner-b","replaceOwner":true})"); });
  for (int i = 0; i < 40; ++i) {
    writes.push_back(std::async(std::launch::async, [&, i] {
      return db().write([i](db::Connection& c) -> db::DbResult<void> {
        auto tx = db::Transaction::begin(c);
        if (!tx) return std::unexpected(tx.error());
        auto id = "c" + std::to_string(i);
        if (auto r = c.exec("INSERT INTO customers (id, name, created_at) VALUES ('" + id + "a', 'x', 0);"
                            "INSERT INTO customers (id, name, created_at) VALUES ('" + id + "b', 'x', 0);");
            !r)
          return r;
        return tx->commit();
      });
    }));
  }
  for (auto& w : writes) ASSERT_TRUE(w.get());
  ASSERT_TRUE(reset.get());
  // Every write is either wholly gone (before the reset) or wholly there.
  EXPECT_EQ(query_int("SELECT count(*) % 2 FROM customers"), 0);
  // An even total could still hide two torn writes, so the rows are also grouped by writer: c7a
  // and c7b both become c7, and a group without exactly two rows is counted.
  EXPECT_EQ(query_int("SELECT count(*) FROM (SELECT substr(id, 1, length(id) - 1) AS w, count(*) AS n FROM customers "
                      "GROUP BY w HAVING n != 2)"),
            0);
}

// Another account's data stay until the caller says to set them aside: the
// refusal names the account they belong to and changes nothing.
TEST_F(TenantTest, AnotherOwnerIsRefusedWithTheOwnersNameUntilTheResetIsAskedFor) {
  EXPECT_EQ(ok("get_local_db_tenant"), "null");
  ASSERT_EQ(ok("bind_local_db_tenant", R"j({"uid":"owner-a","name":"  A Butik (a@ornek.com) "})j"), "false");
  EXPECT_EQ(ok("get_local_db_tenant"), R"j({"uid":"owner-a","name":"A Butik (a@ornek.com)"})j");
  seed_business_rows();
  const std::string before = dump();
  // Leaving replaceOwner out and sending false must be refused alike. The message names the stored
  // owner, not the one asking.
  for (const char* args : {R"({"uid":"owner-b","name":"B Giyim"})", R"({"uid":"owner-b","replaceOwner":false})"}) {
    EXPECT_EQ(fails("bind_local_db_tenant", args),
              "Doğrulama Hatası: Bu kasadaki veriler başka bir hesaba ait: A Butik (a@ornek.com). Bu hesapla devam "
              "etmek o verileri yedekleyip kasadan siler; önce onayınız istenir.")
        << args;
  }
  EXPECT_EQ(dump(), before);
  EXPECT_TRUE(backup_files().empty());
}

// The reset takes the old shop's seller identity and name with its data,
// and the documents its approved invoices were issued with.
TEST_F(TenantTest, TheResetClearsTheSellerIdentityAndNamesTheNewOwner) {
  ASSERT_EQ(ok("bind_local_db_tenant", R"({"uid":"owner-a","name":"A Butik"})"), "false");
  ok("save_seller_identity",
     R"({"identity":{"legal_name":"A Tekstil Ltd. Şti.","tax_number":"1234567890","tax_office":"Kadıköy"}})");
  ASSERT_NE(ok("get_seller_identity"), "null");
  // Written straight into the table, which spares the test a whole approved invoice; the reset has
  // to find such rows by the start of their key.
  exec("INSERT INTO _system_meta (key, value, updated_at) VALUES ('issued_document:INV-1', '<Invoice/>', 1)");
  EXPECT_EQ(ok("bind_local_db_tenant", R"({"uid":"owner-b","name":"B Giyim","replaceOwner":true})"), "true");
  EXPECT_EQ(ok("get_seller_identity"), "null");
  EXPECT_EQ(query_int("SELECT count(*) FROM _system_meta WHERE key GLOB 'issued_document:*'"), 0);
  EXPECT_EQ(ok("get_local_db_tenant"), R"({"uid":"owner-b","name":"B Giyim"})");
  // A reset with no name given leaves none of the old one.
  EXPECT_EQ(ok("bind_local_db_tenant", R"({"uid":"owner-c","replaceOwner":true})"), "true");
  EXPECT_EQ(ok("get_local_db_tenant"), R"({"uid":"owner-c","name":""})");
}

// The same owner binds without a write: another program holding the write
// lock does not stop it, and the owner's record keeps its time.
TEST_F(TenantTest, TheSameOwnerAgainWritesNothing) {
  ASSERT_EQ(ok("bind_local_db_tenant", R"({"uid":"owner-a","name":"A Butik"})"), "false");
  // The time 7 is a marker: a bind that rewrote either row would replace it, and the count further
  // down would fall below 2.
  exec("UPDATE _system_meta SET updated_at = 7 WHERE key IN ('owner_uid', 'owner_name')");
  auto other = db::Connection::open(path_);
  ASSERT_TRUE(other);
  // BEGIN IMMEDIATE takes SQLite's write lock at once and holds it until the COMMIT, so a bind
  // that tried to write in between would have to wait or fail.
  ASSERT_TRUE(other->exec("BEGIN IMMEDIATE;"));
  const auto begun = std::chrono::steady_clock::now();
  EXPECT_EQ(ok("bind_local_db_tenant", R"({"uid":" owner-a ","name":"A Butik"})"), "false");
  EXPECT_EQ(ok("bind_local_db_tenant", R"({"uid":"owner-a"})"), "false");
  // The time limit catches a bind that did wait for the lock before it answered.
  EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(3));
  ASSERT_TRUE(other->exec("COMMIT;"));
  EXPECT_EQ(query_int("SELECT count(*) FROM _system_meta WHERE key IN ('owner_uid', 'owner_name') AND updated_at = 7"), 2);
  // A new name for the same owner is kept.
  EXPECT_EQ(ok("bind_local_db_tenant", R"({"uid":"owner-a","name":"A Butik Kadıköy"})"), "false");
  EXPECT_EQ(query_text("SELECT value FROM _system_meta WHERE key = 'owner_name'"), "A Butik Kadıköy");
}

TEST(TenantSafeIdTest, KeepsAsciiLettersDigitsHyphenUnderscoreUpTo36) {
  // The é is two bytes in UTF-8 and neither is kept. An id made up of such letters gives an empty
  // string, so callers must cope with one.
  EXPECT_EQ(tenant_safe_id("a b/c:d-é_f"), "abcd-_f");
  EXPECT_EQ(tenant_safe_id(std::string(50, 'x')), std::string(36, 'x'));
  EXPECT_EQ(tenant_safe_id("çğü"), "");
}

}  // namespace
}  // namespace pelvaro::core
