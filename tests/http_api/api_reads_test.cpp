// The API's reads: its own connections and time limits, the token file of
// each database, unreadable rows and Turkish searches, over real requests.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sqlite3.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "api_fixture.hpp"
#include "db/database.hpp"
#include "support/api_health.hpp"
#include "support/child_process.hpp"
#include "support/loopback_port.hpp"
#include "support/core_fixture.hpp"
#include "support/eventually.hpp"

namespace pelvaro::test {
namespace {

class ApiReadRoutes : public ApiFixture {};

TEST_F(ApiReadRoutes, StatementPastItsTimeIsAnsweredBusy) {
  exec(api_catalog_sql(3000));
  http_api::ApiReadOptions reads;
  reads.statement_limit = std::chrono::milliseconds(0);  // stopped at the first check
  start(reads);
  auto a = get("/api/v1/products?in_stock=true");
  EXPECT_EQ(a.status, 503);
  EXPECT_EQ(a.body,
            R"({"error":"Service Unavailable","message":"Sorgu izin verilen süreyi aştı ve durduruldu; lütfen )"
            R"(aramayı daraltıp yeniden deneyin."})");
  // The connection is usable again for the next request.
  EXPECT_EQ(get("/api/v1/health", {}).status, 200);
}

TEST_F(ApiReadRoutes, StopEndsRunningStatements) {
  exec(api_catalog_sql(60'000));
  start();
  std::vector<std::future<int>> heavy;
  for (int i = 0; i < 4; ++i) {
    heavy.push_back(std::async(std::launch::async, [this, i] {
      httplib::Client client("127.0.0.1", port());
      client.set_read_timeout(20, 0);
      auto r = client.Get(("/api/v1/products?q=%25o%25e%25i%25" + std::to_string(i) + "&page=200").c_str(),
                          httplib::Headers{{"x-local-token", kApiToken}});
      return r ? r->status : 0;
    }));
  }
  // Both of the API's connections run a heavy statement (the other two
  // requests wait for one).
  ASSERT_TRUE(eventually([&] { return api_->busy_connections() == 2; }, std::chrono::seconds(30)))
      << "the API's connections in use: " << api_->busy_connections();
  api_->stop();  // returns once every request has ended
  for (auto& h : heavy) {
    ASSERT_EQ(h.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    // Stopped, not served: the busy answer, or the connection closed before it.
    EXPECT_NE(h.get(), 200);
  }
}

TEST_F(ApiReadRoutes, TwoDatabasesInOneFolderKeepTheirOwnTokens) {
  exec("DELETE FROM _system_meta WHERE key LIKE 'local_api_token%'");
  const std::string other_path = dir_.file("magaza-b.db");
  auto other = db::open_database(other_path);
  ASSERT_TRUE(other);
  auto a = http_api::start_local_http_api(state(), {std::uint16_t{0}, dir_.path(), {}, path_});
  auto b = http_api::start_local_http_api(other->state, {std::uint16_t{0}, dir_.path(), {}, other_path});
  ASSERT_TRUE(a && b);
  a->stop();  // the digests are stored
  b->stop();
  const std::string token_a = token_file();
  auto text_b = platform::read_small_file(http_api::token_file_path(dir_.path(), other_path));
  ASSERT_TRUE(text_b);
  const std::string token_b = platform::trim(*text_b);
  EXPECT_EQ(token_a.size(), 64u);
  EXPECT_EQ(token_b.size(), 64u);
  EXPECT_NE(token_a, token_b);
  EXPECT_EQ(token_path().filename().string(), std::filesystem::path(path_).filename().string() + ".local_api_token");

  // Started again, each reads its own file back and takes only its token.
  a.reset();
  b.reset();
  a = http_api::start_local_http_api(state(), {std::uint16_t{0}, dir_.path(), {}, path_});
  b = http_api::start_local_http_api(other->state, {std::uint16_t{0}, dir_.path(), {}, other_path});
  ASSERT_TRUE(a && b);
  auto status = [](int port, const std::string& token) {
    httplib::Client client("127.0.0.1", port);
    auto r = client.Get("/api/v1/units", httplib::Headers{{"x-local-token", token}});
    return r ? r->status : 0;
  };
  EXPECT_EQ(status(a->bound_port(), token_a), 200);
  EXPECT_EQ(status(a->bound_port(), token_b), 401);
  EXPECT_EQ(status(b->bound_port(), token_b), 200);
  EXPECT_EQ(status(b->bound_port(), token_a), 401);
  a->stop();
  b->stop();
  a.reset();
  b.reset();

  // The folder's shared file of an older version is taken over by the
  // database whose token it holds, and only by it.
  std::filesystem::remove(token_path());
  std::filesystem::remove(http_api::token_file_path(dir_.path(), other_path));
  ASSERT_FALSE(platform::write_private_file(dir_.path() / "local_api_token", token_a + "\n"));
  a = http_api::start_local_http_api(state(), {std::uint16_t{0}, dir_.path(), {}, path_});
  b = http_api::start_local_http_api(other->state, {std::uint16_t{0}, dir_.path(), {}, other_path});
  ASSERT_TRUE(a && b);
  EXPECT_EQ(token_file(), token_a);
  EXPECT_EQ(status(a->bound_port(), token_a), 200);
  EXPECT_EQ(status(b->bound_port(), token_a), 401);  // b made a new token instead
  struct stat st {};
  ASSERT_EQ(::stat(token_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  a.reset();  // their handles of the databases go with them
  b.reset();
  other->close();
}

TEST_F(ApiReadRoutes, UnreadableRowIsAServerErrorOnEveryRoute) {
  // One row of each table with a blob where text belongs.
  exec("PRAGMA foreign_keys = OFF;"
       "UPDATE warehouses SET name = x'4142' WHERE id = 'wh-03';"
       "UPDATE categories SET name = x'4142' WHERE id = 'cat-gida';"
       "UPDATE units SET name = x'4142' WHERE id = 'unit-koli';"
       "INSERT INTO products (id, code, name, unit_id, is_active, created_at) VALUES ('p1', 'TS-1', x'4142', "
       "'unit-adet', 1, 1);"
       "INSERT INTO barcodes (barcode, variant_id, created_at) VALUES ('8690001', 'p1', 1);"
       "INSERT INTO accounts (id, account_type, code, name, created_at) VALUES ('c1', 'CUSTOMER', 'M-1', x'4142', 1);"
       "INSERT INTO invoices (id, invoice_type, invoice_no, account_id, warehouse_id, issue_date, gross_total, "
       "taxable_total, tax_total, net_total, created_at) VALUES ('i1', 'SALE', x'4142', 'c1', 'wh-01', 1, 0, 0, 0, 0, "
       "1);"
       "UPDATE cash_bank_accounts SET name = x'4142' WHERE id = 'cb-02';"
       "UPDATE expense_categories SET name = x'4142' WHERE id = 'exp-kira';"
       "INSERT INTO expenses (id, category_id, cash_bank_account_id, amount, expense_date, receipt_no, created_at) "
       "VALUES ('e1', 'exp-kira', 'cb-01', 100, 1, x'4142', 1);");
  start();
  for (const std::string path : {
           "/api/v1/warehouses",
           "/api/v1/warehouses/wh-03",
           "/api/v1/warehouses/D-03",
           "/api/v1/categories",
           "/api/v1/units",
           "/api/v1/products",
           "/api/v1/warehouse/wh-01/stock?barcode=8690001",
           "/api/v1/warehouse/wh-01/stock?code=TS-1",
           "/api/v1/warehouse/wh-01/stock?q=TS",
           "/api/v1/warehouse/wh-01/products/TS-1",
           "/api/v1/warehouse/wh-01/batch?barcodes=8690001",
           "/api/v1/warehouse/wh-01/batch?product_codes=TS-1",
           "/api/v1/accounts",
           "/api/v1/accounts/lookup?code=M-1",
           "/api/v1/accounts/c1",
           "/api/v1/invoices",
           "/api/v1/invoices/i1",
           "/api/v1/finance/accounts",
           "/api/v1/finance/expenses",
           "/api/v1/finance/expense-categories",
       }) {
    auto a = get(path);
    EXPECT_EQ(a.status, 500) << path << " " << a.body;
    EXPECT_TRUE(a.body.starts_with(R"({"error":"Internal Database Error","message":"SQLite Veritabanı Hatası: )"))
        << path << " " << a.body;
  }
  auto batch = send("POST", "/api/v1/warehouse/wh-01/batch", {{"x-local-token", kApiToken}},
                    R"({"barcodes":["8690001"],"only_qty":true})", "application/json");
  EXPECT_EQ(batch.status, 500) << batch.body;
}

TEST_F(ApiReadRoutes, SearchesFoldTurkishLetters) {
  exec("PRAGMA foreign_keys = OFF;"
       "INSERT INTO products (id, code, name, unit_id, is_active, created_at) VALUES "
       "('p1', 'UT-1', 'Ütü Masası', 'unit-adet', 1, 1), ('p2', 'IS-1', 'IŞIKLI AYNA', 'unit-adet', 1, 1),"
       "('p3', 'IG-1', 'İğne Seti', 'unit-adet', 1, 1), ('p4', 'CS-1', 'Çorap Şık', 'unit-adet', 1, 1);"
       "INSERT INTO accounts (id, account_type, code, name, created_at) VALUES "
       "('c1', 'CUSTOMER', 'M-1', 'Öztürk Tekstil', 1), ('c2', 'SUPPLIER', 'S-1', 'GÜNEŞ Dağıtım', 1);");
  start();
  struct Case {
    std::string path;
    std::string expected;  // a text the answer contains, or "" for no hit
    std::string absent;    // a text it must not contain
  };
  const std::vector<Case> cases = {
      {"/api/v1/products?q=%C3%BCt%C3%BC", "Ütü Masası", "Çorap"},          // ütü
      {"/api/v1/products?q=%C3%9CT%C3%9C", "Ütü Masası", "Çorap"},          // ÜTÜ
      {"/api/v1/products?q=%C4%B1%C5%9F%C4%B1kl%C4%B1", "IŞIKLI AYNA", "İğne"},  // ışıklı
      {"/api/v1/products?q=i%C4%9Fne", "İğne Seti", "IŞIKLI"},              // iğne
      {"/api/v1/products?q=%C3%A7orap%20%C5%9F", "Çorap Şık", "Ütü"},       // çorap ş
      {"/api/v1/products?q=isikli", "", "IŞIKLI"},                          // no folding beyond case
      {"/api/v1/accounts?q=%C3%B6zt%C3%BCrk", "Öztürk Tekstil", "GÜNEŞ"},  // öztürk
      {"/api/v1/accounts?q=g%C3%BCne%C5%9F", "GÜNEŞ Dağıtım", "Öztürk"},   // güneş
      {"/api/v1/accounts/lookup?q=%C3%B6zt%C3%BCrk", "Öztürk Tekstil", ""},
      {"/api/v1/warehouse/wh-01/stock?q=%C3%BCt%C3%BC", "Ütü Masası", "Çorap"},
      {"/api/v1/categories?q=g%C4%B1da", "Gıda & İçecek", "Tekstil"},      // gıda
  };
  for (const auto& c : cases) {
    auto a = get(c.path);
    EXPECT_EQ(a.status, c.path.find("lookup") != std::string::npos && c.expected.empty() ? 404 : 200) << c.path;
    if (!c.expected.empty()) {
      EXPECT_NE(a.body.find(c.expected), std::string::npos) << c.path << "\n" << a.body;
    }
    if (!c.absent.empty()) {
      EXPECT_EQ(a.body.find(c.absent), std::string::npos) << c.path << "\n" << a.body;
    }
  }
}

// A request that read many pages gives them back with its connection: the
// next request on it would otherwise pay, after any write, for emptying
// them. A light request's pages stay for the next one.
TEST_F(ApiReadRoutes, AConnectionGoesBackWithoutTheManyPagesOfAHeavyRead) {
  exec(api_catalog_sql(60'000));
  http_api::ApiReads reads(state(), path_);
  auto cached = [](db::Connection& conn) {
    int used = 0;
    int highest = 0;
    EXPECT_EQ(sqlite3_db_status(conn.raw(), SQLITE_DBSTATUS_CACHE_USED, &used, &highest, 0), SQLITE_OK);
    return used;
  };
  auto read = [&](const char* sql) {
    auto conn = reads.lease();
    EXPECT_TRUE(conn) << conn.error().display();
    if (!conn) return -1;
    auto st = conn->get().prepare(sql);
    EXPECT_TRUE(st) << sql;
    if (!st) return -1;
    while (st->step().value_or(false)) {
    }
    return cached(conn->get());
  };
  auto cached_now = [&] {
    auto conn = reads.lease();
    EXPECT_TRUE(conn);
    return conn ? cached(conn->get()) : -1;
  };
  const int light = read("SELECT id, name FROM products WHERE id = 'bp17'");
  ASSERT_GT(light, 0);
  EXPECT_EQ(cached_now(), light);
  const int heavy = read("SELECT (SELECT SUM(length(name)) FROM products NOT INDEXED), (SELECT SUM(length(name)) "
                         "FROM products INDEXED BY idx_path_products_page), (SELECT SUM(quantity) FROM "
                         "warehouse_stocks NOT INDEXED)");
  ASSERT_GT(heavy, 8 << 20) << "the heavy read read too few pages to tell: " << heavy;
  EXPECT_LT(cached_now(), heavy / 4);
  reads.stop();
}

// Four heavy requests hold the API's two connections; the till's reads go
// on the program's pool, which the API never touches.
class ApiBesideTheTill : public CoreFixture {};

TEST_F(ApiBesideTheTill, HeavyRequestsLeaveTheTillsReadsAlone) {
  exec(api_catalog_sql(60'000));
  ::setenv("PELVARO_LOCAL_API_TOKEN", kApiToken.c_str(), 1);
  // Limits no loaded machine reaches: every heavy request is answered.
  http_api::ApiReadOptions reads;
  reads.connection_wait = std::chrono::seconds(60);
  reads.statement_limit = std::chrono::seconds(60);
  auto api = http_api::start_local_http_api(db(), {std::uint16_t{0}, dir_.path(), reads, path_});
  ASSERT_TRUE(api);
  const std::string usual = ok("erp_list_units");
  std::vector<std::future<int>> heavy;
  for (int i = 0; i < 4; ++i) {
    heavy.push_back(std::async(std::launch::async, [port = api->bound_port(), i] {
      httplib::Client client("127.0.0.1", port);
      client.set_read_timeout(180, 0);
      auto r = client.Get(("/api/v1/products?in_stock=true&q=%25o%25e%25i%25" + std::to_string(i) + "&page=300")
                              .c_str(),
                          httplib::Headers{{"x-local-token", kApiToken}});
      return r ? r->status : 0;
    }));
  }
  ASSERT_TRUE(eventually([&] { return api->busy_connections() == 2; }, std::chrono::seconds(30)))
      << "the API's connections in use: " << api->busy_connections();
  // Every connection of the program's pool is free to the till meanwhile.
  {
    std::vector<db::PooledConnection> leased;
    for (std::size_t i = 0; i < db().pool->max_size(); ++i) {
      auto lease = db().read();
      ASSERT_TRUE(lease) << lease.error().display();
      leased.push_back(std::move(*lease));
    }
  }
  for (int i = 0; i < 5; ++i) EXPECT_EQ(ok("erp_list_units"), usual);
  for (auto& h : heavy) {
    ASSERT_EQ(h.wait_for(std::chrono::seconds(180)), std::future_status::ready);
    EXPECT_EQ(h.get(), 200);
  }
  api->stop();
  ::unsetenv("PELVARO_LOCAL_API_TOKEN");
}


TEST_F(ApiReadRoutes, TerminatingTheServerEndsItWhileHeavyRequestsRun) {
  exec(api_catalog_sql(60'000));
  const int port = unused_loopback_port();
  auto served = serve_api_process(port);
  ASSERT_TRUE(served);
  ChildProcess& serve = *served;
  std::vector<std::future<int>> heavy;
  for (int i = 0; i < 4; ++i) {
    heavy.push_back(std::async(std::launch::async, [port, i] {
      httplib::Client client("127.0.0.1", port);
      client.set_read_timeout(30, 0);
      auto r = client.Get(("/api/v1/products?in_stock=true&q=%25o%25e%25i%25" + std::to_string(i) + "&page=300")
                              .c_str(),
                          httplib::Headers{{"x-local-token", kApiToken}});
      return r ? r->status : 0;
    }));
  }
  // The requests are under way: the server is told to stop while they run.
  // It ends at once instead of finishing them (a request that finishes just
  // as the signal arrives may still be answered, so the deadline is what
  // says they were not waited for; the statements' interruption itself is
  // StopEndsRunningStatements').
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_EQ(::kill(serve.pid(), SIGTERM), 0);
  const auto code = serve.wait_for_exit(std::chrono::seconds(5));
  ASSERT_TRUE(code) << "serve still runs 5 s after SIGTERM";
  EXPECT_EQ(*code, 0) << serve.err();
  for (auto& h : heavy) ASSERT_EQ(h.wait_for(std::chrono::seconds(30)), std::future_status::ready);
}

}  // namespace
}  // namespace pelvaro::test
