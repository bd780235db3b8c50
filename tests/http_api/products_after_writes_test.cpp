// The product list's counts and searches after every kind of write: the
// count the file keeps and the search keys' indexes answer exactly what a
// full count and a search that folds every name and reads every barcode
// answer, whoever wrote (the writer, or another connection that knows
// nothing of either).
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cctype>
#include <string>
#include <vector>

#include "api_fixture.hpp"
#include "db/path_indexes.hpp"
#include "db/search_functions.hpp"
#include "json/json.hpp"
#include "queries/search_pattern.hpp"
#include "support/inspect_db.hpp"

namespace pelvaro::test {
namespace {

// The defaults stand for a request that names no filter: empty strings filter nothing, and active
// products are listed. `listed` sends only what differs from them, so the route's own defaults are
// tested too.
struct Filter {
  std::string q;
  std::string category;
  std::string warehouse;
  bool in_stock = false;
  bool is_active = true;
};

// Compared as a whole, so the order of the ids counts as well as the set. `total` counts all
// matches, also those beyond the rows of one page.
struct Page {
  std::uint64_t total = 0;
  std::vector<std::string> ids;
  friend bool operator==(const Page&, const Page&) = default;
};

// Works byte by byte, so a letter of two bytes gives two escapes: "ı" becomes %C4%B1. The
// underscore is escaped as well, which a server decodes to the same text. std::isalnum needs the
// unsigned char, being undefined for negative values.
std::string percent_encoded(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += fmt::format("%{:02X}", c);
    }
  }
  return out;
}

// Holds two independent ways to one answer: `listed` asks the route, `counted` works it out from
// the tables by plain SQL. The tests write, then demand that both agree, so no expected list is
// spelled out by hand and a new step needs only its SQL.
class ProductsAfterWrites : public ApiFixture {
 protected:
  // The rows cover the cases that counts get wrong: p1 has stock in two warehouses, p2 a row of
  // zero, p4 a row of -1 beside a variant's row of 5 in the same warehouse, and p5 has stock but
  // is inactive. The names mix dotted and dotless i in both cases.
  void SetUp() override {
    ApiFixture::SetUp();
    exec("PRAGMA foreign_keys = OFF;"
         "INSERT INTO products (id, code, name, category_id, unit_id, is_active, created_at) VALUES "
         "('p1', 'AK-1', 'IPHONE KILIF', 'cat-tekstil', 'unit-adet', 1, 1),"
         "('p2', 'AK-2', 'Kılıf Seti', NULL, 'unit-adet', 1, 1),"
         "('p3', 'TS-1', 'Tişört', 'cat-tekstil', 'unit-adet', 1, 1),"
         "('p4', 'PN-1', 'Pantolon', 'cat-tekstil', 'unit-adet', 1, 1),"
         "('p5', 'ES-1', 'Eski Kilif', NULL, 'unit-adet', 0, 1);"
         "INSERT INTO barcodes (barcode, variant_id, created_at) VALUES ('8690001', 'p1', 1), ('8690004', 'p4', 1);"
         "INSERT INTO warehouse_stocks (id, warehouse_id, product_id, variant_id, quantity, updated_at) VALUES "
         "('s1', 'wh-01', 'p1', NULL, 3, 1), ('s2', 'wh-02', 'p1', NULL, 4.5, 1), ('s3', 'wh-02', 'p2', NULL, 0, 1),"
         "('s4', 'wh-01', 'p3', NULL, 2, 1), ('s5', 'wh-01', 'p4', NULL, -1, 1), ('s6', 'wh-02', 'p4', NULL, 1, 1),"
         "('s7', 'wh-01', 'p4', 'v1', 5, 1), ('s8', 'wh-01', 'p5', NULL, 9, 1);");
  }

  // The route's answer.
  Page listed(const Filter& f) {
    // 250 is also the LIMIT in `counted`, so both lists would be cut at the same row. Only the
    // search text is encoded; the ids used here need no escaping.
    std::string query = "/api/v1/products?limit=250";
    if (!f.q.empty()) query += "&q=" + percent_encoded(f.q);
    if (!f.category.empty()) query += "&category_id=" + f.category;
    if (!f.warehouse.empty()) query += "&warehouse_id=" + f.warehouse;
    if (f.in_stock) query += "&in_stock=true";
    if (!f.is_active) query += "&is_active=false";
    auto a = get(query);
    EXPECT_EQ(a.status, 200) << query << "\n" << a.body;
    Page page;
    auto doc = json::parse(a.body, json::MemberOrder::Text);
    // The fatal ASSERT macros work only in functions that return void, so a bad body is reported
    // here and an empty page returned.
    if (!doc) {
      ADD_FAILURE() << a.body;
      return page;
    }
    page.total = doc->find("total")->as_uint();
    for (const json::Value& item : doc->find("data")->as_array()) page.ids.push_back(item.find("id")->as_string());
    return page;
  }

  // The same counted and read afresh on a connection of its own, with every
  // name and code folded as the search keys fold them.
  Page counted(const Filter& f) {
    db::Connection conn = inspect();
    // SQLite keeps such functions per connection, and the SQL below calls turkish_lower, which
    // plain SQLite lacks.
    EXPECT_TRUE(db::register_search_functions(conn));
    const std::string stock = f.warehouse.empty() ? db::product_stock_everywhere("p.id")
                                                  : db::product_stock_in_warehouse("p.id", "?5");
    // The parameters have fixed numbers whichever clauses are added: ?1 active, ?2 category, ?3
    // the folded pattern for names and codes, ?4 the pattern for barcodes, ?5 warehouse, ?6 the
    // search text as typed. A new clause must keep to the same numbers as the `values` array.
    std::string where = "p.is_active = ?1";
    if (!f.category.empty()) where += " AND p.category_id = ?2";
    if (!f.q.empty()) {
      where += " AND (turkish_lower(p.name) LIKE ?3 ESCAPE '\\' OR turkish_lower(p.code) LIKE ?3 ESCAPE '\\' OR "
               "p.id IN (SELECT variant_id FROM barcodes WHERE barcode LIKE ?4 ESCAPE '\\' OR barcode = ?6))";
    }
    if (f.in_stock) where += " AND " + stock + " > 0.0";
    Page page;
    // The lambda returns void, so a failed ASSERT leaves only the lambda; the page then stays
    // incomplete and the comparison fails too.
    auto run = [&](const std::string& sql, auto&& each) {
      auto st = conn.prepare(sql);
      ASSERT_TRUE(st) << sql;
      // SQLite gives the highest parameter number, not how many are used. With only a warehouse
      // and in_stock set, the SQL names ?1 and ?5 and the count is 5; 2, 3 and 4 have no name and
      // are passed over below.
      const int n = st->parameter_count();
      const std::string values[] = {"", f.category, queries::search_pattern(f.q), queries::contains_pattern(f.q),
                                    f.warehouse, f.q};
      for (int i = 1; i <= n; ++i) {
        const char* name = sqlite3_bind_parameter_name(st->raw(), i);
        if (name == nullptr) continue;  // a number the statement skips
        // The name includes its question mark, so "?5" gives 5 and takes values[4], the warehouse.
        const int k = std::stoi(name + 1);
        // The flag is bound as an integer, to be compared with an integer column; the empty first
        // entry of `values` only keeps the numbers in step.
        if (k == 1) {
          ASSERT_TRUE(st->bind(i, std::int64_t{f.is_active ? 1 : 0}));
        } else {
          ASSERT_TRUE(st->bind(i, values[k - 1]));
        }
      }
      while (true) {
        auto has = st->step();
        ASSERT_TRUE(has);
        if (!*has) break;
        each(*st);
      }
    };
    run("SELECT COUNT(*) FROM products p WHERE " + where,
        [&](db::Statement& st) { page.total = static_cast<std::uint64_t>(st.get_int64(0)); });
    // The rowid settles equal names in the order they were added, so that the expected list has
    // one order and the route must follow it. The count above has no limit and so may exceed the
    // rows.
    run("SELECT p.id FROM products p WHERE " + where + " ORDER BY p.name, p.rowid LIMIT 250",
        [&](db::Statement& st) { page.ids.push_back(st.get_text(0)); });
    return page;
  }

  void expect_listed_as_counted(const std::string& after) {
    // Some searches match nothing until a later step: "kemer" waits for p1's new name, and wh-03
    // for a row moved there. The underscore is a LIKE wildcard unless escaped, so "k_l" would also
    // find the "kil" of Kilif. "-12_3-" and "xl_869" lie in no single barcode, but p2 comes to
    // hold KLF-12 and 3-XL, and p8 BLZ-3-XL and 86900412: barcodes read joined by one character
    // would match them as patterns.
    const Filter filters[] = {
        {},
        {.is_active = false},
        {.category = "cat-tekstil"},
        {.in_stock = true},
        {.category = "cat-tekstil", .in_stock = true},
        {.warehouse = "wh-01", .in_stock = true},
        {.warehouse = "wh-02", .in_stock = true},
        {.warehouse = "wh-03", .in_stock = true},
        {.category = "cat-tekstil", .warehouse = "wh-02", .in_stock = true, .is_active = false},
        {.q = "kilif"},
        {.q = "KILIF", .in_stock = true},
        {.q = "ıphone"},
        {.q = "kemer", .category = "cat-tekstil"},
        {.q = "ak-"},
        {.q = "8690"},
        {.q = "k_l"},
        {.q = "i"},
        {.q = "kilif", .is_active = false},
        {.q = "0004"},
        {.q = "klf"},
        {.q = "3-xl"},
        {.q = "-12_3-"},
        {.q = "xl_869"},
        {.q = "86900", .in_stock = true},
    };
    for (const Filter& f : filters) {
      // Nothing writes between the two readings, so they see the same data.
      const Page want = counted(f);
      EXPECT_EQ(listed(f), want) << after << ": q=" << f.q << " category=" << f.category << " warehouse="
                                 << f.warehouse << " in_stock=" << f.in_stock << " is_active=" << f.is_active
                                 << " (counted " << want.total << ")";
    }
  }

  // Every page of the route's answer, `limit` rows a page, put together (the
  // pages past the middle are read from the end backwards); the totals of
  // every page must agree.
  Page listed_in_pages(const Filter& f, int limit) {
    // `f.q` is not put into the query, so it must be empty. Reading goes on to the first empty
    // page: 18 rows at 7 a page take four requests, with 7, 7, 4 and 0 rows. The total is
    // therefore also checked one page past the end.
    Page all;
    for (int page = 1;; ++page) {
      std::string query = fmt::format("/api/v1/products?limit={}&page={}", limit, page);
      if (!f.category.empty()) query += "&category_id=" + f.category;
      if (!f.warehouse.empty()) query += "&warehouse_id=" + f.warehouse;
      if (f.in_stock) query += "&in_stock=true";
      if (!f.is_active) query += "&is_active=false";
      auto a = get(query);
      EXPECT_EQ(a.status, 200) << query << "\n" << a.body;
      auto doc = json::parse(a.body, json::MemberOrder::Text);
      if (!doc) {
        ADD_FAILURE() << a.body;
        return all;
      }
      const std::uint64_t total = doc->find("total")->as_uint();
      if (page == 1) all.total = total;
      EXPECT_EQ(total, all.total) << query;
      const auto& items = doc->find("data")->as_array();
      for (const json::Value& item : items) all.ids.push_back(item.find("id")->as_string());
      // The bound on the page number ends the loop even if the route never gave an empty page; the
      // comparison would then fail on the surplus ids.
      if (items.empty() || page > 100) break;
    }
    return all;
  }

  // Runs the SQL through the server's own write path, whereas `exec` stands for another program on
  // the same file. A failed ASSERT returns from this helper only, and the calling test goes on.
  void write_through_writer(const std::string& sql) {
    auto done = state().write([sql](db::Connection& conn) { return conn.exec(sql); });
    ASSERT_TRUE(done) << sql << ": " << done.error().display();
  }
};

TEST_F(ProductsAfterWrites, CountsAndSearchesFollowEveryWrite) {
  expect_listed_as_counted("at the start");
  struct Step {
    const char* what;
    bool writer;  // else another connection, without our function or counts' knowledge
    std::string sql;
  };
  // The steps build on each other and cannot be reordered freely: s9 is created in the first and
  // sold from 2 to 1 later, and s7 goes from 5 to 7 to 1, beside s5's -1. The conflicting inserts
  // must leave every count as it was. Replacing a row removes the old one, and SQLite fires delete
  // triggers for that only when recursive triggers are on. In the last step foreign keys are off,
  // so SQLite neither refuses the new id nor carries it to other tables.
  const Step steps[] = {
      {"a product created", true,
       "INSERT INTO products (id, code, name, category_id, unit_id, created_at) VALUES "
       "('p6', 'YK-1', 'Yeni Kılıf', 'cat-tekstil', 'unit-adet', 2);"
       "INSERT INTO warehouse_stocks (id, warehouse_id, product_id, quantity, updated_at) "
       "VALUES ('s9', 'wh-01', 'p6', 2, 2)"},
      {"a product renamed", true, "UPDATE products SET name = 'Deri Kemer' WHERE id = 'p1'"},
      {"a product deactivated", false, "UPDATE products SET is_active = 0 WHERE id = 'p2'"},
      {"a product activated and moved to a category", true,
       "UPDATE products SET is_active = 1, category_id = 'cat-tekstil' WHERE id = 'p5'"},
      {"a stock row emptied", true, "UPDATE warehouse_stocks SET quantity = 0 WHERE id = 's4'"},
      {"a sale from another connection", false,
       "UPDATE warehouse_stocks SET quantity = quantity - 1, updated_at = 3 WHERE id IN ('s6', 's9')"},
      {"a stock row filled", false, "UPDATE warehouse_stocks SET quantity = 0.25 WHERE id = 's3'"},
      {"inserts that a conflict turned into nothing", true,
       "INSERT INTO products (id, code, name, unit_id, created_at) VALUES ('p1', 'X-1', 'Kılıf', 'unit-adet', 9) "
       "ON CONFLICT DO NOTHING;"
       "INSERT INTO warehouse_stocks (id, warehouse_id, product_id, quantity, updated_at) "
       "VALUES ('s1', 'wh-02', 'p3', 7, 9) ON CONFLICT (id) DO NOTHING"},
      {"an ignored insert and a replacing one from another connection", false,
       "INSERT OR IGNORE INTO products (id, code, name, unit_id, is_active, created_at) "
       "VALUES ('p5', 'X-2', 'Kılıf', 'unit-adet', 0, 9);"
       "INSERT OR REPLACE INTO warehouse_stocks (id, warehouse_id, product_id, quantity, updated_at) "
       "VALUES ('s3', 'wh-01', 'p2', 0, 9)"},
      {"a stock row moved to another warehouse and product", true,
       "UPDATE warehouse_stocks SET warehouse_id = 'wh-03', product_id = 'p3' WHERE id = 's8'"},
      {"a variant's row in a warehouse added", true,
       "INSERT INTO warehouse_stocks (id, warehouse_id, product_id, variant_id, quantity, updated_at) "
       "VALUES ('s10', 'wh-02', 'p4', 'v2', -3, 4)"},
      {"a code changed and a product added elsewhere", false,
       "UPDATE products SET code = 'KILIF-9' WHERE id = 'p3';"
       "INSERT INTO products (id, code, name, unit_id, created_at) VALUES ('p7', 'ZZ-1', 'İnce Kılıf', 'unit-adet', 5);"
       "INSERT INTO warehouse_stocks (id, warehouse_id, product_id, quantity, updated_at) "
       "VALUES ('s11', 'wh-02', 'p7', 1, 5)"},
      {"barcodes added", true,
       "INSERT INTO barcodes (barcode, variant_id, created_at) VALUES ('KLF-12', 'p2', 5), ('3-XL', 'p2', 5)"},
      {"a barcode moved to another product", false, "UPDATE barcodes SET variant_id = 'p3' WHERE barcode = '8690004'"},
      {"a barcode replaced by one of another product", true,
       "INSERT OR REPLACE INTO barcodes (barcode, variant_id, created_at) VALUES ('KLF-12', 'p6', 6)"},
      {"a barcode rewritten and a variant's added", false,
       "UPDATE barcodes SET barcode = '8690009' WHERE barcode = '8690001';"
       "INSERT INTO barcodes (barcode, variant_id, created_at) VALUES ('86900-3-XL', 'v1', 6)"},
      {"a barcode deleted", false, "DELETE FROM barcodes WHERE barcode = '3-XL'"},
      {"a product added with a barcode", false,
       "INSERT INTO products (id, code, name, unit_id, created_at) VALUES ('p8', 'BL-1', 'Bluz', 'unit-adet', 7);"
       "INSERT INTO barcodes (barcode, variant_id, created_at) VALUES ('BLZ-3-XL', 'p8', 7), ('86900412', 'p8', 7)"},
      {"stock rows changed in place, in stock before and after", true,
       "UPDATE warehouse_stocks SET quantity = quantity + 2 WHERE id IN ('s1', 's7', 's6')"},
      {"a stock row lowered in place, its product out of stock beside a negative row", true,
       "UPDATE warehouse_stocks SET quantity = 1 WHERE id = 's7'"},
      {"a stock row lowered in place from another connection", false,
       "UPDATE warehouse_stocks SET quantity = 0.5 WHERE id = 's1'"},
      {"a stock row deleted", false, "DELETE FROM warehouse_stocks WHERE id = 's2'"},
      {"a product deleted with its stock", true, "DELETE FROM products WHERE id = 'p4'"},
      {"a product's id changed", false, "PRAGMA foreign_keys = OFF; UPDATE products SET id = 'p2b' WHERE id = 'p2'"},
  };
  auto stale = [&] { return query_int("SELECT COUNT(*) FROM product_search_terms_stale"); };
  for (const Step& s : steps) {
    if (s.writer) {
      // The writer makes the keys of the products it changes at once: it
      // leaves no product stale (and clears those it touches).
      const std::int64_t before = stale();
      // Read before each write, because steps from the other connection may have left products
      // stale that this write does not touch; the number may then only stay or fall.
      write_through_writer(s.sql);
      EXPECT_LE(stale(), before) << s.what;
    } else {
      exec(s.sql);
    }
    // All filters run after each step, so a failure names the first write that put the kept counts
    // or keys out of step.
    expect_listed_as_counted(s.what);
  }
  // The keys of every changed product made afresh: the same answers.
  auto left = state().write([](db::Connection& conn) { return db::refresh_product_search_keys(conn); });
  ASSERT_TRUE(left) << left.error().display();
  // One call has to deal with everything still stale; the data itself has not changed, so the
  // answers compared next must be those of the last step.
  EXPECT_EQ(*left, 0);
  expect_listed_as_counted("after the keys were refreshed");
  // Renamed once more after the refresh.
  exec("UPDATE products SET name = 'Kılıfsız' WHERE id = 'p6'");
  // This rename comes from the other connection, so keys that were fresh a moment ago are out of
  // date again, and the search has to notice it.
  expect_listed_as_counted("renamed after the refresh");
}

// The in-stock pages, every one of them, as the stock moves: a product sold
// down to nothing leaves them, one restocked comes back in its place by
// name, over every warehouse and in one; renamed, deactivated, moved or
// deleted products follow too, whoever wrote.
TEST_F(ProductsAfterWrites, InStockPagesFollowTheStockOnEveryPage) {
  // The whole set is built as one string and run at once, with foreign keys off for this
  // connection.
  std::string sql = "PRAGMA foreign_keys = OFF;";
  // The name number is (i * 7) % 12, so q00 and q12 share "Ürün 00" and the order by name differs
  // from the order of adding. In wh-01 each third product has 0 and the others 2; in wh-02 only
  // even ones have a row, 1.5 for multiples of 4 and else 0. So q06 is out of stock everywhere,
  // and q12 is in stock only in wh-02. In all, 18 of the 24 are in stock.
  for (int i = 0; i < 24; ++i) {
    // Two products of each name: ties are put in the order they were added.
    sql += fmt::format(
        "INSERT INTO products (id, code, name, category_id, unit_id, is_active, created_at) "
        "VALUES ('q{0:02}', 'Q-{0:02}', 'Ürün {1:02}', {3}, 'unit-adet', 1, 1);"
        "INSERT INTO warehouse_stocks (id, warehouse_id, product_id, variant_id, quantity, updated_at) "
        "VALUES ('qa{0:02}', 'wh-01', 'q{0:02}', NULL, {2}, 1);",
        i, (i * 7) % 12, i % 3 == 0 ? "0" : "2", i % 5 == 1 ? "'cat-tekstil'" : "NULL");
    if (i % 2 == 0) {
      sql += fmt::format(
          "INSERT INTO warehouse_stocks (id, warehouse_id, product_id, variant_id, quantity, updated_at) "
          "VALUES ('qb{0:02}', 'wh-02', 'q{0:02}', NULL, {1}, 1);",
          i, i % 4 == 0 ? "1.5" : "0");
    }
  }
  exec(sql);
  // None has a search text, which `listed_in_pages` would not send. The inactive list gains its
  // first of these products when q13 is deactivated while it has stock.
  const Filter filters[] = {
      {.in_stock = true},
      {.warehouse = "wh-01", .in_stock = true},
      {.warehouse = "wh-02", .in_stock = true},
      {.in_stock = true, .is_active = false},
      {.category = "cat-tekstil", .in_stock = true},
      {.category = "cat-tekstil", .warehouse = "wh-02", .in_stock = true},
  };
  auto expect_pages_as_counted = [&](const std::string& after) {
    for (const Filter& f : filters) {
      const Page want = counted(f);
      // Two sizes put the page edges in different places: at the start 3 divides the 18 products
      // evenly, while 7 leaves a short last page.
      for (int limit : {3, 7}) {
        EXPECT_EQ(listed_in_pages(f, limit), want)
            << after << ": warehouse=" << f.warehouse << " is_active=" << f.is_active << " category=" << f.category
            << " limit=" << limit << " (counted " << want.total << ")";
      }
    }
  };
  expect_pages_as_counted("at the start");
  struct Step {
    const char* what;
    bool writer;
    std::string sql;
  };
  // Again each step starts from what the earlier ones left. q04 first loses its 1.5 in wh-02 and
  // stays listed through the 2 in wh-01, then loses that too and leaves the list. q19 receives the
  // row qb16 with 1.5 in wh-02, so deleting its own qa19 takes it out of wh-01 only. q23 becomes
  // q23b while its stock row still names q23, foreign keys being off.
  const Step steps[] = {
      {"a product sold down to nothing in its only warehouse", true,
       "UPDATE warehouse_stocks SET quantity = quantity - 2 WHERE id = 'qa01'"},
      {"a product sold down to nothing in one of its two", true,
       "UPDATE warehouse_stocks SET quantity = quantity - 1.5 WHERE id = 'qb04'"},
      {"the same from another connection", false, "UPDATE warehouse_stocks SET quantity = 0 WHERE id = 'qa04'"},
      {"a product restocked", true, "UPDATE warehouse_stocks SET quantity = 5 WHERE id = 'qa01'"},
      {"a product out of stock everywhere restocked in one warehouse", false,
       "UPDATE warehouse_stocks SET quantity = 1 WHERE id = 'qb06'"},
      {"a sale that leaves the product in stock", true,
       "UPDATE warehouse_stocks SET quantity = quantity - 1 WHERE id IN ('qa02', 'qa05')"},
      {"a product below nothing", true, "UPDATE warehouse_stocks SET quantity = -1 WHERE id = 'qa07'"},
      {"a stock row added in a warehouse", true,
       "INSERT INTO warehouse_stocks (id, warehouse_id, product_id, variant_id, quantity, updated_at) "
       "VALUES ('qc09', 'wh-02', 'q09', NULL, 3, 2)"},
      {"a product renamed to the front", true, "UPDATE products SET name = 'Abajur' WHERE id = 'q10'"},
      {"a product renamed from another connection", false, "UPDATE products SET name = 'Zımba' WHERE id = 'q11'"},
      {"a product deactivated", true, "UPDATE products SET is_active = 0 WHERE id = 'q13'"},
      {"a product put in a category", true, "UPDATE products SET category_id = 'cat-tekstil' WHERE id = 'q14'"},
      {"a product taken out of its category", false, "UPDATE products SET category_id = NULL WHERE id = 'q06'"},
      {"a stock row moved to another warehouse", true,
       "UPDATE warehouse_stocks SET warehouse_id = 'wh-02' WHERE id = 'qa17'"},
      {"a stock row moved to another product", false,
       "UPDATE warehouse_stocks SET product_id = 'q19' WHERE id = 'qb16'"},
      {"a stock row deleted", true, "DELETE FROM warehouse_stocks WHERE id = 'qa19'"},
      {"a product deleted with its stock", true, "DELETE FROM products WHERE id = 'q20'"},
      {"a product deleted from another connection", false,
       "DELETE FROM warehouse_stocks WHERE product_id = 'q22'; DELETE FROM products WHERE id = 'q22'"},
      {"a product's id changed", false, "PRAGMA foreign_keys = OFF; UPDATE products SET id = 'q23b' WHERE id = 'q23'"},
      {"a product added with its stock", false,
       "INSERT INTO products (id, code, name, unit_id, created_at) VALUES ('q30', 'Q-30', 'Ürün 05', 'unit-adet', 3);"
       "INSERT INTO warehouse_stocks (id, warehouse_id, product_id, variant_id, quantity, updated_at) "
       "VALUES ('qa30', 'wh-01', 'q30', NULL, 1, 3)"},
  };
  for (const Step& s : steps) {
    if (s.writer) {
      write_through_writer(s.sql);
    } else {
      exec(s.sql);
    }
    // Checks every page at both sizes, so a product that left or returned must shift the rows on
    // all later pages as well.
    expect_pages_as_counted(s.what);
  }
}

}  // namespace
}  // namespace pelvaro::test
