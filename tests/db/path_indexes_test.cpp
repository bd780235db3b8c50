#include "db/path_indexes.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "db/database.hpp"
#include "db/migrations.hpp"
#include "db/schema_inspect.hpp"
#include "db/transaction.hpp"
#include "db/try.hpp"
#include "support/temp_dir.hpp"

namespace pelvaro::db {
namespace {

using test::open_configured;
using test::scalar;
using test::scalar_int;

std::int64_t index_count(Connection& conn, std::string_view name) {
  auto st = conn.prepare("SELECT COUNT(*) FROM sqlite_schema WHERE type = 'index' AND name = ?1");
  EXPECT_TRUE(st);
  if (!st || !st->bind_all(name) || !st->step()) return -1;
  return st->get_int64(0);
}

void open_and_close(const std::string& path) {
  auto opened = open_database(path);
  ASSERT_TRUE(opened) << opened.error().display();
  opened->close();
}

TEST(PathIndexesTest, AFileWithoutThemGetsThemAtOpenAndKeepsItsVersion) {
  test::TempDir dir;
  const std::string path = dir.file("older.db");
  {
    // As the migrations alone leave it: no index of the list yet.
    Connection conn = open_configured(path);
    ASSERT_TRUE(run_migrations(conn));
    for (const PathIndex& index : path_indexes()) EXPECT_EQ(index_count(conn, index.name), 0) << index.name;
    ASSERT_TRUE(conn.exec("INSERT INTO products (id, code, name, unit_id, created_at) "
                          "VALUES ('p1', 'P1', 'Gömlek', 'unit-adet', 0);"
                          "INSERT INTO warehouse_stocks (id, warehouse_id, product_id, variant_id, quantity, updated_at) "
                          "VALUES ('ws1', 'wh-01', 'p1', NULL, 4, 0), ('ws2', 'wh-01', 'p1', 'v1', 6, 0)"));
  }
  open_and_close(path);
  Connection conn = open_configured(path);
  ASSERT_FALSE(path_indexes().empty());
  for (const PathIndex& index : path_indexes()) EXPECT_EQ(index_count(conn, index.name), 1) << index.name;
  EXPECT_EQ(scalar_int(conn, "PRAGMA user_version"), kSchemaVersion);
  EXPECT_EQ(scalar(conn, "PRAGMA integrity_check"), "ok");
  EXPECT_EQ(scalar(conn, "SELECT group_concat(id) FROM warehouse_stocks WHERE variant_id = 'v1'"), "ws2");
}

TEST(PathIndexesTest, ASecondOpenLeavesTheSchemaAlone) {
  test::TempDir dir;
  const std::string path = dir.file("twice.db");
  open_and_close(path);
  std::int64_t cookie = 0;
  {
    Connection conn = open_configured(path);
    cookie = scalar_int(conn, "PRAGMA schema_version");
  }
  open_and_close(path);
  Connection conn = open_configured(path);
  EXPECT_EQ(scalar_int(conn, "PRAGMA schema_version"), cookie);
}

// What a build without the list does with a file of this one: it checks the
// version, runs its migrations (none are due) and writes; SQLite keeps the
// extra indexes up to date.
TEST(PathIndexesTest, AFileWithThemStillOpensWhereTheyAreUnknown) {
  test::TempDir dir;
  const std::string path = dir.file("newer.db");
  open_and_close(path);
  Connection conn = open_configured(path);
  ASSERT_TRUE(check_schema_version_known(conn));
  const std::int64_t cookie = scalar_int(conn, "PRAGMA schema_version");
  ASSERT_TRUE(run_migrations(conn));
  EXPECT_EQ(scalar_int(conn, "PRAGMA schema_version"), cookie);
  ASSERT_TRUE(conn.exec("INSERT INTO products (id, code, name, unit_id, created_at) "
                        "VALUES ('p1', 'P1', 'Gömlek', 'unit-adet', 0);"
                        "INSERT INTO warehouse_stocks (id, warehouse_id, product_id, variant_id, quantity, updated_at) "
                        "VALUES ('ws1', 'wh-01', 'p1', 'v1', 6, 0);"
                        "DELETE FROM warehouse_stocks WHERE product_id = 'p1' OR variant_id = 'p1'"));
  EXPECT_EQ(scalar(conn, "PRAGMA integrity_check"), "ok");
  EXPECT_EQ(scalar_int(conn, "SELECT COUNT(*) FROM warehouse_stocks"), 0);
}

// The kept counts, in-stock marks and search keys of a file that lost part
// of them (a trigger dropped by another program, which then wrote unseen;
// the marks, which an earlier build did not keep) are made again from the
// rows at the next open; a file that never had them gets them the same way.
TEST(PathIndexesTest, KeptCountsAndKeysAreMadeWholeAgainFromTheRows) {
  test::TempDir dir;
  const std::string path = dir.file("part.db");
  open_and_close(path);
  {
    Connection conn = open_configured(path);
    ASSERT_TRUE(conn.exec("INSERT INTO products (id, code, name, category_id, unit_id, created_at) "
                          "VALUES ('p1', 'P1', 'Kılıf', 'cat-tekstil', 'unit-adet', 0);"
                          "INSERT INTO warehouse_stocks (id, warehouse_id, product_id, variant_id, quantity, updated_at) "
                          "VALUES ('ws1', 'wh-02', 'p1', NULL, 4, 0);"
                          "DROP TRIGGER kept_count_product_after_add;"
                          "DROP TRIGGER product_search_stale_product_added;"
                          "INSERT INTO products (id, code, name, unit_id, created_at) "
                          "VALUES ('p2', 'P2', 'IŞIK', 'unit-adet', 0);"
                          "INSERT INTO barcodes (barcode, variant_id, created_at) "
                          "VALUES ('8690002', 'p2', 0), ('ab-1', 'p2', 0), ('8690009', 'v9', 0);"
                          // As an earlier build left it: no in-stock marks.
                          "DROP TABLE kept_in_stock_products;"));
    auto unseen = kept_product_count(conn, ProductCountKind::Every, "", true, std::nullopt);
    ASSERT_TRUE(unseen && *unseen);
    EXPECT_EQ(**unseen, 1);  // p2 went by without its trigger
  }
  open_and_close(path);
  Connection conn = open_configured(path);
  struct Case {
    ProductCountKind kind;
    const char* warehouse;
    std::optional<std::string> category;
    std::int64_t count;
  };
  const Case cases[] = {
      {ProductCountKind::Every, "", std::nullopt, 2},
      {ProductCountKind::Every, "", "cat-tekstil", 1},
      {ProductCountKind::InStock, "", std::nullopt, 1},
      {ProductCountKind::InStockInWarehouse, "wh-02", std::nullopt, 1},
      {ProductCountKind::InStockInWarehouse, "wh-01", std::nullopt, 0},
  };
  for (const Case& c : cases) {
    auto n = kept_product_count(conn, c.kind, c.warehouse, true, c.category);
    ASSERT_TRUE(n && *n);
    EXPECT_EQ(**n, c.count) << static_cast<int>(c.kind) << " " << c.warehouse;
  }
  // The products in stock marked, over every warehouse and in each.
  EXPECT_EQ(scalar(conn, "SELECT group_concat(product_id || '/' || kind || '/' || warehouse_id || '/' || name, ' ') "
                         "FROM (SELECT * FROM kept_in_stock_products ORDER BY kind, warehouse_id, product_id)"),
            "p1/1//Kılıf p1/2/wh-02/Kılıf");
  for (const char* trigger : {"kept_count_product_after_add", "product_search_stale_product_added"}) {
    EXPECT_EQ(scalar_int(conn, fmt::format("SELECT COUNT(*) FROM sqlite_schema WHERE name = '{}'", trigger)), 1);
  }
  // Every key made at the open, folded.
  EXPECT_EQ(scalar_int(conn, "SELECT COUNT(*) FROM product_search_terms_stale"), 0);
  EXPECT_EQ(scalar(conn, "SELECT group_concat(name_key || '/' || code_key || '/' || IFNULL(barcode_key, '-'), ' ') "
                         "FROM (SELECT * FROM product_search_terms ORDER BY product_id)"),
            "kilif/p1/- işik/p2/8690002\nab-1");
  EXPECT_EQ(scalar(conn, "PRAGMA integrity_check"), "ok");
}

// On the writer's connection a batch holds the keys of the products it
// writes back until its end, then makes them all at once, as the trigger
// would have one by one; one dropped unfinished leaves them marked for the
// refresh, and one rolled back leaves nothing.
TEST(PathIndexesTest, ABatchMakesItsProductsKeysAtItsEnd) {
  test::TempDir dir;
  auto opened = open_database(dir.file("batch.db"));
  ASSERT_TRUE(opened) << opened.error().display();
  enum class End { Finished, Dropped, RolledBack };
  int n = 0;
  for (const End end : {End::Finished, End::Dropped, End::RolledBack}) {
    const std::string a = fmt::format("b{}", ++n), b = fmt::format("b{}", ++n);
    auto r = opened->state.write([&](Connection& c) -> DbResult<std::string> {
      auto tx = TRY(Transaction::begin(c));
      {
        auto batch = TRY(SearchKeysBatch::begin(c));
        TRY_VOID(c.exec(fmt::format(
            "INSERT INTO products (id, code, name, unit_id, created_at) VALUES ('{0}', 'K-{0}', 'Işıklı {0}', "
            "'unit-adet', 0), ('{1}', 'K-{1}', 'Çanta {1}', 'unit-adet', 0);"
            "INSERT INTO barcodes (barcode, variant_id, created_at) VALUES ('869{0}', '{0}', 0), ('870{0}', '{0}', 0);"
            "UPDATE products SET name = 'Kemer {1}' WHERE id = '{1}'",
            a, b)));
        auto st = TRY(c.prepare("SELECT (SELECT COUNT(*) FROM product_search_terms WHERE product_id IN (?1, ?2)) "
                                "|| '/' || (SELECT COUNT(*) FROM product_search_terms_stale)"));
        TRY_VOID(st.bind_all(a, b));
        const std::string during = TRY(st.step()) ? st.get_text(0) : std::string();
        st.reset();
        if (end == End::Finished) TRY_VOID(batch.finish());
        if (end == End::RolledBack) return during;
        TRY_VOID(tx.commit());
        return during;
      }
    });
    ASSERT_TRUE(r) << r.error().display();
    auto conn = open_configured(dir.file("batch.db"));
    const std::string keys = scalar(conn, fmt::format("SELECT IFNULL(group_concat(product_id || ':' || name_key || "
                                                      "':' || code_key || ':' || replace(IFNULL(barcode_key, '-'), "
                                                      "char(10), ','), ' '), '') FROM (SELECT * FROM "
                                                      "product_search_terms WHERE product_id IN ('{}', '{}') "
                                                      "ORDER BY product_id)",
                                                      a, b));
    const std::int64_t stale = scalar_int(conn, "SELECT COUNT(*) FROM product_search_terms_stale");
    switch (end) {
      case End::Finished:
        EXPECT_EQ(*r, "0/2") << "no key made before the end";
        EXPECT_EQ(keys, fmt::format("{0}:işikli {0}:k-{0}:869{0},870{0} {1}:kemer {1}:k-{1}:-", a, b));
        EXPECT_EQ(stale, 0);
        EXPECT_EQ(scalar_int(conn, fmt::format("SELECT COUNT(*) FROM product_search_barcodes WHERE barcode_key "
                                               "MATCH '\"870{}\"'", a)),
                  1);
        break;
      case End::Dropped:
        EXPECT_EQ(keys, "");
        EXPECT_EQ(stale, 2) << "left marked for the refresh";
        break;
      case End::RolledBack:
        EXPECT_EQ(keys, "");
        EXPECT_EQ(stale, 2) << "only the dropped batch's marks";
        EXPECT_EQ(scalar_int(conn, fmt::format("SELECT COUNT(*) FROM products WHERE id IN ('{}', '{}')", a, b)), 0);
        break;
    }
  }
  // The trigger makes keys one by one again after the batches.
  ASSERT_TRUE(opened->state.write([](Connection& c) {
    return c.exec("INSERT INTO products (id, code, name, unit_id, created_at) VALUES ('z1', 'Z1', 'Şal', 'unit-adet', 0)");
  }));
  auto conn = open_configured(dir.file("batch.db"));
  EXPECT_EQ(scalar(conn, "SELECT name_key FROM product_search_terms WHERE product_id = 'z1'"), "şal");
  EXPECT_EQ(scalar(conn, "PRAGMA integrity_check"), "ok");
  conn.close();
  opened->close();
}


// The counts and marks as they stand, and as a recount from the rows makes
// them (the kept objects dropped and made again, as an open does).
std::string kept_counts_and_marks(Connection& conn) {
  return scalar(conn, "SELECT group_concat(r, ' ') FROM (SELECT kind || '/' || warehouse_id || '/' || is_active || '/' || "
                      "category_id || '=' || n AS r FROM kept_product_counts WHERE n <> 0 ORDER BY 1)") +
         " | " +
         scalar(conn, "SELECT group_concat(r, ' ') FROM (SELECT product_id || '/' || kind || '/' || warehouse_id || '/' || "
                      "is_active || '/' || category_id || '/' || name AS r FROM kept_in_stock_products ORDER BY 1)");
}

std::string recounted(Connection& conn) {
  EXPECT_TRUE(drop_kept_product_objects(conn));
  EXPECT_TRUE(create_path_indexes(conn));
  return kept_counts_and_marks(conn);
}

// A batch's writes of every kind (a product added with its rows, one
// renamed into another category, a row moved to another product, a product
// removed, an insert a conflict turns into nothing, a part rolled back to a
// savepoint, a row sold in place) leave, at its end, the counts and marks a
// recount makes; so does a batch dropped unfinished before its commit. No
// hold outlives the transaction.
TEST(PathIndexesTest, ABatchBringsTheCountsUpToDateAtItsEnd) {
  test::TempDir dir;
  const std::string path = dir.file("held.db");
  open_and_close(path);
  Connection conn = open_configured(path);
  ASSERT_TRUE(conn.exec(
      "INSERT INTO products (id, code, name, category_id, unit_id, is_active, created_at) VALUES "
      "('p1', 'P1', 'Gömlek', 'cat-tekstil', 'unit-adet', 1, 0), ('p2', 'P2', 'Pantolon', 'cat-tekstil', 'unit-adet', 1, 0), "
      "('p3', 'P3', 'Atkı', NULL, 'unit-adet', 1, 0), ('p4', 'P4', 'Kemer', 'cat-tekstil', 'unit-adet', 0, 0);"
      "INSERT INTO warehouse_stocks (id, warehouse_id, product_id, variant_id, quantity, updated_at) VALUES "
      "('ws1', 'wh-01', 'p1', NULL, 3, 0), ('ws2', 'wh-01', 'p2', NULL, -1, 0), ('ws3', 'wh-02', 'p2', NULL, 2, 0), "
      "('ws4', 'wh-01', 'p3', NULL, 5, 0), ('ws5', 'wh-02', 'p4', NULL, 1, 0)"));
  const std::string before = kept_counts_and_marks(conn);
  ASSERT_EQ(before, recounted(conn));
  {
    auto tx = Transaction::begin(conn);
    ASSERT_TRUE(tx);
    auto batch = KeptCountsBatch::begin(conn);
    ASSERT_TRUE(batch) << batch.error().display();
    ASSERT_TRUE(conn.exec(
        "INSERT INTO products (id, code, name, category_id, unit_id, is_active, created_at) "
        "VALUES ('n1', 'N1', 'Yeni Ceket', 'cat-tekstil', 'unit-adet', 1, 0);"
        "INSERT INTO warehouse_stocks (id, warehouse_id, product_id, variant_id, quantity, updated_at) VALUES "
        "('wn1', 'wh-01', 'n1', NULL, 2, 0), ('wn2', 'wh-03', 'n1', NULL, 0, 0);"
        "UPDATE products SET category_id = 'cat-gida', name = 'Gömlek Yeni' WHERE id = 'p1';"
        "UPDATE warehouse_stocks SET product_id = 'n1' WHERE id = 'ws3';"
        "DELETE FROM warehouse_stocks WHERE product_id = 'p3'; DELETE FROM products WHERE id = 'p3';"
        "INSERT OR IGNORE INTO products (id, code, name, unit_id, created_at) VALUES ('p4', 'P4', 'Kemer', 'unit-adet', 0);"
        "SAVEPOINT part; INSERT INTO products (id, code, name, unit_id, created_at) VALUES ('n2', 'N2', 'Geri', 'unit-adet', 0);"
        "INSERT INTO warehouse_stocks (id, warehouse_id, product_id, variant_id, quantity, updated_at) "
        "VALUES ('wn3', 'wh-01', 'n2', NULL, 9, 0); ROLLBACK TO part; RELEASE part;"
        "UPDATE products SET is_active = 1 WHERE id = 'p4';"
        "UPDATE warehouse_stocks SET quantity = quantity - 1 WHERE id = 'ws1'"));
    ASSERT_TRUE(batch->finish());
    EXPECT_EQ(scalar_int(conn, "SELECT (SELECT COUNT(*) FROM kept_count_held) + (SELECT COUNT(*) FROM kept_count_touched)"), 0);
    ASSERT_TRUE(tx->commit());
  }
  const std::string after = kept_counts_and_marks(conn);
  EXPECT_NE(after, before);
  EXPECT_NE(after.find("p1/1//1/cat-gida/Gömlek Yeni"), std::string::npos) << after;
  EXPECT_EQ(after, recounted(conn));

  {
    auto tx = Transaction::begin(conn);
    ASSERT_TRUE(tx);
    auto batch = KeptCountsBatch::begin(conn);
    ASSERT_TRUE(batch);
    ASSERT_TRUE(conn.exec("UPDATE warehouse_stocks SET quantity = 0 WHERE id = 'ws5';"
                          "INSERT INTO products (id, code, name, unit_id, created_at) VALUES ('n3', 'N3', 'Bere', 'unit-adet', 0)"));
  }
  {
    auto tx = Transaction::begin(conn);
    ASSERT_TRUE(tx);
    {
      auto batch = KeptCountsBatch::begin(conn);
      ASSERT_TRUE(batch);
      ASSERT_TRUE(conn.exec("UPDATE warehouse_stocks SET quantity = 0 WHERE id = 'ws5';"
                            "UPDATE warehouse_stocks SET quantity = 7 WHERE id = 'ws2'"));
    }
    ASSERT_TRUE(tx->commit());
  }
  EXPECT_EQ(scalar_int(conn, "SELECT (SELECT COUNT(*) FROM kept_count_held) + (SELECT COUNT(*) FROM kept_count_touched)"), 0);
  EXPECT_EQ(scalar_int(conn, "SELECT COUNT(*) FROM products WHERE id = 'n3'"), 0);
  const std::string last = kept_counts_and_marks(conn);
  EXPECT_NE(last, after);
  EXPECT_EQ(last, recounted(conn));

  // A hold that another program committed, with a write under it: the next
  // open counts again from the rows and takes the hold away.
  ASSERT_TRUE(conn.exec("INSERT INTO kept_count_held (one) VALUES (1);"
                        "UPDATE warehouse_stocks SET quantity = 4 WHERE id = 'ws5'"));
  open_and_close(path);
  EXPECT_EQ(scalar_int(conn, "SELECT (SELECT COUNT(*) FROM kept_count_held) + (SELECT COUNT(*) FROM kept_count_touched)"), 0);
  const std::string reopened = kept_counts_and_marks(conn);
  EXPECT_NE(reopened, last);
  EXPECT_EQ(reopened, recounted(conn));
}

// A file whose keys and stock triggers an earlier build made (names and
// codes only, under other names) loses them at the open and gets the whole
// set in their place, so that no write keeps two sets.
TEST(PathIndexesTest, KeysOfTheEarlierShapeGiveWayToTheWholeSet) {
  test::TempDir dir;
  const std::string path = dir.file("earlier.db");
  {
    Connection conn = open_configured(path);
    ASSERT_TRUE(run_migrations(conn));
    ASSERT_TRUE(conn.exec(
        "CREATE TABLE product_search_keys (key_row INTEGER PRIMARY KEY, product_id TEXT NOT NULL UNIQUE, "
        "name_key TEXT, code_key TEXT);"
        "CREATE VIRTUAL TABLE product_search_index USING fts5(name_key, code_key, content = 'product_search_keys', "
        "content_rowid = 'key_row', tokenize = 'trigram');"
        "CREATE TABLE product_search_stale (product_id TEXT PRIMARY KEY NOT NULL) WITHOUT ROWID;"
        "CREATE TRIGGER kept_count_stock_before_update BEFORE UPDATE ON warehouse_stocks BEGIN SELECT 1; END;"
        "CREATE TRIGGER product_search_stale_added AFTER INSERT ON products BEGIN "
        "INSERT INTO product_search_stale (product_id) VALUES (NEW.id) ON CONFLICT DO NOTHING; END;"
        "INSERT INTO products (id, code, name, unit_id, created_at) VALUES ('p1', 'P1', 'Kılıf', 'unit-adet', 0);"
        "INSERT INTO barcodes (barcode, variant_id, created_at) VALUES ('8690001', 'p1', 0);"));
  }
  open_and_close(path);
  Connection conn = open_configured(path);
  EXPECT_EQ(scalar_int(conn, "SELECT COUNT(*) FROM sqlite_schema WHERE name IN ('product_search_keys', "
                             "'product_search_index', 'product_search_stale', 'product_search_stale_added', "
                             "'kept_count_stock_before_update')"),
            0);
  EXPECT_EQ(scalar(conn, "SELECT group_concat(product_id || '/' || name_key || '/' || barcode_key) "
                         "FROM product_search_terms"),
            "p1/kilif/8690001");
  EXPECT_EQ(scalar_int(conn, "SELECT COUNT(*) FROM product_search_barcodes WHERE barcode_key LIKE '%9000%'"), 1);
  EXPECT_EQ(scalar(conn, "PRAGMA integrity_check"), "ok");
}

// A product that comes after its stock rows (written so by another program,
// its foreign keys off) is marked in stock in the warehouses where its own
// row is, as a recount marks it: here in wh-02 alone, though its first row
// (in wh-01) holds nothing.
TEST(PathIndexesTest, AProductAfterItsStockRowsIsMarkedInEachOfItsWarehouses) {
  test::TempDir dir;
  const std::string path = dir.file("adopted.db");
  open_and_close(path);
  Connection conn = open_configured(path);
  ASSERT_TRUE(conn.exec(
      "PRAGMA foreign_keys = OFF;"
      "INSERT INTO warehouse_stocks (id, warehouse_id, product_id, variant_id, quantity, updated_at) VALUES "
      "('ws1', 'wh-01', 'p1', NULL, 0, 0), ('ws2', 'wh-02', 'p1', NULL, 5, 0);"
      "INSERT INTO products (id, code, name, unit_id, created_at) VALUES ('p1', 'P1', 'Gömlek', 'unit-adet', 0)"));
  EXPECT_EQ(scalar(conn, "SELECT group_concat(kind || '/' || warehouse_id, ' ') FROM "
                         "(SELECT kind, warehouse_id FROM kept_in_stock_products ORDER BY 1, 2)"),
            "1/ 2/wh-02");
  const std::string marked = kept_counts_and_marks(conn);
  EXPECT_EQ(marked, recounted(conn));
}

// The stock rows' bracket under the names an earlier build gave it gives
// way to the one of today's names at the open, in its place, as does a
// trigger of today's name whose text an earlier build made (one that knew
// no batch), and a batch's trigger missing is made: the counts are not made
// again (a count set by hand stays as it was), and a sale's stock update
// afterwards runs the new triggers alone.
TEST(PathIndexesTest, CountTriggersOfAnEarlierNameGiveWayWithoutARecount) {
  test::TempDir dir;
  const std::string path = dir.file("renamed.db");
  open_and_close(path);
  {
    Connection conn = open_configured(path);
    ASSERT_TRUE(conn.exec("INSERT INTO products (id, code, name, unit_id, created_at) "
                          "VALUES ('p1', 'P1', 'Gömlek', 'unit-adet', 0);"
                          "INSERT INTO warehouse_stocks (id, warehouse_id, product_id, variant_id, quantity, updated_at) "
                          "VALUES ('ws1', 'wh-01', 'p1', NULL, 1, 0), ('ws2', 'wh-02', 'p1', NULL, -2, 0)"));
    for (const auto& [earlier, now] : {std::pair{"kept_count_stock_before_change", "kept_count_stock_before_edit"},
                                       std::pair{"kept_count_stock_after_change", "kept_count_stock_after_edit"}}) {
      std::string sql = scalar(conn, fmt::format("SELECT sql FROM sqlite_schema WHERE name = '{}'", now));
      ASSERT_FALSE(sql.empty()) << now;
      sql.replace(sql.find(now), std::string_view(now).size(), earlier);
      ASSERT_TRUE(conn.exec(fmt::format("DROP TRIGGER {}; {}", now, sql)));
    }
    std::string sql = scalar(conn, "SELECT sql FROM sqlite_schema WHERE name = 'kept_count_product_after_add'");
    const std::string guard = " WHEN NOT EXISTS (SELECT 1 FROM kept_count_held)";
    ASSERT_NE(sql.find(guard), std::string::npos);
    sql.erase(sql.find(guard), guard.size());
    ASSERT_TRUE(conn.exec(fmt::format("DROP TRIGGER kept_count_product_after_add; {}; DROP TRIGGER kept_count_held_stock_add", sql)));
    // A file whose stock updates' triggers did the edits' work themselves:
    // no table of edits, nor its triggers.
    ASSERT_TRUE(conn.exec("DROP TRIGGER kept_count_edit_before; DROP TRIGGER kept_count_edit_after; "
                          "DROP TRIGGER kept_count_edit_held; DROP TABLE kept_count_edit"));
    ASSERT_TRUE(conn.exec("UPDATE kept_product_counts SET n = n + 40 WHERE kind = 0"));
  }
  open_and_close(path);
  Connection conn = open_configured(path);
  EXPECT_EQ(scalar_int(conn, "SELECT COUNT(*) FROM sqlite_schema WHERE (name = 'kept_count_product_after_add' "
                             "AND sql LIKE '%kept_count_held%') OR name = 'kept_count_held_stock_add'"),
            2);
  EXPECT_EQ(scalar(conn, "SELECT group_concat(name, ' ') FROM (SELECT name FROM sqlite_schema "
                         "WHERE name LIKE 'kept_count_stock_%' ORDER BY name)"),
            "kept_count_stock_after_add kept_count_stock_after_delete kept_count_stock_after_edit "
            "kept_count_stock_before_add kept_count_stock_before_delete kept_count_stock_before_edit");
  EXPECT_EQ(scalar_int(conn, "SELECT COUNT(*) FROM sqlite_schema WHERE name LIKE 'kept_count_edit%'"), 4);
  auto every = kept_product_count(conn, ProductCountKind::Every, "", true, std::nullopt);
  ASSERT_TRUE(every && *every);
  EXPECT_EQ(**every, 41);
  // Out of stock over every warehouse (1 - 2), in stock in wh-01. A row
  // raised in place, in stock before and after, beside the negative one
  // brings p1 in stock everywhere; lowered to nothing it takes p1 out of
  // both, and raised again brings it back.
  auto in_stock = [&](ProductCountKind kind, const char* warehouse) {
    auto n = kept_product_count(conn, kind, warehouse, true, std::nullopt);
    EXPECT_TRUE(n && *n);
    return n && *n ? **n : -1;
  };
  EXPECT_EQ(in_stock(ProductCountKind::InStock, ""), 0);
  EXPECT_EQ(in_stock(ProductCountKind::InStockInWarehouse, "wh-01"), 1);
  ASSERT_TRUE(conn.exec("UPDATE warehouse_stocks SET quantity = 3 WHERE id = 'ws1'"));
  EXPECT_EQ(in_stock(ProductCountKind::InStock, ""), 1);
  ASSERT_TRUE(conn.exec("UPDATE warehouse_stocks SET quantity = 0 WHERE id = 'ws1'"));
  EXPECT_EQ(in_stock(ProductCountKind::InStock, ""), 0);
  EXPECT_EQ(in_stock(ProductCountKind::InStockInWarehouse, "wh-01"), 0);
  ASSERT_TRUE(conn.exec("UPDATE warehouse_stocks SET quantity = 5 WHERE id = 'ws1'"));
  EXPECT_EQ(in_stock(ProductCountKind::InStock, ""), 1);
  EXPECT_EQ(in_stock(ProductCountKind::InStockInWarehouse, "wh-01"), 1);
  EXPECT_EQ(scalar(conn, "PRAGMA integrity_check"), "ok");
}

}  // namespace
}  // namespace pelvaro::db
