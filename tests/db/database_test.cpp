/*
 * Checks how database failures are worded and how the database file is found, opened and waited
 * for. An error keeps its raw message, and for SQLite a result code, from which display() makes
 * the Turkish text a user sees. Path resolution reads environment variables of the whole process,
 * so its test clears them before each case and at the end. The start tests use a separate process
 * or a second connection to bring about a failed start and a held lock.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <future>

#include "db/database.hpp"
#include "support/run_process.hpp"
#include "support/temp_dir.hpp"

namespace pelvaro::db {
namespace {

namespace fs = std::filesystem;

TEST(DatabaseErrorTest, DisplayAndDiagnosticForms) {
  struct Case {
    DbError err;
    const char* display;
  } cases[] = {
      {DbError::sqlite("UNIQUE constraint failed: sales.id"), "SQLite Veritabanı Hatası: UNIQUE constraint failed: sales.id"},
      {DbError::pool("timed out waiting for connection"), "Bağlantı Havuzu Hatası: timed out waiting for connection"},
      {DbError::migration("x"), "Migrasyon Hatası: x"},
      {DbError::io("No such file"), "IO Hatası: No such file"},
      {DbError::writer("w"), "Yazıcı Aktör Hatası: w"},
      {DbError::channel("c"), "Kanal İletişim Hatası: c"},
      {DbError::validation("v"), "Doğrulama Hatası: v"},
      {DbError::not_found("n"), "Kayıt Bulunamadı: n"},
      {DbError::internal("i"), "İç Sistem Hatası: i"},
      {DbError::no_rows(), "SQLite Veritabanı Hatası: Query returned no rows"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.err.display(), c.display);
  // debug() gives the kind's name and the message in quotes; inner quotes are escaped, while
  // Turkish letters stay as they are.
  EXPECT_EQ(DbError::internal("Veritabanı dizini oluşturulamadı: \"x\"").debug(),
            "Internal(\"Veritabanı dizini oluşturulamadı: \\\"x\\\"\")");
}

// SQLite's own texts for what a user can meet and act on are told in
// Turkish, with what to do; the column of a clash is named.
TEST(DatabaseErrorTest, SqliteFailuresAUserMeetsAreToldInTurkish) {
  const std::string p = "SQLite Veritabanı Hatası: ";
  // The result code alone does not settle the text. SQLITE_ERROR appears twice: integer overflow
  // gets a sentence of its own, while a missing table passes through unchanged. The table and
  // column in brackets, such as sale_items.id, come from SQLite's message.
  struct Case {
    const char* message;
    int code;
    std::string display;
  } cases[] = {
      {"database or disk is full", SQLITE_FULL,
       p + "Disk dolu; kayıt yapılamadı. Diskte yer açıp işlemi yeniden deneyin."},
      {"disk I/O error", SQLITE_IOERR_WRITE,
       p + "Diske yazılamadı ya da diskten okunamadı (disk G/Ç hatası); kayıt yapılamadı. Diskin takılı ve yazılabilir "
           "olduğunu, yeterli yer ve dosya boyutu sınırı bulunduğunu kontrol edip işlemi yeniden deneyin."},
      {"database is locked", SQLITE_BUSY,
       p + "Veritabanı şu anda başka bir işlem tarafından kullanılıyor; kayıt yapılamadı. Birkaç saniye sonra işlemi "
           "yeniden deneyin."},
      {"database table is locked", SQLITE_LOCKED,
       p + "Veritabanı şu anda başka bir işlem tarafından kullanılıyor; kayıt yapılamadı. Birkaç saniye sonra işlemi "
           "yeniden deneyin."},
      {"UNIQUE constraint failed: sale_items.id", SQLITE_CONSTRAINT_PRIMARYKEY,
       p + "Bu kimlik ya da numara başka bir kayıtta zaten kullanılıyor (sale_items.id). Farklı bir değerle yeniden "
           "deneyin."},
      {"FOREIGN KEY constraint failed", SQLITE_CONSTRAINT_FOREIGNKEY,
       p + "Kayıt, bulunmayan bir kayda bağlanıyor ya da başka kayıtlar ona bağlı. Seçilen kayıtların hâlâ var "
           "olduğunu kontrol edip yeniden deneyin."},
      {"NOT NULL constraint failed: sales.id", SQLITE_CONSTRAINT_NOTNULL,
       p + "Kayıt veritabanının kurallarına uymuyor (eksik ya da geçersiz bir alan) (sales.id). Bilgileri kontrol "
           "edip yeniden deneyin."},
      {"stok kilitli", SQLITE_CONSTRAINT_TRIGGER, p + "stok kilitli"},  // a trigger's own words
      {"database disk image is malformed", SQLITE_CORRUPT,
       p + "Veritabanı dosyası bozulmuş; kayıt yapılamadı. Programı kapatın, bozuk dosyanın bir kopyasını "
           "saklayın ve veritabanını son yedekten geri yükleyin; yedek yoksa teknik desteğe başvurun."},
      {"file is not a database", SQLITE_NOTADB,
       p + "Dosya bir veritabanı dosyası değil ya da başı bozulmuş; okunamadı."},
      {"integer overflow", SQLITE_ERROR,
       p + "Bir toplam ya da tutar saklanabilecek en büyük sayıyı aşıyor (sayı taşması); işlem yapılamadı. Aşırı büyük "
           "girilmiş tutar ya da miktarları düzeltip yeniden deneyin."},
      {"no such table: x", SQLITE_ERROR, p + "no such table: x"},
  };
  for (const auto& c : cases) {
    const DbError err = DbError::sqlite(c.message, c.code);
    EXPECT_EQ(err.display(), c.display) << c.message;
    EXPECT_EQ(err.message, c.message);  // kept for the log
  }
}

TEST(DatabasePathTest, MemoryPathsAreRefused) {
  // Besides the empty path and the :memory: names, a file: URI counts when its query holds
  // mode=memory or when no file name stands before the question mark. open_database must refuse
  // them by itself, without the caller asking first.
  for (const char* p : {"", ":memory:", "file::memory:", "file:x.db?mode=memory&cache=shared", "file:?a=b"}) {
    EXPECT_TRUE(is_memory_path(p)) << p;
    auto db = open_database(p);
    EXPECT_FALSE(db) << p;
  }
  EXPECT_FALSE(is_memory_path("/tmp/a.db"));
  EXPECT_FALSE(is_memory_path("relative.db"));
}

TEST(DatabasePathTest, ResolutionOrder) {
  test::TempDir dir;
  // PELVARO_DB_PATH names the file itself; the other two name a base folder, below which
  // Pelvaro/data/pelvaro_retail.db is added.
  struct Case {
    std::map<std::string, std::string> env;
    std::string expected;
  } cases[] = {
      {{{"PELVARO_DB_PATH", dir.file("explicit.db")}, {"LOCALAPPDATA", dir.file("lad")}}, dir.file("explicit.db")},
      // An empty value counts as unset.
      {{{"PELVARO_DB_PATH", ""}, {"LOCALAPPDATA", dir.file("lad")}}, dir.file("lad") + "/Pelvaro/data/pelvaro_retail.db"},
      // Not valid UTF-8: as if unset.
      {{{"PELVARO_DB_PATH", "\xff\xfe.db"}, {"LOCALAPPDATA", dir.file("lad")}}, dir.file("lad") + "/Pelvaro/data/pelvaro_retail.db"},
      {{{"LOCALAPPDATA", ""}, {"XDG_DATA_HOME", dir.file("xdg")}}, dir.file("xdg") + "/Pelvaro/data/pelvaro_retail.db"},
  };
  for (const auto& c : cases) {
    // The variables outlive a case, so all three are cleared before a case sets its own; otherwise
    // the PELVARO_DB_PATH of an earlier case would carry over into the last one.
    for (const char* k : {"PELVARO_DB_PATH", "LOCALAPPDATA", "XDG_DATA_HOME"}) unsetenv(k);
    for (const auto& [k, v] : c.env) setenv(k.c_str(), v.c_str(), 1);
    EXPECT_EQ(resolve_database_path(), c.expected);
  }
  for (const char* k : {"PELVARO_DB_PATH", "LOCALAPPDATA", "XDG_DATA_HOME"}) unsetenv(k);
  struct stat st {};
  // No database is opened in this test, so resolve_database_path itself must have made the folder.
  // Masking with 0777 leaves the permission bits, and 0700 gives access to the owner alone.
  ASSERT_EQ(stat((dir.file("lad") + "/Pelvaro/data").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// A folder that cannot be made is named with the reason in Turkish, never
// the C library's English.
TEST(DatabaseStartTest, StartFailureExits101WithMessage) {
  test::TempDir dir;
  { FILE* f = fopen(dir.file("plain").c_str(), "w"); fclose(f); }
  struct Case {
    std::string path;
    std::string reason;
  } cases[] = {
      // The database path lies under a regular file.
      {dir.file("plain") + "/sub/x.db", "(yolunda klasör olmayan bir dosya var)"},
      // A folder where none can be made: procfs answers ENOENT.
      {"/proc/self/pelvaro-yok/x.db", "(böyle bir dosya ya da klasör yok)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Runs the program as a process of its own, since the failure ends it with exit code 101 and
    // the message is read from its error output.
    auto r = test::run_cli(c.path, {"migrate"});
    EXPECT_EQ(r.exit_code, 101);
    EXPECT_EQ(r.err.rfind("Pelvaro SQLite veritabanı motoru başlatılamadı: Veritabanı dizini oluşturulamadı: ", 0), 0u)
        << r.err;
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("No such file"), std::string::npos) << r.err;
  }
}

TEST(DatabaseStartTest, LockedFileWaitsForBusyTimeoutThenStarts) {
  test::TempDir dir;
  auto path = dir.file("locked.db");
  // This first open leaves a finished file behind, so the later one has only the lock to wait for.
  auto first = open_database(path);
  ASSERT_TRUE(first);
  first->close();
  auto holder = Connection::open(path);
  ASSERT_TRUE(holder);
  ASSERT_TRUE(holder->exec("BEGIN EXCLUSIVE"));
  // The open blocks while the lock is held, so it runs on another thread and this one stays free
  // to commit. The 300 ms give it time to reach the lock; get() must then bring a success, not a
  // busy error.
  auto opening = std::async(std::launch::async, [&] { return open_database(path); });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(holder->exec("COMMIT"));
  auto second = opening.get();
  ASSERT_TRUE(second) << second.error().display();
  second->close();
}

}  // namespace
}  // namespace pelvaro::db
