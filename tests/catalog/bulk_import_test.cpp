#include "catalog/bulk_import.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <set>
#include <thread>

#include "catalog/catalog_ids.hpp"
#include "catalog/catalog_fixture.hpp"
#include "db/try.hpp"
#include "db/wal_bound.hpp"
#include "support/eventually.hpp"

namespace pelvaro::catalog {
namespace {

using testing::card;
using testing::matches;

class BulkImportTest : public testing::CatalogFixture {
 protected:
  BulkCreateResult import(std::vector<CreateProductPayload> rows) {
    auto r = write_product_rows(state(), std::move(rows));
    EXPECT_TRUE(r) << r.error().display();
    return r ? *r : BulkCreateResult{};
  }
};

TEST_F(BulkImportTest, EmptyList) {
  auto r = import({});
  EXPECT_EQ(r.success_count, 0u);
  EXPECT_TRUE(r.created_ids.empty());
  EXPECT_TRUE(r.errors.empty());
}

TEST_F(BulkImportTest, RowChecksAreNumbered) {
  std::vector<CreateProductPayload> rows(8, card(""));
  rows[1].name = "   ";
  rows[2].name = "  Fiyatlı ";
  rows[2].sale_price = -1;
  rows[3].vat_rate = 100001;
  rows[4].vat_rate = -1;
  rows[5].min_stock_level = -0.5;
  rows[6].initial_stock = -3;
  rows[7].vat_rate = 100000;
  auto r = import(rows);
  EXPECT_EQ(r.errors, (std::vector<std::string>{
                          "2. satır: Ürün adı boş olamaz",
                          "3. satır (Fiyatlı): Alış ve satış fiyatı negatif olamaz",
                          "4. satır (Keten Gömlek): KDV oranı geçersiz",
                          "5. satır (Keten Gömlek): KDV oranı geçersiz",
                          "6. satır (Keten Gömlek): Kritik stok seviyesi negatif olamaz",
                          "7. satır (Keten Gömlek): Stok miktarı 0 ya da 0,001 ile 1.000.000.000 arasında olmalıdır.",
                      }));
  // The same refusals as data: the row, the payload key and the reason alone.
  EXPECT_EQ(r.refused, (std::vector<BulkRowRefusal>{
                           {2, "name", "Ürün adı boş olamaz"},
                           {3, "sale_price", "Alış ve satış fiyatı negatif olamaz"},
                           {4, "vat_rate", "KDV oranı geçersiz"},
                           {5, "vat_rate", "KDV oranı geçersiz"},
                           {6, "min_stock_level", "Kritik stok seviyesi negatif olamaz"},
                           {7, "initial_stock", "Stok miktarı 0 ya da 0,001 ile 1.000.000.000 arasında olmalıdır."},
                       }));
  ASSERT_EQ(r.success_count, 2u);
  ASSERT_EQ(r.created_ids.size(), 2u);
  EXPECT_EQ(count("SELECT COUNT(*) FROM products"), 2);
  EXPECT_TRUE(matches(r.created_ids[0], "prod-[0-9]+-[0-9a-f]{8}")) << r.created_ids[0];
  const std::string code = query_text("SELECT code FROM products WHERE id = '" + r.created_ids[0] + "'");
  EXPECT_TRUE(matches(code, "URN-[0-9]{1,4}-[0-9A-F]{4}")) << code;
}

TEST_F(BulkImportTest, CodesIdsAndUpdates) {
  seed_product("old", "K-OLD", 0);
  exec("INSERT INTO warehouse_stocks (id, warehouse_id, product_id, quantity, updated_at) VALUES ('ws-old', 'wh-01', "
       "'old', 9, 1)");
  std::vector<CreateProductPayload> rows{card(" K-1 "), card("K-1"), card("K-OLD", "Yeni"), card("X"), card("X")};
  rows[2].id = " old ";
  rows[2].barcodes = {" B1 ", "", "B1"};
  rows[3].id = "twice";
  rows[3].initial_stock = 4;
  rows[4].id = "twice";
  rows[4].name = "İkinci";
  rows[4].unit_id = "unit-yok";
  rows[4].category_id = "cat-yok";
  auto r = import(rows);
  ASSERT_TRUE(r.errors.empty()) << r.errors[0];
  ASSERT_EQ(r.success_count, 5u);
  EXPECT_EQ(r.created_ids[2], "old");
  EXPECT_EQ(r.created_ids[3], "twice");
  EXPECT_EQ(r.created_ids[4], "twice");

  EXPECT_EQ(query_text("SELECT code FROM products WHERE id = '" + r.created_ids[0] + "'"), "K-1");
  EXPECT_TRUE(matches(query_text("SELECT code FROM products WHERE id = '" + r.created_ids[1] + "'"),
                      "K-1-[0-9A-F]{4}"));
  // The deactivated product: every column from the row, active again, its
  // created_at kept, its stock set (0 without initial_stock).
  EXPECT_EQ(query_text("SELECT name || '|' || is_active || '|' || created_at || '|' || purchase_price FROM products "
                       "WHERE id = 'old'"),
            "Yeni|1|100|10000");
  EXPECT_EQ(query_text("SELECT id || '|' || quantity FROM warehouse_stocks WHERE product_id = 'old'"), "ws-old|0.0");
  EXPECT_EQ(count("SELECT COUNT(*) FROM barcodes WHERE variant_id = 'old'"), 1);
  // The second "twice" row updated the first.
  EXPECT_EQ(query_text("SELECT name || '|' || unit_id || '|' || IFNULL(category_id, 'NULL') FROM products WHERE id = "
                       "'twice'"),
            "İkinci|unit-adet|NULL");
  EXPECT_EQ(count("SELECT quantity FROM warehouse_stocks WHERE product_id = 'twice'"), 0);
  // Rows without barcodes get none.
  EXPECT_EQ(count("SELECT COUNT(*) FROM barcodes"), 1);
}

TEST_F(BulkImportTest, FailingStatementsRollBackOnlyTheirRow) {
  seed_product("other", "K-O");
  exec("INSERT INTO barcodes (barcode, variant_id, created_at) VALUES ('TAKEN', 'other', 1)");
  std::vector<CreateProductPayload> rows{card("A", "  Bir "), card("B", " İki "), card("C", "Üç"), card("D", "Dört")};
  rows[0].brand_id = "marka-yok";
  rows[0].barcodes = {"BA"};
  rows[1].warehouse_id = "wh-yok";  // the product would stay without a stock row
  rows[1].barcodes = {"BB"};
  rows[2].barcodes = {"TAKEN", "BC"};
  rows[3].warehouse_id = " wh-02 ";
  auto r = import(rows);
  EXPECT_EQ(r.errors, (std::vector<std::string>{"1. satır (Bir): Marka bulunamadı: marka-yok",
                                                 "2. satır (İki): Depo bulunamadı: wh-yok"}));
  EXPECT_EQ(r.refused, (std::vector<BulkRowRefusal>{{1, "brand_id", "Marka bulunamadı: marka-yok"},
                                                    {2, "warehouse_id", "Depo bulunamadı: wh-yok"}}));
  ASSERT_EQ(r.success_count, 2u);
  EXPECT_EQ(r.created_ids.size(), 2u);
  EXPECT_EQ(count("SELECT COUNT(*) FROM products WHERE code IN ('A', 'B')"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM barcodes WHERE barcode IN ('BA', 'BB')"), 0);
  EXPECT_EQ(query_text("SELECT variant_id FROM barcodes WHERE barcode = 'TAKEN'"), "other");
  EXPECT_EQ(query_text("SELECT warehouse_id FROM warehouse_stocks WHERE product_id = '" + r.created_ids[1] + "'"),
            "wh-02");
  EXPECT_EQ(count("SELECT COUNT(*) FROM warehouse_stocks"), 2);
}

TEST_F(BulkImportTest, DefaultWarehouseIsLookedUpOnce) {
  exec("UPDATE warehouses SET is_default = (id = 'wh-03')");
  auto r = import({card("A"), card("B")});
  ASSERT_EQ(r.success_count, 2u);
  EXPECT_EQ(count("SELECT COUNT(*) FROM warehouse_stocks WHERE warehouse_id = 'wh-03'"), 2);
}

// Rows are written in runs; a row that fails in the database is left out
// alone, wherever it stands in its run, and the rows around it are kept.
TEST_F(BulkImportTest, AFailingRowInALongImportLeavesOutOnlyItself) {
  std::vector<CreateProductPayload> rows;
  for (int i = 0; i < 150; ++i) {
    rows.push_back(card("R-" + std::to_string(i), "Satır " + std::to_string(i)));
    rows.back().initial_stock = i % 3;
  }
  rows[9].brand_id = "marka-yok";
  rows[70].name = " ";
  rows[100].brand_id = "marka-yok";
  rows[149].brand_id = "marka-yok";
  auto r = import(rows);
  EXPECT_EQ(r.errors, (std::vector<std::string>{"10. satır (Satır 9): Marka bulunamadı: marka-yok",
                                                 "71. satır: Ürün adı boş olamaz",
                                                 "101. satır (Satır 100): Marka bulunamadı: marka-yok",
                                                 "150. satır (Satır 149): Marka bulunamadı: marka-yok"}));
  EXPECT_EQ(r.success_count, 146u);
  ASSERT_EQ(r.created_ids.size(), 146u);
  EXPECT_EQ(count("SELECT COUNT(*) FROM products"), 146);
  EXPECT_EQ(count("SELECT COUNT(*) FROM warehouse_stocks"), 146);
  EXPECT_EQ(count("SELECT COUNT(*) FROM products WHERE code IN ('R-9', 'R-70', 'R-100', 'R-149')"), 0);
  EXPECT_EQ(query_text("SELECT name FROM products WHERE id = '" + r.created_ids[8] + "'"), "Satır 8");
  EXPECT_EQ(query_text("SELECT name FROM products WHERE id = '" + r.created_ids[9] + "'"), "Satır 10");
  // The kept counts and in-stock marks, brought up to date in steps through
  // the chunks and their refused rows, count the rows that went in.
  const std::string in_stock =
      "(SELECT COUNT(*) FROM products p WHERE (SELECT SUM(quantity) FROM warehouse_stocks ws WHERE ws.product_id = p.id) > 0)";
  EXPECT_EQ(count("SELECT SUM(n) FROM kept_product_counts WHERE kind = 0"), 146);
  EXPECT_EQ(count("SELECT COALESCE(SUM(n), 0) - " + in_stock + " FROM kept_product_counts WHERE kind = 1"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) - " + in_stock + " FROM kept_in_stock_products WHERE kind = 1"), 0);
  EXPECT_GT(count("SELECT " + in_stock), 0);
  EXPECT_EQ(count("SELECT (SELECT COUNT(*) FROM kept_count_held) + (SELECT COUNT(*) FROM kept_count_touched)"), 0);
}

// Ids, codes and suffixes drawn for one import share the seconds and have
// few random digits; a draw that meets a taken one is drawn again, so no
// valid row is lost or written over another. 1 500 rows on one code give the
// 16-bit suffix several meetings in nearly every run.
TEST_F(BulkImportTest, DrawnIdsAndCodesKeepEveryRow) {
  constexpr std::size_t kRows = 1500;
  std::vector<CreateProductPayload> same_code(kRows, card("AYNI"));
  std::vector<CreateProductPayload> no_code(kRows, card(""));
  for (auto& p : no_code) p.initial_stock = 1;
  for (auto* rows : {&same_code, &no_code}) {
    auto r = import(*rows);
    ASSERT_TRUE(r.errors.empty()) << r.errors[0];
    EXPECT_EQ(r.success_count, kRows);
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM products"), 2 * kRows);
  EXPECT_EQ(count("SELECT COUNT(DISTINCT code) FROM products WHERE code LIKE 'AYNI%'"), kRows);
  EXPECT_EQ(count("SELECT COUNT(*) FROM products WHERE code LIKE 'AYNI-____'"), kRows - 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM warehouse_stocks"), 2 * kRows);
  EXPECT_EQ(count("SELECT CAST(SUM(quantity) AS INTEGER) FROM warehouse_stocks"), kRows);
}

// An import goes in chunk by chunk, each its own writer job: a write sent
// while it runs waits for one chunk at most, not for the whole import.
TEST_F(BulkImportTest, AWriteSentDuringAnImportRunsBetweenItsChunks) {
  constexpr std::size_t kRows = 3000;
  std::vector<CreateProductPayload> rows;
  for (std::size_t i = 0; i < kRows; ++i) rows.push_back(card("R-" + std::to_string(i)));
  std::promise<void> first_chunk;
  std::atomic<bool> sending{false};
  std::vector<std::size_t> told;
  std::thread importing([&] {
    auto r = write_product_rows(state(), rows, [&](std::size_t done, std::size_t total) {
      EXPECT_EQ(total, kRows);
      told.push_back(done);
      if (told.size() != 1) return;
      first_chunk.set_value();
      // The next chunk goes once the other write is on its way.
      while (!sending.load()) std::this_thread::yield();
    });
    EXPECT_TRUE(r && r->success_count == kRows);
  });
  first_chunk.get_future().wait();
  sending = true;
  auto seen = state().write([](db::Connection& c) -> db::DbResult<std::int64_t> {
    auto st = TRY(c.prepare("SELECT COUNT(*) FROM products"));
    TRY(st.step());
    return st.get_int64(0);
  });
  importing.join();
  ASSERT_TRUE(seen);
  // The first chunk, and at most the one sent beside the write.
  EXPECT_GT(*seen, 0);
  EXPECT_LE(*seen, 1000);
  ASSERT_GE(told.size(), kRows / 500);
  EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
  EXPECT_EQ(told.back(), kRows);
  EXPECT_EQ(count("SELECT COUNT(*) FROM products"), static_cast<std::int64_t>(kRows));
}

// An import that fails after some of its chunks went in takes them out in
// one last job: its new products go, an older product gets back its values
// and barcodes, and its stock keeps a sale made between the chunks.
TEST_F(BulkImportTest, AnImportThatFailsAfterSomeChunksLeavesNothingOfItself) {
  seed_product("old", "K-OLD", 0);
  exec("INSERT INTO warehouse_stocks (id, warehouse_id, product_id, quantity, updated_at) VALUES ('ws-old', 'wh-01', "
       "'old', 9, 1)");
  exec("INSERT INTO barcodes (barcode, variant_id, created_at) VALUES ('OLD-B', 'old', 1)");
  const std::string before = query_text(
      "SELECT json_array(product_type, code, name, category_id, brand_id, unit_id, vat_rate, purchase_price, "
      "sale_price, min_stock_level, is_active, updated_at) FROM products WHERE id = 'old'");
  exec("CREATE TABLE sales_probe (n INTEGER)");
  // The database refuses the row coded BOOM with the whole transaction.
  exec("CREATE TRIGGER boom BEFORE INSERT ON products WHEN NEW.code = 'BOOM' BEGIN SELECT RAISE(ROLLBACK, 'boom'); "
       "END");
  std::vector<CreateProductPayload> rows;
  for (int i = 0; i < 1300; ++i) rows.push_back(card("R-" + std::to_string(i)));
  rows[0] = card("K-OLD", "Yeni Ad");
  rows[0].id = "old";
  rows[0].initial_stock = 50;
  rows[0].barcodes = {"NEW-B"};
  rows[700].initial_stock = 3;
  rows[1200].code = "BOOM";
  std::size_t told = 0;
  auto r = write_product_rows(state(), rows, [&](std::size_t done, std::size_t) {
    told = done;
    if (done > 0 && done < 1200 && count("SELECT COUNT(*) FROM sales_probe") == 0) {
      // A sale of the older product between two chunks.
      ASSERT_TRUE(state().write([](db::Connection& c) {
        return c.exec("UPDATE warehouse_stocks SET quantity = quantity - 2 WHERE product_id = 'old'; "
                      "INSERT INTO sales_probe VALUES (1)");
      }));
    }
  });
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().display().find("boom"), std::string::npos) << r.error().display();
  EXPECT_GT(told, 0u);
  EXPECT_EQ(count("SELECT COUNT(*) FROM sales_probe"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM products"), 1);
  EXPECT_EQ(query_text("SELECT json_array(product_type, code, name, category_id, brand_id, unit_id, vat_rate, "
                       "purchase_price, sale_price, min_stock_level, is_active, updated_at) FROM products "
                       "WHERE id = 'old'"),
            before);
  EXPECT_EQ(query_text("SELECT id || '|' || quantity FROM warehouse_stocks"), "ws-old|7.0");
  EXPECT_EQ(query_text("SELECT group_concat(barcode) FROM barcodes"), "OLD-B");
}

// An import of many chunks, ended in success or in a failure in a chunk
// before the last, leaves the writer's WAL bounded: once writes pass the
// bound, the checkpoint thread empties the -wal file.
TEST_F(BulkImportTest, TheWalIsBoundedAgainAfterAnImportOfManyChunks) {
  exec("CREATE TABLE filler (b BLOB)");
  for (const bool fails : {false, true}) {
    SCOPED_TRACE(fails ? "failed import" : "import");
    exec("DROP TRIGGER IF EXISTS boom");
    if (fails) {
      exec("CREATE TRIGGER boom BEFORE INSERT ON products WHEN NEW.code = 'BOOM' BEGIN SELECT RAISE(ROLLBACK, "
           "'boom'); END");
    }
    std::vector<CreateProductPayload> rows;
    for (int i = 0; i < 1600; ++i) rows.push_back(card(fmt::format("W{}-{}", fails, i)));
    rows[700].code = "BOOM";  // in a chunk before the last
    std::size_t chunks = 0;
    auto r = write_product_rows(state(), rows, [&](std::size_t, std::size_t) { ++chunks; });
    EXPECT_EQ(r.has_value(), !fails);
    EXPECT_GE(chunks, fails ? 1u : 3u);
    // 20 MB in 1 MB commits.
    for (int i = 0; i < 20; ++i) {
      ASSERT_TRUE(state().write([](db::Connection& c) { return c.exec("INSERT INTO filler VALUES (zeroblob(1048576))"); }));
    }
    // The checkpoint thread's work, done soon after the last commit.
    EXPECT_TRUE(test::eventually(
        [&] {
          std::error_code ec;
          return std::filesystem::file_size(path_ + "-wal", ec) < static_cast<std::uintmax_t>(db::kWalTruncateBytes);
        },
        std::chrono::seconds(10)));
    exec("DELETE FROM filler; DELETE FROM barcodes; DELETE FROM warehouse_stocks; DELETE FROM products");
  }
}

}  // namespace
}  // namespace pelvaro::catalog

namespace pelvaro::catalog {
namespace {

TEST(BulkStockCodesTest, OneImportsCodesCountOnWithoutMeeting) {
  struct Case {
    std::int64_t now;
    std::uint16_t start;
    std::uint64_t index;
    const char* code;
  } cases[] = {
      {1700000123, 0xFFF0, 0, "URN-123-FFF0"},
      {1700000123, 0xFFF0, 16, "URN-123-0000"},
      {1700000123, 0xFFF0, 65535, "URN-123-FFEF"},
      {1700000123, 0xFFF0, 65536, "URN-124-FFF0"},
      {1700009999, 0x0000, 65536 + 1, "URN-0-0001"},
  };
  for (const auto& c : cases) {
    BulkStockCodes codes(c.now, c.start);
    std::string code;
    for (std::uint64_t i = 0; i <= c.index; ++i) code = codes.next();
    EXPECT_EQ(code, c.code) << c.index;
  }
  BulkStockCodes codes(1700000123, 0x1234);
  std::set<std::string> seen;
  for (int i = 0; i < 100'000; ++i) {
    std::string code = codes.next();
    ASSERT_TRUE(testing::matches(code, "URN-[0-9]{1,4}-[0-9A-F]{4}")) << code;
    seen.insert(std::move(code));
  }
  EXPECT_EQ(seen.size(), 100'000u);
  codes.restart();
  EXPECT_TRUE(testing::matches(codes.next(), "URN-124-[0-9A-F]{4}"));
}

TEST_F(BulkImportTest, RowsWithoutCodesGetDistinctCodesWithoutSuffix) {
  std::vector<CreateProductPayload> rows(3000, card(""));
  auto r = import(rows);
  ASSERT_EQ(r.success_count, 3000u);
  EXPECT_EQ(count("SELECT COUNT(DISTINCT code) FROM products"), 3000);
  EXPECT_EQ(count("SELECT COUNT(*) FROM products WHERE code NOT GLOB 'URN-*-[0-9A-F][0-9A-F][0-9A-F][0-9A-F]' "
                  "OR code GLOB 'URN-*-*-*'"),
            0);
}

}  // namespace
}  // namespace pelvaro::catalog

namespace pelvaro::catalog {
namespace {

// Two imports at once, each of many chunks: neither takes the other's rows
// for an unfinished import's, and neither leaves a mark.
TEST_F(BulkImportTest, TwoImportsAtOnceKeepEachOthersRows) {
  constexpr int kEach = 2500;
  auto list = [](const char* prefix) {
    std::vector<CreateProductPayload> rows;
    for (int i = 0; i < kEach; ++i) {
      rows.push_back(card(fmt::format("{}-{}", prefix, i)));
      rows.back().initial_stock = 2;
    }
    return rows;
  };
  auto first = std::async(std::launch::async, [&] { return write_product_rows(state(), list("A")); });
  auto second = std::async(std::launch::async, [&] { return write_product_rows(state(), list("B")); });
  for (auto* f : {&first, &second}) {
    auto r = f->get();
    ASSERT_TRUE(r) << r.error().display();
    EXPECT_EQ(r->success_count, static_cast<std::uint64_t>(kEach));
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM products"), 2 * kEach);
  EXPECT_EQ(count("SELECT SUM(quantity) FROM warehouse_stocks"), 4 * kEach);
  EXPECT_EQ(count("SELECT COUNT(*) FROM _system_meta WHERE key LIKE 'unfinished_import:%'"), 0);
}

}  // namespace
}  // namespace pelvaro::catalog
