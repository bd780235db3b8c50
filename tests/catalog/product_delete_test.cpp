/*
 * Checks what is left of a product after deletion or archiving: one without history goes together
 * with its stock rows and barcodes, while one named by invoices, transfers, counts or sales is
 * only deactivated. SetUp stores the parent documents, product() adds a product with the chosen
 * history, and fate() sums up the remains as one short text. Failures are provoked with SQLite
 * triggers, an extra referencing table and a renamed table, to show that a failed deletion, single
 * or bulk, changes nothing.
 */
#include "catalog/catalog_fixture.hpp"
#include "catalog/product_delete.hpp"

namespace pelvaro::catalog {
namespace {

class ProductDeleteTest : public testing::CatalogFixture {
 protected:
  // The base SetUp comes first because exec needs its database. The documents get the fixed ids
  // inv-1, tr-1 and sc-1, which the lines written by product() refer to.
  void SetUp() override {
    CatalogFixture::SetUp();
    exec("INSERT INTO accounts (id, account_type, code, name, created_at) VALUES ('acc-1', 'SUPPLIER', 'T-1', 'Tedarikçi', 1)");
    exec("INSERT INTO invoices (id, invoice_type, invoice_no, account_id, warehouse_id, issue_date, gross_total, "
         "taxable_total, tax_total, net_total, created_at) VALUES ('inv-1', 'PURCHASE', 'F-1', 'acc-1', 'wh-01', 1, 0, "
         "0, 0, 0, 1)");
    exec("INSERT INTO stock_transfers (id, transfer_no, from_warehouse_id, to_warehouse_id, created_at) "
         "VALUES ('tr-1', 'TRF-1', 'wh-01', 'wh-02', 1)");
    exec("INSERT INTO stock_counts (id, count_no, warehouse_id, created_at) VALUES ('sc-1', 'SAY-1', 'wh-01', 1)");
  }
  // A product with a stock row, a barcode, and optionally the records that name it.
  void product(const std::string& id, bool invoiced = false, bool transferred = false, bool sold = false) const {
    // The product row goes in before the rows that name it. Row ids are built from the product's
    // id, so one test can seed several products without clashes.
    seed_product(id, "K-" + id);
    exec("INSERT INTO warehouse_stocks (id, warehouse_id, product_id, quantity, updated_at) VALUES ('ws-" + id +
         "', 'wh-01', '" + id + "', 3, 1)");
    exec("INSERT INTO barcodes (barcode, variant_id, created_at) VALUES ('B-" + id + "', '" + id + "', 1)");
    if (invoiced) {
      exec("INSERT INTO invoice_items (id, invoice_id, product_id, quantity, unit_price, tax_rate, taxable_amount, "
           "tax_amount, total_amount) VALUES ('ii-" + id + "', 'inv-1', '" + id + "', 1, 100, 1000, 100, 10, 110)");
    }
    // One flag writes both a transfer line and a count line, so these tests do not tell which of
    // the two makes the history.
    if (transferred) {
      exec("INSERT INTO stock_transfer_lines (id, transfer_id, product_id, quantity) VALUES ('tl-" + id +
           "', 'tr-1', '" + id + "', 1)");
      exec("INSERT INTO stock_count_lines (id, count_id, product_id, expected_qty, counted_qty, difference_qty) "
           "VALUES ('cl-" + id + "', 'sc-1', '" + id + "', 1, 1, 0)");
    }
    if (sold) {
      // OR IGNORE lets several sold products share model t1 and, below, sale s1.
      exec("INSERT OR IGNORE INTO product_templates (id, model_code, name, base_price, tax_rate, attributes, "
           "created_at) VALUES ('t1', 'M1', 'Model', 100, 1000, '[]', 1)");
      // The variant takes the product's own id, so sale_items.variant_id leads back to this
      // product.
      exec("INSERT INTO product_variants (id, template_id, sku, attribute_values, created_at) VALUES ('" + id +
           "', 't1', 'SKU-" + id + "', '{}', 1)");
      exec("INSERT OR IGNORE INTO sales (id, receipt_no, total_gross, total_vat, payment_method, created_at) "
           "VALUES ('s1', 'R1', 100, 10, 'CASH', 1)");
      exec("INSERT INTO sale_items (id, sale_id, variant_id, barcode, item_name, quantity, unit_price, vat_rate, "
           "vat_amount, line_total) VALUES ('si-" + id + "', 's1', '" + id + "', 'x', 'x', 1, 100, 1000, 10, 100)");
    }
  }
  // "gone", "inactive" or "active", and whether its belongings are all gone.
  std::string fate(const std::string& id) const {
    // Adds up four row counts. Invoice and sale items are not among them, so they never cause
    // +left. The result gone+left would mean that the product row went and its belongings stayed
    // behind.
    const std::string q = "'" + id + "'";
    const bool bare = count("SELECT (SELECT COUNT(*) FROM warehouse_stocks WHERE product_id = " + q +
                            ") + (SELECT COUNT(*) FROM barcodes WHERE variant_id = " + q +
                            ") + (SELECT COUNT(*) FROM stock_transfer_lines WHERE product_id = " + q +
                            ") + (SELECT COUNT(*) FROM stock_count_lines WHERE product_id = " + q + ")") == 0;
    if (count("SELECT COUNT(*) FROM products WHERE id = " + q) == 0) return bare ? "gone" : "gone+left";
    const bool active = count("SELECT is_active FROM products WHERE id = " + q) == 1;
    return std::string(active ? "active" : "inactive") + (bare ? "" : "+left");
  }
};

// One id is deleted as a list of one: the same rule as the bulk deletion.
TEST_F(ProductDeleteTest, SingleDeletesOrDeactivates) {
  product("free");
  product("invoiced", true);
  product("moved", false, true);
  product("sold", false, false, true);
  // The fallback given to value_or is the wrong answer in both checks, so a failed query cannot
  // pass for a result.
  for (const char* id : {"invoiced", "moved", "sold"}) EXPECT_TRUE(product_has_history(state(), id).value_or(false)) << id;
  EXPECT_FALSE(product_has_history(state(), "free").value_or(true));
  for (const char* id : {"free", "invoiced", "moved", "sold", "nothing"}) {
    auto r = delete_product(state(), id);
    ASSERT_TRUE(r) << id << ": " << r.error().display();
  }
  // With history only deactivated: stock rows, barcodes and lines stay.
  EXPECT_EQ(fate("free"), "gone");
  EXPECT_EQ(fate("invoiced"), "inactive+left");
  EXPECT_EQ(fate("moved"), "inactive+left");
  EXPECT_EQ(fate("sold"), "inactive+left");
  EXPECT_EQ(count("SELECT quantity FROM warehouse_stocks WHERE product_id = 'moved'"), 3);
  EXPECT_EQ(count("SELECT COUNT(*) FROM stock_transfer_lines WHERE product_id = 'moved'"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM barcodes WHERE variant_id = 'sold'"), 1);
  EXPECT_NE(count("SELECT updated_at FROM products WHERE id = 'invoiced'"), 100);
  EXPECT_EQ(count("SELECT COUNT(*) FROM invoice_items WHERE product_id = 'invoiced'"), 1);
}

// Archiving only deactivates: stock, barcodes, documents' lines stay.
TEST_F(ProductDeleteTest, ArchiveKeepsEverythingButTheActiveFlag) {
  product("moved", false, true);
  ASSERT_TRUE(archive_product(state(), "moved"));
  EXPECT_EQ(fate("moved"), "inactive+left");
  EXPECT_EQ(count("SELECT quantity FROM warehouse_stocks WHERE product_id = 'moved'"), 3);
  EXPECT_EQ(count("SELECT COUNT(*) FROM barcodes WHERE variant_id = 'moved'"), 1);
  // Archiving has to find the product, whereas delete_product succeeds for an unknown id.
  auto none = archive_product(state(), "nothing");
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().display(), "Kayıt Bulunamadı: Ürün bulunamadı: nothing");
}

TEST_F(ProductDeleteTest, SingleRemovesRowsOfAnUnknownIdAndFailsWholeOnError) {
  exec("INSERT INTO barcodes (barcode, variant_id, created_at) VALUES ('B-ghost', 'ghost', 1)");
  // No product row stands behind this barcode, yet the deletion clears it by id.
  ASSERT_TRUE(delete_product(state(), "ghost"));
  EXPECT_EQ(count("SELECT COUNT(*) FROM barcodes"), 0);

  product("p");
  // This trigger would turn an attempted deactivation into the error kilitli. Getting silinemez
  // below shows that the DELETE's own error is returned, not one from a fallback.
  exec("CREATE TRIGGER no_deactivate BEFORE UPDATE ON products BEGIN SELECT RAISE(ABORT, 'kilitli'); END");
  exec("CREATE TRIGGER keep BEFORE DELETE ON products BEGIN SELECT RAISE(ABORT, 'silinemez'); END");
  auto r = delete_product(state(), "p");
  ASSERT_FALSE(r);
  // A refusal other than a reference's is the deletion's error, as in a list.
  EXPECT_EQ(r.error().display(), "SQLite Veritabanı Hatası: silinemez");
  EXPECT_EQ(fate("p"), "active+left");
}

TEST_F(ProductDeleteTest, BulkHandlesEveryElement) {
  product("free");
  product("invoiced", true);
  product("moved", false, true);
  auto none = bulk_delete_products(state(), {});
  ASSERT_TRUE(none);
  EXPECT_EQ(*none, 0u);

  // The result counts list elements, not rows changed: the unknown id and the second free count
  // too, which makes 5.
  auto r = bulk_delete_products(state(), {"free", "invoiced", "moved", "nothing", "free"});
  ASSERT_TRUE(r) << r.error().display();
  EXPECT_EQ(*r, 5u);
  EXPECT_EQ(fate("free"), "gone");
  EXPECT_EQ(fate("invoiced"), "inactive+left");
  EXPECT_EQ(fate("moved"), "inactive+left");
}

TEST_F(ProductDeleteTest, BulkFallsBackToDeactivationOnlyForAForeignKey) {
  // A record the bulk job neither clears nor tests for still names the
  // product: the key refuses the DELETE and the product is deactivated,
  // with nothing of it removed.
  exec("CREATE TABLE shelf_labels (product_id TEXT NOT NULL REFERENCES products (id))");
  product("kept");
  exec("INSERT INTO shelf_labels (product_id) VALUES ('kept')");
  auto r = bulk_delete_products(state(), {"kept"});
  ASSERT_TRUE(r) << r.error().display();
  EXPECT_EQ(fate("kept"), "inactive+left");

  // Any other failure ends the job with its error; nothing of the list stays.
  product("a");
  product("b");
  // Fires only for b, the second in the list, so a's survival shows that the whole list is undone
  // together.
  exec("CREATE TRIGGER keep_b BEFORE DELETE ON barcodes WHEN old.variant_id = 'b' BEGIN SELECT RAISE(ABORT, "
       "'barkod kilitli'); END");
  auto failed = bulk_delete_products(state(), {"a", "b"});
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().display(), "SQLite Veritabanı Hatası: barkod kilitli");
  EXPECT_EQ(fate("a"), "active+left");
  EXPECT_EQ(fate("b"), "active+left");

  // Has to go first, or b would fail again on its barcode and give the old error.
  exec("DROP TRIGGER keep_b");
  // RAISE(ABORT) is a constraint failure in SQLite too, so the fallback must tell a foreign key's
  // refusal from a trigger's. The list is turned round so that the failing a comes last and b has
  // to survive.
  exec("CREATE TRIGGER keep_a BEFORE DELETE ON products WHEN old.id = 'a' BEGIN SELECT RAISE(ABORT, 'satır kilitli'); "
       "END");
  auto refused = bulk_delete_products(state(), {"b", "a"});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().display(), "SQLite Veritabanı Hatası: satır kilitli");
  EXPECT_EQ(fate("b"), "active+left");
}

TEST_F(ProductDeleteTest, UsageQueryFailureEndsTheJob) {
  product("p");
  // Makes the usage query fail without touching the product's rows. p has no history, so taking
  // the failure for "not used" would delete it.
  exec("ALTER TABLE sale_items RENAME TO sale_items_old");
  auto r = bulk_delete_products(state(), {"p"});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().display(), "SQLite Veritabanı Hatası: no such table: sale_items");
  EXPECT_EQ(fate("p"), "active+left");

  // The single command ends the same way: a usage test that cannot be read
  // is never taken for "not used".
  auto single = delete_product(state(), "p");
  ASSERT_FALSE(single);
  EXPECT_EQ(single.error().display(), "SQLite Veritabanı Hatası: no such table: sale_items");
  EXPECT_EQ(fate("p"), "active+left");
}

}  // namespace
}  // namespace pelvaro::catalog
