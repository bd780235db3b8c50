// The merge of an unpacked package on the writer's connection: the shape
// check, the integrity check and what the merge leaves on the connection.
#include <gtest/gtest.h>

#include "db/migrations.hpp"
#include "support/db_fixture.hpp"
#include "sync/bootstrap_support.hpp"
#include "sync/catalog_merge.hpp"

namespace pelvaro::test {
namespace {

// Builds small SQLite packages, good and bad, and merges them through the fixture's writer
// connection. One test compares column lists read from live databases with the declared ones. The
// other feeds refused files first and good ones after, and reads the connection's attachments and
// settings after each round, since a refused merge must leave no trace that later writes would
// meet.
std::vector<std::string> columns_of(db::Connection& conn, std::string_view table) {
  std::vector<std::string> out;
  // table_xinfo also lists hidden and generated columns, which table_info leaves out, so an extra
  // one would show up in the comparison.
  auto stmt = conn.prepare("SELECT name FROM pragma_table_xinfo(?1)");
  EXPECT_TRUE(stmt);
  EXPECT_TRUE(stmt->bind_all(table));
  while (*stmt->step()) out.push_back(stmt->get_text(0));
  // A table that does not exist gives no rows and so an empty list, not an error.
  return out;
}

// The upserts name the columns; the package's shape, the program's schema
// and the package schema must agree on them.
TEST(CatalogPackageShapeTest, DeclaredColumnsAreTheLocalAndThePackageSchemas) {
  TempDir dir;
  auto local = db::Connection::open(dir.file("local.sqlite"));
  ASSERT_TRUE(local);
  ASSERT_TRUE(db::run_migrations(*local));
  auto package = db::Connection::open(dir.file("package.sqlite"));
  ASSERT_TRUE(package);
  ASSERT_TRUE(package->exec(sync::catalog_package_schema()));
  // Keeps the loop below from passing on an empty or shortened list.
  ASSERT_EQ(sync::catalog_package_tables().size(), 3u);
  for (const auto& table : sync::catalog_package_tables()) {
    SCOPED_TRACE(table.name);
    // Vectors compare in order, so the same names in another position fail too.
    const std::vector<std::string> declared(table.columns.begin(), table.columns.end());
    EXPECT_EQ(columns_of(*local, table.name), declared);
    EXPECT_EQ(columns_of(*package, table.name), declared);
  }
}

class CatalogMergeTest : public DbFixture {
 protected:
  // Runs as a writer job, on the connection that writer_state inspects afterwards.
  db::DbResult<sync::CatalogCounts> merge(const std::filesystem::path& file) {
    return state().write([&](db::Connection& c) { return sync::merge_catalog_snapshot(c, file); });
  }
  // The writer connection's attachments and its two schema settings.
  std::string writer_state() {
    // A package left attached would add a name to the list, and a setting not put back would
    // change its number, so one string comparison covers both.
    auto r = state().write([](db::Connection& c) -> db::DbResult<std::string> {
      std::string out;
      auto list = c.prepare("SELECT group_concat(name, ',') FROM pragma_database_list");
      if (!list) return std::unexpected(list.error());
      if (auto has = list->step(); !has || !*has) return std::string("?");
      out = list->get_text(0);
      int trusted = -1;
      int defensive = -1;
      // A value of -1 asks for the setting without changing it; the answer lands in the last
      // argument.
      sqlite3_db_config(c.raw(), SQLITE_DBCONFIG_TRUSTED_SCHEMA, -1, &trusted);
      sqlite3_db_config(c.raw(), SQLITE_DBCONFIG_DEFENSIVE, -1, &defensive);
      return fmt::format("{} trusted={} defensive={}", out, trusted, defensive);
    });
    // An error comes back as text, so it fails the comparison instead of being lost.
    return r ? *r : r.error().display();
  }
  TempDir files_;
};

TEST_F(CatalogMergeTest, BrokenOrNonPlainFilesAreRefusedAndTheConnectionIsLeftAsItWas) {
  const std::string before = writer_state();
  // Pins the starting state, so that the later comparisons with it are against known values.
  ASSERT_EQ(before, "main,temp trusted=1 defensive=0");

  // Many rows over many pages, then a page in the middle overwritten.
  std::string rows = "BEGIN; INSERT INTO product_templates VALUES ('t', 'M', 'N', NULL, NULL, 1, 1000, '[]', 1);";
  for (int i = 0; i < 2000; ++i) {
    // Doubled braces are fmt's escape: i = 7 gives ('v7', 't', 'S7', '{}', 0, NULL, 0, 1).
    rows += fmt::format("INSERT INTO product_variants VALUES ('v{}', 't', 'S{}', '{{}}', 0, NULL, 0, 1);", i, i);
  }
  const auto corrupt = make_snapshot_db(files_, "corrupt.sqlite", true, rows + "COMMIT;");
  {
    std::string bytes = read_file(corrupt);
    // More than 20 pages of 4096 bytes, so the page overwritten next lies well inside the file.
    ASSERT_GT(bytes.size(), 20u * 4096);
    // Bytes 40960 to 45055. The header at the start stays intact, so the file still looks like
    // SQLite and the damage is left for the integrity check to find.
    std::fill(bytes.begin() + 10 * 4096, bytes.begin() + 11 * 4096, '\xff');
    write_file(corrupt, bytes);
  }
  // Table and column names are the expected ones; only the kind of barcodes is wrong. It is built
  // unshaped because the package schema would already have created a plain barcodes table.
  const auto fts = make_snapshot_db(
      files_, "fts.sqlite", false,
      "CREATE TABLE product_templates (id, model_code, name, brand, season, base_price, tax_rate, attributes, "
      "created_at);"
      "CREATE TABLE product_variants (id, template_id, sku, attribute_values, cost_price, price_override, "
      "stock_quantity, created_at);"
      "CREATE VIRTUAL TABLE barcodes USING fts5(barcode, variant_id, created_at);");
  struct Case {
    const char* what;
    std::filesystem::path file;
    std::string error_start;
  };
  // Only the start of each text is compared, as SQLite's own detail may follow. The missing file
  // sits in a missing folder, so opening it cannot create it either.
  const std::vector<Case> cases{
      {"corrupt", corrupt, "Doğrulama Hatası: Katalog paketi bozuk: "},
      {"virtual table", fts, "Doğrulama Hatası: Katalog paketi beklenen biçimde değil: 'barcodes' düz bir tablo değil"},
      {"missing file", files_.path() / "absent" / "x.sqlite", "SQLite Veritabanı Hatası: unable to open database"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = merge(c.file);
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().display().starts_with(c.error_start)) << r.error().display();
    EXPECT_EQ(writer_state(), before);
    // The corrupt package holds up to 2000 variants, so a merge that kept some of them before
    // failing would show here.
    EXPECT_EQ(query_int("SELECT COUNT(*) FROM product_variants"), 0);
    // The check made before the writer job refuses it alike.
    auto checked = sync::check_catalog_package_file(c.file);
    ASSERT_FALSE(checked);
    EXPECT_TRUE(checked.error().display().starts_with(c.error_start)) << checked.error().display();
  }
  const auto good_file = make_snapshot_db(files_, "good.sqlite", true, kSnapshotRows);
  ASSERT_TRUE(sync::check_catalog_package_file(good_file));
  auto good = merge(good_file);
  ASSERT_TRUE(good) << good.error().display();
  // kSnapshotRows has 2 templates, 3 variants and 3 barcodes.
  EXPECT_EQ(good->templates + good->variants + good->barcodes, 8u);
  EXPECT_EQ(writer_state(), before);
  // Checked already: the merge looks at the shape again, not the integrity.
  auto again = state().write([&](db::Connection& c) { return sync::merge_catalog_snapshot(c, good_file, true); });
  ASSERT_TRUE(again) << again.error().display();
  // Still 8 although the rows are already there: the counts are of rows merged, not of rows new to
  // the shop.
  EXPECT_EQ(again->templates + again->variants + again->barcodes, 8u);
  auto unshaped = state().write([&](db::Connection& c) { return sync::merge_catalog_snapshot(c, fts, true); });
  ASSERT_FALSE(unshaped);
  EXPECT_EQ(unshaped.error().display(),
            "Doğrulama Hatası: Katalog paketi beklenen biçimde değil: 'barcodes' düz bir tablo değil");
  EXPECT_EQ(writer_state(), before);
}

}  // namespace
}  // namespace pelvaro::test
