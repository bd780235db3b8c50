// Start-up on a database the process cannot use, told in words, and the
// files SQLite makes beside the database after a read-only spell. Permission
// bits do not stop root, so the CLI runs as the user nobody where they matter.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/core.hpp"
#include "core/headless_app.hpp"
#include "support/inspect_db.hpp"
#include "support/run_process.hpp"
#include "support/temp_dir.hpp"

namespace pelvaro::db {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;
const std::string kStop = "Pelvaro SQLite veritabanı motoru başlatılamadı: ";

const std::string kSale =
    R"({"sale":{"id":"S-{n}","receipt_no":"R-{n}","total_gross":100,"total_vat":0,"total_discount":0,)"
    R"("payment_method":"CASH","account_id":null,"items":[{"id":"L-{n}","variant_id":"x-1","barcode":"b1",)"
    R"("item_name":"Atkı","quantity":1,"unit_price":100,"vat_rate":0,"vat_amount":0,"line_total":100}],)"
    R"("created_at":1700000000}})";

std::string sale(int n) {
  std::string s = kSale;
  for (auto at = s.find("{n}"); at != std::string::npos; at = s.find("{n}")) s.replace(at, 3, std::to_string(n));
  return s;
}

class OpenFailureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() == 0 && ::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "setpriv yok";
    fs::permissions(dir_.path(), fs::perms(0755));
  }

  // A folder of the user that runs the CLI.
  std::string own_folder(const std::string& name) {
    const std::string d = dir_.file(name);
    fs::create_directory(d);
    EXPECT_EQ(::chown(d.c_str(), user(), user()), 0);
    return d;
  }
  static uid_t user() { return ::geteuid() == 0 ? kNobody : ::geteuid(); }

  // The CLI as a user whom permission bits bind.
  static test::ProcessResult cli(const std::string& db, std::vector<std::string> args) {
    std::vector<std::string> argv;
    if (::geteuid() == 0) argv = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    argv.insert(argv.end(), {PELVARO_CLI_PATH, "--db", db});
    argv.insert(argv.end(), args.begin(), args.end());
    return test::run_process(argv);
  }

  test::TempDir dir_;
};

mode_t mode_of(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A read while the file is read-only works and leaves the -wal and -shm
// files writable for their owner; once the file is writable again, so are
// sales.
TEST_F(OpenFailureTest, AReadOnlySpellLeavesTheSideFilesWritable) {
  const std::string db = own_folder("shop") + "/p.db";
  ASSERT_EQ(cli(db, {"call", "record_sale", sale(1)}).exit_code, 0);
  ASSERT_EQ(::chmod(db.c_str(), 0444), 0);
  auto read = cli(db, {"call", "lookup_barcode", R"({"barcode":"b1"})"});
  EXPECT_EQ(read.exit_code, 0) << read.out << read.err;
  for (const char* suffix : {"-wal", "-shm"}) {
    const mode_t m = mode_of(db + suffix);
    if (m != 0) {
      EXPECT_EQ(m & 0600, 0600u) << suffix << " " << std::oct << m;
    }
  }
  EXPECT_EQ(cli(db, {"call", "record_sale", sale(2)}).exit_code, 1);

  ASSERT_EQ(::chmod(db.c_str(), 0644), 0);
  auto sold = cli(db, {"call", "record_sale", sale(3)});
  EXPECT_EQ(sold.exit_code, 0) << sold.out << sold.err;
  EXPECT_EQ(test::inspect_text(db, "SELECT group_concat(receipt_no, ' ') FROM sales"), "R-1 R-3");
}

// db_status tells a file the program cannot write from one it can.
TEST_F(OpenFailureTest, DbStatusSaysReadOnlyWhileTheFileCannotBeWritten) {
  const std::string db = own_folder("shop") + "/p.db";
  const std::string rest = R"(,"wal_mode":true,"active_readers":4,"schema_ready":true,"total_products":0,"total_variants":0,"read_only_reason":)";
  ASSERT_EQ(cli(db, {"migrate"}).exit_code, 0);
  ASSERT_EQ(::chmod(db.c_str(), 0444), 0);
  auto status = cli(db, {"call", "db_status"});
  // The reason is the text a sale is refused with, so the till can say it
  // before the first scan.
  const std::string refusal = "IO Hatası: Veritabanı dosyası salt okunur, kayıt yapılamadı: " + db +
                              ". Programı çalıştıran kullanıcıya dosyada okuma ve yazma izni verin (ör. chmod u+rw) ve "
                              "işlemi yeniden deneyin; programı yeniden başlatmak gerekmez.";
  EXPECT_EQ(status.out, R"({"status":"READ_ONLY")" + rest + "\"" + refusal + "\"}\n") << status.err;
  auto sold = cli(db, {"call", "record_sale", sale(1)});
  EXPECT_EQ(sold.exit_code, 1);
  EXPECT_EQ(sold.out, refusal + "\n");
  ASSERT_EQ(::chmod(db.c_str(), 0644), 0);
  status = cli(db, {"call", "db_status"});
  EXPECT_EQ(status.out, R"({"status":"ONLINE")" + rest + "null}\n") << status.err;
}

// A long-running program in a child process of the user whom permission bits
// bind: it starts on the database and records one sale per request.
class RunningProgram {
 public:
  explicit RunningProgram(const std::string& db) {
    int down[2], up[2];
    if (::pipe(down) != 0 || ::pipe(up) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(down[1]);
      ::close(up[0]);
      serve_sales(db, down[0], up[1]);
    }
    ::close(down[0]);
    ::close(up[1]);
    to_ = down[1];
    from_ = up[0];
  }
  ~RunningProgram() { (void)finish(); }

  // The start-up answer: empty when the program runs, else its failure.
  std::optional<std::string> started() { return read_answer(); }
  // Sale n: its JSON answer, or "!" and the error text.
  std::string sell(int n) {
    const std::int32_t request = n;
    if (::write(to_, &request, sizeof request) != sizeof request) return "! no program";
    return read_answer().value_or("! no answer");
  }
  // Ends the program; its exit code.
  int finish() {
    if (pid_ <= 0) return -1;
    ::close(to_);
    ::close(from_);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

 private:
  static bool send(int fd, const std::string& text) {
    const std::uint32_t size = static_cast<std::uint32_t>(text.size());
    return ::write(fd, &size, sizeof size) == sizeof size &&
           ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  }
  std::optional<std::string> read_answer() {
    std::uint32_t size = 0;
    if (::read(from_, &size, sizeof size) != sizeof size) return std::nullopt;
    std::string text(size, '\0');
    std::size_t got = 0;
    while (got < size) {
      const ssize_t n = ::read(from_, text.data() + got, size - got);
      if (n <= 0) return std::nullopt;
      got += static_cast<std::size_t>(n);
    }
    return text;
  }
  [[noreturn]] static void serve_sales(const std::string& db, int in, int out) {
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
      (void)send(out, "setuid");
      ::_exit(3);
    }
    core::StartOptions options;
    options.db_path = db;
    options.background_services = false;
    auto started = core::Core::start(options);
    if (!started) {
      (void)send(out, started.error().debug());
      ::_exit(2);
    }
    std::unique_ptr<core::Core> program = std::move(*started);
    core::HeadlessApp app;
    bool sent = send(out, "");
    std::int32_t n = 0;
    while (sent && ::read(in, &n, sizeof n) == sizeof n) {
      auto outcome = program->call("record_sale", sale(n), &app);
      sent = send(out, outcome ? *outcome : "! " + outcome.error());
    }
    program->shutdown();
    ::_exit(0);
  }

  pid_t pid_ = -1;
  int to_ = -1, from_ = -1;
};

// A program that started while the file was read-only refuses a sale in
// words, changing nothing, and sells again once the file is writable, with
// no restart.
TEST_F(OpenFailureTest, ARunningProgramSellsAgainOnceTheFileIsWritable) {
  const std::string db = own_folder("shop") + "/p.db";
  ASSERT_EQ(cli(db, {"call", "record_sale", sale(1)}).exit_code, 0);
  ASSERT_EQ(::chmod(db.c_str(), 0444), 0);
  RunningProgram program(db);
  ASSERT_EQ(program.started(), std::optional<std::string>(""));

  EXPECT_EQ(program.sell(2),
            "! IO Hatası: Veritabanı dosyası salt okunur, kayıt yapılamadı: " + db +
                ". Programı çalıştıran kullanıcıya dosyada okuma ve yazma izni verin (ör. chmod u+rw) ve işlemi "
                "yeniden deneyin; programı yeniden başlatmak gerekmez.");
  ASSERT_EQ(::chmod(db.c_str(), 0644), 0);
  const std::string sold = program.sell(3);
  EXPECT_EQ(sold.rfind('{', 0), 0u) << sold;
  EXPECT_NE(sold.find("R-3"), std::string::npos) << sold;
  EXPECT_EQ(program.finish(), 0);
  EXPECT_EQ(test::inspect_text(db, "SELECT group_concat(receipt_no, ' ') FROM sales"), "R-1 R-3");
}

// Side files a read-only spell made before this release are repaired at start.
TEST_F(OpenFailureTest, ReadOnlySideFilesOfTheUserAreRepairedAtStart) {
  const std::string db = own_folder("shop") + "/p.db";
  ASSERT_EQ(cli(db, {"migrate"}).exit_code, 0);
  // A crash-like leftover: side files present, of the user, mode 0444.
  for (const char* suffix : {"-wal", "-shm"}) {
    const std::string side = db + suffix;
    ASSERT_EQ(test::run_process({"/bin/sh", "-c", "cp /dev/null '" + side + "'"}).exit_code, 0);
    ASSERT_EQ(::chown(side.c_str(), user(), user()), 0);
    ASSERT_EQ(::chmod(side.c_str(), 0444), 0);
  }
  auto sold = cli(db, {"call", "record_sale", sale(1)});
  EXPECT_EQ(sold.exit_code, 0) << sold.out << sold.err;
}

TEST_F(OpenFailureTest, StartUpTextsSayWhatIsWrongAndWhatToDo) {
  // A folder the user cannot enter, with the database's folder inside it.
  const std::string locked = dir_.file("locked");
  fs::create_directories(locked + "/d");
  fs::permissions(locked, fs::perms(0700));
  // A folder the user can enter but not write.
  const std::string closed = dir_.file("closed");
  fs::create_directory(closed);
  // A read-only file of the user that needs its schema.
  const std::string ro = own_folder("ro") + "/p.db";
  ASSERT_EQ(test::run_process({"/bin/sh", "-c", ": > '" + ro + "'"}).exit_code, 0);
  ASSERT_EQ(::chown(ro.c_str(), user(), user()), 0);
  ASSERT_EQ(::chmod(ro.c_str(), 0444), 0);
  // -wal and -shm files of another user beside the user's database.
  const std::string wal = own_folder("wal") + "/p.db";
  const std::string shm = own_folder("shm") + "/p.db";
  for (const std::string& db : {wal, shm}) ASSERT_EQ(cli(db, {"migrate"}).exit_code, 0);
  ASSERT_EQ(test::run_process({"/bin/sh", "-c", ": > '" + wal + "-wal'; : > '" + shm + "-shm'"}).exit_code, 0);
  if (::geteuid() != 0) GTEST_SKIP() << "the files of another user need root";

  const std::string enter = "Veritabanı klasörüne girme izni yok: " + locked +
                            ". Programı çalıştıran kullanıcıya bu klasörde geçiş izni verin (ör. chmod u+x) ya da "
                            "veritabanı için başka bir klasör seçin (PELVARO_DB_PATH).\n";
  struct Case {
    std::string db;
    std::string text;
  } cases[] = {
      {locked + "/d/p.db", enter},
      {locked + "/new/p.db", enter},
      {closed + "/p.db", "Veritabanı klasörüne yazılamıyor: " + closed +
                             ". Veritabanı dosyasının yanına -wal ve -shm dosyaları yazılır: programı çalıştıran "
                             "kullanıcıya bu klasörde yazma izni verin (ör. chmod u+w) ve programı yeniden başlatın.\n"},
      {ro, "Veritabanı dosyası salt okunur: " + ro +
               ". Programı çalıştıran kullanıcıya dosyada okuma ve yazma izni verin (ör. chmod u+rw) ve programı "
               "yeniden başlatın.\n"},
      {wal, "Veritabanının -wal dosyasına yazılamıyor: " + wal +
                "-wal. Dosyanın sahibi programı çalıştıran kullanıcı olsun ve okuma ve yazma izni verin (ör. chmod "
                "u+rw); dosyayı silmeyin, içinde kaydedilmiş işlemler olabilir.\n"},
      {shm, "Veritabanının -shm dosyasına yazılamıyor: " + shm + "-shm."},
  };
  for (const auto& c : cases) {
    auto r = cli(c.db, {"call", "record_sale", sale(1)});
    EXPECT_EQ(r.exit_code, 101) << c.db;
    EXPECT_EQ(r.err.rfind(kStop + c.text, 0), 0u) << r.err;
  }
}

// The process ignores SIGXFSZ: a write past `ulimit -f` fails and is told.
TEST_F(OpenFailureTest, TheFileSizeLimitIsToldNotASignal) {
  const std::string db = dir_.file("limited.db");
  auto r = test::run_process(
      {"/bin/sh", "-c", std::string("ulimit -f 64; exec ") + PELVARO_CLI_PATH + " --db '" + db + "' migrate"});
  EXPECT_EQ(r.exit_code, 101) << r.err;
  EXPECT_EQ(r.err.rfind(kStop + "Dosya boyutu sınırı (32768 bayt, ulimit -f) veritabanı dosyasının büyümesine izin "
                                "vermiyor: " + db + ". Sınırı kaldırın (ulimit -f unlimited) ve programı yeniden başlatın.",
                        0),
            0u)
      << r.err;
}

// A full disk: a small file system in a mount namespace of the test's own.
TEST_F(OpenFailureTest, AFullDiskIsToldInWords) {
  const std::string mnt = dir_.file("full");
  fs::create_directory(mnt);
  auto r = test::run_process({"/usr/bin/unshare", "-m", "/bin/sh", "-c",
                              "mount -t tmpfs -o size=200k tmpfs '" + mnt + "' || exit 77; exec " +
                                  std::string(PELVARO_CLI_PATH) + " --db '" + mnt + "/p.db' migrate"});
  if (r.exit_code == 77 || r.exit_code == 1) GTEST_SKIP() << "no mount namespace here: " << r.err;
  EXPECT_EQ(r.exit_code, 101) << r.err;
  EXPECT_EQ(r.err.rfind(kStop + "Diskte yer kalmadı: veritabanı klasörünün (" + mnt + ") bulunduğu diskte ", 0), 0u)
      << r.err;
  EXPECT_NE(r.err.find(" bayt boş. Diskte yer açın ve programı yeniden başlatın.\n"), std::string::npos) << r.err;
}

// A read-only mount is named as such, with advice that can work there: the
// file's own mode is fine, and chmod cannot change a read-only file system.
TEST_F(OpenFailureTest, AReadOnlyMountIsNamedAsSuch) {
  const std::string mnt = dir_.file("ro-mount");
  fs::create_directory(mnt);
  const std::string cli_path = PELVARO_CLI_PATH;
  auto r = test::run_process(
      {"/usr/bin/unshare", "-m", "/bin/sh", "-c",
       "mount -t tmpfs -o size=8m tmpfs '" + mnt + "' || exit 77; " + cli_path + " --db '" + mnt +
           "/p.db' migrate >/dev/null || exit 78; mount -o remount,ro '" + mnt + "' || exit 77; exec " + cli_path +
           " --db '" + mnt + "/p.db' call record_sale '" + sale(1) + "'"});
  if (r.exit_code == 77 || r.exit_code == 1) GTEST_SKIP() << "no mount namespace here: " << r.err;
  EXPECT_EQ(r.exit_code, 101) << r.err;
  EXPECT_EQ(r.err.rfind(kStop + "Veritabanı klasörü salt okunur bir dosya sisteminde: " + mnt +
                            ". Dosya izinleri burada işe yaramaz: dosya sistemini yazılabilir olarak bağlayın (ör. "
                            "mount -o remount,rw) ya da veritabanını yazılabilir bir diske taşıyıp yerini "
                            "PELVARO_DB_PATH ile gösterin ve programı yeniden başlatın.\n",
                        0),
            0u)
      << r.err;
}

}  // namespace
}  // namespace pelvaro::db
