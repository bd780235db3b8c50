/*
 * Checks the schema migrations from three sides: the exact shape and seed rows of a new file, the
 * upgrade of files left at older versions, and the refusal of files that cannot be migrated. The
 * expected shapes are text lists, compared with what the schema_inspect helpers read back from
 * SQLite. The upgrade tests build a file at an older version, add rows there, run the remaining
 * steps and look at the result. Two finished schemas are kept apart throughout: the one that
 * run_migrations gives, and the one that open_database gives, which carries further tables,
 * indexes and triggers.
 */
#include "db/migrations.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "db/database.hpp"
#include "db/schema_inspect.hpp"
#include "support/db_fixture.hpp"
#include "support/temp_dir.hpp"

namespace pelvaro::test {
namespace {

// The expected shape of every table of the current schema.
struct TableShape {
  // Also serves as the trace label when a table's comparison fails, and is put into the row-count
  // queries as it stands.
  const char* name;
  // The columns in table order, as columns_of prints them: name, type, then "nn" for NOT NULL,
  // "pk" for primary key and "=" with the default. So "stock_quantity INTEGER nn =0" is a required
  // integer that starts at 0. "TEXT pk" and "TEXT nn pk" are different shapes, because SQLite does
  // not derive NOT NULL from a primary key on a text column.
  const char* columns;
  // One entry for each unique constraint, its columns joined by commas, as in
  // "warehouse_id,product_id,variant_id". The vectors are compared element by element, so the
  // order of entries has to match what uniques_of returns. Unique indexes that are created by name
  // are listed in kGoldenIndexes instead.
  std::vector<std::string> uniques;
  // One entry for each reference, written as column, ">", target table and column, then the
  // action: "sale_id>sales.id CASCADE". Order counts here as well. An empty list is a claim too:
  // barcodes has none, so a code may name an id that is not in product_variants.
  std::vector<std::string> foreign_keys;
};

// The list is a function-local static, built on the first call and shared by reference afterwards.
// A schema change has to be made here by hand, together with the table count of 41 that the tests
// state separately; deriving either from the migrations would make the comparison prove nothing.
const std::vector<TableShape>& golden_tables() {
  static const std::vector<TableShape> tables = {
      {"_system_meta", "key TEXT pk, value TEXT nn, updated_at INTEGER nn", {}, {}},
      {"product_templates",
       "id TEXT pk, model_code TEXT nn, name TEXT nn, brand TEXT, season TEXT, base_price INTEGER nn, "
       "tax_rate INTEGER nn, attributes TEXT nn, created_at INTEGER nn",
       {"model_code"},
       {}},
      {"product_variants",
       "id TEXT pk, template_id TEXT nn, sku TEXT nn, attribute_values TEXT nn, cost_price INTEGER nn =0, "
       "price_override INTEGER, stock_quantity INTEGER nn =0, created_at INTEGER nn",
       {"sku"},
       {"template_id>product_templates.id CASCADE"}},
      {"barcodes", "barcode TEXT nn pk, variant_id TEXT nn, created_at INTEGER nn", {}, {}},
      {"sales",
       "id TEXT pk, receipt_no TEXT nn, total_gross INTEGER nn, total_vat INTEGER nn, total_discount INTEGER nn =0, "
       "payment_method TEXT nn, status TEXT nn ='COMPLETED', created_at INTEGER nn, register_code TEXT ='K01', "
       "z_report_id TEXT, account_id TEXT",
       {"receipt_no"},
       {}},
      {"sale_items",
       "id TEXT pk, sale_id TEXT nn, variant_id TEXT nn, barcode TEXT nn, item_name TEXT nn, quantity INTEGER nn, "
       "unit_price INTEGER nn, vat_rate INTEGER nn, vat_amount INTEGER nn, line_total INTEGER nn",
       {},
       {"sale_id>sales.id CASCADE"}},
      {"outbox_events",
       "event_id TEXT pk, idempotency_key TEXT nn, aggregate_type TEXT nn, aggregate_id TEXT nn, payload TEXT nn, "
       "status TEXT nn ='PENDING', retry_count INTEGER nn =0, last_error TEXT, created_at INTEGER nn, "
       "synced_at INTEGER",
       {"idempotency_key"},
       {}},
      {"inbox_events",
       "event_id TEXT pk, source_origin TEXT nn, idempotency_key TEXT nn, payload TEXT nn, processed_at INTEGER nn",
       {"idempotency_key"},
       {}},
      {"stock_movements",
       "id TEXT pk, variant_id TEXT nn, delta INTEGER nn, reason TEXT nn, reference_id TEXT, created_at INTEGER nn",
       {},
       {}},
      {"customers",
       "id TEXT pk, name TEXT nn, phone TEXT, tax_number TEXT, credit_limit INTEGER nn =0, is_active INTEGER nn =1, "
       "created_at INTEGER nn",
       {},
       {}},
      {"customer_ledger_entries",
       "id TEXT pk, customer_id TEXT nn, entry_type TEXT nn, amount INTEGER nn, reference_id TEXT, "
       "description TEXT nn, created_at INTEGER nn",
       {},
       {"customer_id>customers.id CASCADE"}},
      {"fiscal_counters",
       "counter_key TEXT pk, register_code TEXT nn, fiscal_year INTEGER nn, last_sequence INTEGER nn =0, "
       "updated_at INTEGER nn",
       {},
       {}},
      {"z_reports",
       "id TEXT pk, z_no INTEGER nn, register_code TEXT nn, fiscal_date TEXT nn, start_time INTEGER nn, "
       "end_time INTEGER nn, first_receipt_no TEXT nn, last_receipt_no TEXT nn, receipt_count INTEGER nn, "
       "total_cash INTEGER nn, total_card INTEGER nn, total_veresiye INTEGER nn, total_gross INTEGER nn, "
       "total_discount INTEGER nn, total_net INTEGER nn, total_vat INTEGER nn, vat_breakdown_json TEXT nn, "
       "status TEXT nn ='CLOSED', escpos_receipt TEXT nn, created_at INTEGER nn",
       {},
       {}},
      {"draft_cart_items",
       "line_id TEXT pk, variant_id TEXT nn, sku TEXT nn, product_name TEXT nn, unit_price INTEGER nn, "
       "quantity INTEGER nn, tax_rate INTEGER nn, line_discount INTEGER nn =0, sort_order INTEGER nn =0, "
       "created_at INTEGER nn",
       {},
       {}},
      {"draft_cart_meta", "key TEXT pk, value TEXT nn, updated_at INTEGER nn", {}, {}},
      {"earchive_invoices",
       "id TEXT pk, sale_id TEXT nn, invoice_uuid TEXT nn, invoice_no TEXT nn, customer_title TEXT nn, "
       "customer_tax_id TEXT nn, total_payable INTEGER nn, total_vat INTEGER nn, status TEXT nn, ubl_xml TEXT nn, "
       "signed_hash TEXT, qr_code_url TEXT, pdf_url TEXT, error_message TEXT, created_at INTEGER nn, "
       "updated_at INTEGER nn",
       {"invoice_no", "invoice_uuid"},
       {"sale_id>sales.id CASCADE"}},
      {"units", "id TEXT nn pk, name TEXT nn, code TEXT nn", {"code"}, {}},
      {"categories",
       "id TEXT nn pk, name TEXT nn, parent_id TEXT",
       {},
       {"parent_id>categories.id NO ACTION"}},
      {"brands", "id TEXT nn pk, name TEXT nn", {"name"}, {}},
      {"products",
       "id TEXT nn pk, product_type TEXT nn ='SIMPLE', code TEXT nn, name TEXT nn, category_id TEXT, brand_id TEXT, "
       "unit_id TEXT nn, vat_rate INTEGER nn =1000, purchase_price INTEGER nn =0, sale_price INTEGER nn =0, "
       "min_stock_level REAL =0, image_path TEXT, has_variants INTEGER nn =0, is_active INTEGER nn =1, "
       "created_at INTEGER nn, updated_at INTEGER",
       {"code"},
       {"brand_id>brands.id NO ACTION", "category_id>categories.id NO ACTION", "unit_id>units.id NO ACTION"}},
      {"branches",
       "id TEXT nn pk, code TEXT nn, name TEXT nn, is_active INTEGER nn =1, created_at INTEGER nn",
       {"code"},
       {}},
      {"warehouses",
       "id TEXT nn pk, branch_id TEXT nn, code TEXT nn, name TEXT nn, is_default INTEGER nn =0, "
       "is_active INTEGER nn =1, created_at INTEGER nn",
       {},
       {"branch_id>branches.id NO ACTION"}},
      {"warehouse_stocks",
       "id TEXT nn pk, warehouse_id TEXT nn, product_id TEXT nn, variant_id TEXT, quantity REAL nn =0, "
       "updated_at INTEGER nn",
       {"warehouse_id,product_id,variant_id"},
       {"product_id>products.id CASCADE", "warehouse_id>warehouses.id NO ACTION"}},
      {"stock_transfers",
       "id TEXT nn pk, transfer_no TEXT nn, from_warehouse_id TEXT nn, to_warehouse_id TEXT nn, "
       "status TEXT nn ='COMPLETED', notes TEXT, created_at INTEGER nn",
       {"transfer_no"},
       {"from_warehouse_id>warehouses.id NO ACTION", "to_warehouse_id>warehouses.id NO ACTION"}},
      {"stock_transfer_lines",
       "id TEXT nn pk, transfer_id TEXT nn, product_id TEXT nn, variant_id TEXT, quantity REAL nn",
       {},
       {"product_id>products.id NO ACTION", "transfer_id>stock_transfers.id CASCADE"}},
      {"stock_counts",
       "id TEXT nn pk, count_no TEXT nn, warehouse_id TEXT nn, status TEXT nn ='COMPLETED', notes TEXT, "
       "created_at INTEGER nn, completed_at INTEGER",
       {"count_no"},
       {"warehouse_id>warehouses.id NO ACTION"}},
      {"stock_count_lines",
       "id TEXT nn pk, count_id TEXT nn, product_id TEXT nn, variant_id TEXT, expected_qty REAL nn, "
       "counted_qty REAL nn, difference_qty REAL nn",
       {},
       {"count_id>stock_counts.id CASCADE", "product_id>products.id NO ACTION"}},
      {"accounts",
       "id TEXT nn pk, account_type TEXT nn, code TEXT nn, name TEXT nn, tax_office TEXT, tax_number TEXT, "
       "phone TEXT, email TEXT, address TEXT, credit_limit INTEGER nn =0, current_balance INTEGER nn =0, "
       "is_active INTEGER nn =1, created_at INTEGER nn, updated_at INTEGER",
       {"code"},
       {}},
      {"account_transactions",
       "id TEXT nn pk, account_id TEXT nn, date INTEGER nn, doc_type TEXT nn, debit INTEGER nn =0, "
       "credit INTEGER nn =0, balance_after INTEGER nn, description TEXT, reference_id TEXT, created_at INTEGER nn",
       {},
       {"account_id>accounts.id CASCADE"}},
      {"invoices",
       "id TEXT nn pk, invoice_type TEXT nn, invoice_no TEXT nn, account_id TEXT nn, warehouse_id TEXT nn, "
       "issue_date INTEGER nn, due_date INTEGER, gross_total INTEGER nn, discount_total INTEGER nn =0, "
       "taxable_total INTEGER nn, tax_total INTEGER nn, net_total INTEGER nn, status TEXT nn ='APPROVED', "
       "gib_status TEXT ='NOT_SENT', gib_uuid TEXT, notes TEXT, created_at INTEGER nn",
       {},
       {"account_id>accounts.id NO ACTION", "warehouse_id>warehouses.id NO ACTION"}},
      {"invoice_items",
       "id TEXT nn pk, invoice_id TEXT nn, product_id TEXT nn, variant_id TEXT, quantity REAL nn, "
       "unit_price INTEGER nn, discount_rate INTEGER =0, tax_rate INTEGER nn, taxable_amount INTEGER nn, "
       "tax_amount INTEGER nn, total_amount INTEGER nn, name_snapshot TEXT, code_snapshot TEXT, "
       "barcode_snapshot TEXT",
       {},
       {"invoice_id>invoices.id CASCADE", "product_id>products.id NO ACTION"}},
      {"cash_bank_accounts",
       "id TEXT nn pk, account_type TEXT nn, code TEXT nn, name TEXT nn, currency TEXT nn ='TRY', "
       "balance INTEGER nn =0, is_default INTEGER nn =0, created_at INTEGER nn",
       {"code"},
       {}},
      {"cash_bank_transactions",
       "id TEXT nn pk, account_id TEXT nn, trans_type TEXT nn, amount INTEGER nn, balance_after INTEGER nn, "
       "reference_id TEXT, description TEXT, created_at INTEGER nn",
       {},
       {"account_id>cash_bank_accounts.id NO ACTION"}},
      {"expense_categories", "id TEXT nn pk, name TEXT nn, code TEXT", {"name"}, {}},
      {"expenses",
       "id TEXT nn pk, category_id TEXT nn, cash_bank_account_id TEXT nn, amount INTEGER nn, "
       "expense_date INTEGER nn, receipt_no TEXT, description TEXT, created_at INTEGER nn",
       {},
       {"cash_bank_account_id>cash_bank_accounts.id NO ACTION", "category_id>expense_categories.id NO ACTION"}},
      {"cheques_promissory",
       "id TEXT nn pk, doc_direction TEXT nn, doc_type TEXT nn, portfolio_no TEXT nn, due_date INTEGER nn, "
       "amount INTEGER nn, bank_name TEXT nn, branch_name TEXT, account_number TEXT, drawer TEXT, account_id TEXT, "
       "status TEXT nn ='PORTFOLIO', created_at INTEGER nn",
       {"portfolio_no"},
       {"account_id>accounts.id NO ACTION"}},
      {"journal_entries",
       "id TEXT nn pk, entry_no TEXT nn, date INTEGER nn, doc_type TEXT nn, reference_id TEXT, description TEXT nn, "
       "total_debit INTEGER nn, total_credit INTEGER nn, is_balanced INTEGER nn =1, created_at INTEGER nn",
       {"entry_no"},
       {}},
      {"journal_entry_lines",
       "id TEXT nn pk, entry_id TEXT nn, account_code TEXT nn, account_name TEXT nn, debit INTEGER nn =0, "
       "credit INTEGER nn =0, description TEXT",
       {},
       {"entry_id>journal_entries.id CASCADE"}},
      {"velu_sessions",
       "id TEXT pk, title TEXT nn, model TEXT nn, created_at INTEGER nn, updated_at INTEGER nn",
       {},
       {}},
      {"velu_messages",
       "id TEXT pk, session_id TEXT nn, role TEXT nn, content TEXT nn, model TEXT, tokens INTEGER, "
       "deducted_credits REAL, created_at INTEGER nn, proposal_json TEXT, attachments_json TEXT",
       {},
       {"session_id>velu_sessions.id CASCADE"}},
      {"velu_audit_logs",
       "id TEXT pk, action_id TEXT nn, session_id TEXT nn, action_type TEXT nn, summary TEXT nn, "
       "payload_json TEXT nn, applied_at INTEGER nn, status TEXT nn",
       {},
       {}},
  };
  return tables;
}

// The named indexes of the migrated schema, one line each: name, table, columns, then UNIQUE and
// the WHERE clause if present. The two partial indexes on warehouse_stocks split the rows by
// whether variant_id is NULL. SQLite treats NULLs as distinct in a unique key, so the table's own
// constraint would let two rows ('wh-01', 'p-1', NULL) stand side by side; uidx_wh_stocks_null_var
// refuses the second one.
const std::vector<std::string> kGoldenIndexes = {
    "idx_acc_trans ON account_transactions(account_id,date)",
    "idx_accounts_code ON accounts(code)",
    "idx_accounts_tax_number ON accounts(tax_number)",
    "idx_accounts_type ON accounts(account_type)",
    "idx_barcodes_variant_id ON barcodes(variant_id)",
    "idx_customers_name ON customers(name)",
    "idx_customers_phone ON customers(phone)",
    "idx_earchive_no ON earchive_invoices(invoice_no)",
    "idx_earchive_sale ON earchive_invoices(sale_id)",
    "idx_earchive_status ON earchive_invoices(status)",
    "idx_earchive_uuid ON earchive_invoices(invoice_uuid)",
    "idx_inbox_idempotency ON inbox_events(idempotency_key)",
    "idx_invoices_no ON invoices(invoice_no)",
    "idx_journal_date ON journal_entries(date)",
    "idx_journal_lines_acc ON journal_entry_lines(account_code)",
    "idx_journal_lines_entry ON journal_entry_lines(entry_id)",
    "idx_journal_ref ON journal_entries(reference_id)",
    "idx_ledger_customer ON customer_ledger_entries(customer_id,created_at)",
    "idx_ledger_ref ON customer_ledger_entries(reference_id)",
    "idx_ledger_type ON customer_ledger_entries(entry_type)",
    "idx_movements_reason ON stock_movements(reason)",
    "idx_movements_ref ON stock_movements(reference_id)",
    "idx_movements_variant ON stock_movements(variant_id,created_at)",
    "idx_outbox_aggregate ON outbox_events(aggregate_type,aggregate_id)",
    "idx_outbox_idempotency ON outbox_events(idempotency_key)",
    "idx_outbox_status_created ON outbox_events(status,created_at)",
    "idx_products_category ON products(category_id)",
    "idx_products_code ON products(code)",
    "idx_products_name ON products(name)",
    "idx_sale_items_sale ON sale_items(sale_id)",
    "idx_sale_items_variant ON sale_items(variant_id)",
    "idx_sales_account_id ON sales(account_id)",
    "idx_sales_created ON sales(created_at)",
    "idx_sales_receipt ON sales(receipt_no)",
    "idx_sales_z_report ON sales(z_report_id)",
    "idx_templates_model_code ON product_templates(model_code)",
    "idx_variants_sku ON product_variants(sku)",
    "idx_variants_template_id ON product_variants(template_id)",
    "idx_velu_audit_action ON velu_audit_logs(action_id)",
    "idx_velu_audit_session ON velu_audit_logs(session_id,applied_at DESC)",
    "idx_velu_messages_session ON velu_messages(session_id,created_at)",
    "idx_velu_sessions_updated ON velu_sessions(updated_at DESC)",
    "idx_wh_stocks ON warehouse_stocks(warehouse_id,product_id)",
    "idx_z_reports_date ON z_reports(fiscal_date)",
    "idx_z_reports_reg_zno ON z_reports(register_code,z_no)",
    "uidx_invoices_own_no ON invoices(invoice_no) UNIQUE WHERE invoice_type <> 'PURCHASE'",
    "uidx_invoices_supplier_no ON invoices(account_id,invoice_no) UNIQUE WHERE invoice_type = 'PURCHASE'",
    "uidx_wh_stocks_null_var ON warehouse_stocks(warehouse_id,product_id) UNIQUE WHERE variant_id IS NULL",
    "uidx_wh_stocks_with_var ON warehouse_stocks(warehouse_id,product_id,variant_id) UNIQUE "
    "WHERE variant_id IS NOT NULL",
};

// Created when the program opens a file, outside the numbered steps.
const std::vector<std::string> kOpenIndexes = {
    "idx_path_cash_accounts_default ON cash_bank_accounts(account_type,is_default DESC,created_at,id)",
    "idx_path_cash_moves_account ON cash_bank_transactions(account_id)",
    "idx_path_cash_moves_reference ON cash_bank_transactions(reference_id)",
    "idx_path_count_lines_product ON stock_count_lines(product_id)",
    "idx_path_expenses_date ON expenses(expense_date)",
    "idx_path_invoice_items_product ON invoice_items(product_id)",
    "idx_path_invoices_issue_date ON invoices(issue_date)",
    "idx_path_products_category_page ON products(category_id,name)",
    "idx_path_products_listing ON products(created_at DESC,name)",
    "idx_path_products_page ON "
    "products(name,is_active,category_id,id,code,unit_id,vat_rate,purchase_price,sale_price,min_stock_level)",
    "idx_path_transfer_lines_product ON stock_transfer_lines(product_id)",
    "idx_path_warehouses_default ON warehouses(is_active,is_default DESC,created_at)",
    "idx_path_wh_stocks_product ON warehouse_stocks(product_id,quantity)",
    "idx_path_wh_stocks_variant ON warehouse_stocks(variant_id,warehouse_id) WHERE variant_id IS NOT NULL",
    "idx_path_wh_stocks_warehouse_qty ON warehouse_stocks(warehouse_id,product_id,quantity)",
    "kept_in_stock_category_order ON kept_in_stock_products(kind,warehouse_id,is_active,category_id,name)",
    "kept_in_stock_order ON kept_in_stock_products(kind,warehouse_id,is_active,name)",
};

// Tables, triggers and the trigram index that the program keeps beside the
// schema from its open on: the product counts and the search keys.
const std::vector<std::string> kOpenTables = {
    "kept_count_edit",
    "kept_count_held",
    "kept_count_pending",
    "kept_count_touched",
    "kept_in_stock_products",
    "kept_product_counts",
    "product_search_barcodes",
    "product_search_barcodes_config",
    "product_search_barcodes_data",
    "product_search_barcodes_docsize",
    "product_search_barcodes_idx",
    "product_search_names",
    "product_search_names_config",
    "product_search_names_data",
    "product_search_names_docsize",
    "product_search_names_idx",
    "product_search_terms",
    "product_search_terms_stale",
};
// The answer to a single query in HasTheFullSchema that returns triggers, views and virtual tables
// together by name. The list therefore has to stay sorted, and the two virtual tables
// product_search_barcodes and product_search_names appear both here and in kOpenTables. No view is
// listed, so a view in the file would fail the test.
const std::vector<std::string> kOpenTriggersAndVirtualTables = {
    "kept_count_edit_after",
    "kept_count_edit_before",
    "kept_count_edit_held",
    "kept_count_held_product_add",
    "kept_count_held_product_delete",
    "kept_count_held_product_replace",
    "kept_count_held_product_update",
    "kept_count_held_stock_add",
    "kept_count_held_stock_delete",
    "kept_count_held_stock_edit",
    "kept_count_product_after_add",
    "kept_count_product_after_update",
    "kept_count_product_before_add",
    "kept_count_product_before_delete",
    "kept_count_product_before_update",
    "kept_count_stock_after_add",
    "kept_count_stock_after_delete",
    "kept_count_stock_after_edit",
    "kept_count_stock_before_add",
    "kept_count_stock_before_delete",
    "kept_count_stock_before_edit",
    "kept_in_stock_product_changed",
    "kept_in_stock_product_removed",
    "product_search_barcodes",
    "product_search_names",
    "product_search_stale_barcode_added",
    "product_search_stale_barcode_changed",
    "product_search_stale_barcode_removed",
    "product_search_stale_product_added",
    "product_search_stale_product_changed",
    "product_search_stale_product_removed",
    "product_search_terms_added",
    "product_search_terms_removed",
};

// SQLite keeps user_version in the file header and gives it no meaning of its own. Here it counts
// the steps applied, so a complete file reads 24.
std::int64_t version_of(db::Connection& conn) { return scalar_int(conn, "PRAGMA user_version"); }

// A file at version k: a configured connection with the first k steps applied.
db::Connection file_at(const std::string& path, int k) {
  // The steps run on a configured connection, and that same connection is handed to the caller,
  // who can add rows at version k without opening the file again.
  db::Connection conn = open_configured(path);
  auto r = db::run_migrations(conn, k);
  // EXPECT is used because ASSERT leaves a function without a value, which one that returns a
  // connection cannot do. After a failure the caller still receives the connection, at whatever
  // version it has.
  EXPECT_TRUE(r) << "to " << k << ": " << r.error().display();
  EXPECT_EQ(version_of(conn), k);
  return conn;
}

// Runs a script of one or more statements. A failed ASSERT returns from this helper only, not from
// the test that called it, so the test reports the failure and carries on with its next line.
void exec_ok(db::Connection& conn, const std::string& sql) {
  auto r = conn.exec(sql);
  ASSERT_TRUE(r) << sql << ": " << r.error().display();
}

// The shape of a file that this program creates from nothing.
std::string fresh_shape() {
  // The directory is declared before the connection and so is destroyed after it. The shape is
  // returned as text and needs neither of them any more.
  TempDir dir;
  db::Connection conn = file_at(dir.file("fresh.db"), db::kSchemaVersion);
  return shape(conn);
}

// The same for a file that the program opens from nothing: the migrations'
// schema with the indexes created at open.
std::string opened_shape() {
  // Goes through open_database first and then reads the file over a separate configured
  // connection, the same route the upgrade tests take, so that both sides of their comparison come
  // about in the same way.
  TempDir dir;
  auto opened = db::open_database(dir.file("opened.db"));
  EXPECT_TRUE(opened) << opened.error().display();
  // EXPECT records a failure but does not stop, and the next line would use a result that is not
  // there. The empty text returned here cannot match a real schema, so the caller's comparison
  // fails as well.
  if (!opened) return {};
  // Closed before the file is opened again, so that the shape is read from what open_database left
  // in the file.
  opened->close();
  db::Connection conn = open_configured(dir.file("opened.db"));
  return shape(conn);
}

// Takes the time on both sides of the base class's SetUp, which is where the new file comes into
// being. A seeded time has to lie within that window, so the seed test needs no fixed clock. The
// tests of this fixture then look at the file through a connection from inspect().
class NewFileTest : public DbFixture {
 protected:
  void SetUp() override {
    started_ = std::time(nullptr);
    DbFixture::SetUp();
    finished_ = std::time(nullptr);
  }
  // Unix seconds taken just before the file is made; the lower end of the window, itself included.
  std::int64_t started_ = 0;
  // Unix seconds taken just after. With whole seconds both ends are often equal, for example
  // 1700000000 and 1700000000, so the comparison has to include them.
  std::int64_t finished_ = 0;
};

// Compares the file with the lists above in four passes: table names, the columns and constraints
// of each table, named indexes, and triggers with virtual tables. A table that is added by a
// migration or at open shows up in the first pass even if nobody described it.
TEST_F(NewFileTest, HasTheFullSchema) {
  db::Connection conn = inspect();
  EXPECT_EQ(version_of(conn), 24);
  EXPECT_EQ(scalar(conn, "PRAGMA journal_mode"), "wal");

  // Starts from the tables added at open and adds the migrated ones. Both sides become sets, so
  // the order in which the names arrive does not matter.
  std::set<std::string> expected_names(kOpenTables.begin(), kOpenTables.end());
  for (const auto& t : golden_tables()) expected_names.insert(t.name);
  // Fixes the length of the hand-written list itself. Without it, dropping a table from both the
  // migrations and the list would pass unnoticed.
  ASSERT_EQ(golden_tables().size(), 41u);
  auto names = table_names(conn);
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), expected_names);
  // The sets above ignore repeats, so the plain count is checked too: 41 migrated tables and 18
  // from the open make 59.
  EXPECT_EQ(names.size(), 41u + kOpenTables.size());

  for (const auto& t : golden_tables()) {
    // Names the table in the message of the three comparisons below, which otherwise would show
    // only two differing texts.
    SCOPED_TRACE(t.name);
    EXPECT_EQ(columns_of(conn, t.name), t.columns);
    EXPECT_EQ(uniques_of(conn, t.name), t.uniques);
    EXPECT_EQ(foreign_keys_of(conn, t.name), t.foreign_keys);
  }
  // Joined, so that a mismatch shows as a line diff. The file was opened by
  // the program, so it also carries the indexes created at open.
  std::vector<std::string> expected_indexes = kGoldenIndexes;
  // Joining the two sorted lists does not give a sorted one: the idx_path_ names belong between
  // idx_outbox_status_created and idx_products_category. The result is compared as one text, so
  // the lines have to be in the order of named_indexes. Sorting whole lines agrees with sorting by
  // name, since the space after a name comes before any letter or underscore.
  expected_indexes.insert(expected_indexes.end(), kOpenIndexes.begin(), kOpenIndexes.end());
  std::sort(expected_indexes.begin(), expected_indexes.end());
  EXPECT_EQ(fmt::format("{}", fmt::join(named_indexes(conn), "\n")), fmt::format("{}", fmt::join(expected_indexes, "\n")));
  // Virtual tables have the type 'table' in sqlite_master, so only their SQL text tells them
  // apart. Automatic indexes have a NULL there, for which LIKE is not true, and they drop out.
  EXPECT_EQ(rows(conn, "SELECT name FROM sqlite_master WHERE type IN ('trigger', 'view') "
                      "OR sql LIKE 'CREATE VIRTUAL%' ORDER BY name"),
            kOpenTriggersAndVirtualTables);
}

// Reads the seeded tables row by row, then checks their times against the window of the fixture,
// and last requires every other migrated table to be empty. A new seed row needs an entry in the
// list of cases, and a newly seeded table also one in the set of seeded names.
TEST_F(NewFileTest, HoldsTheSeedRowsAndNothingElse) {
  db::Connection conn = inspect();
  struct Case {
    // Where the order of insertion is part of what is checked, the query sorts by rowid; elsewhere
    // by id.
    const char* sql;
    // One text for each row, its columns joined by "|" and a NULL written as the word NULL. An
    // extra row fails as much as a missing one, because the whole vector is compared.
    std::vector<std::string> expected;
  };
  // The second customers query turns names and phones into yes or no. The first flag is 1 for
  // cust-002 only with the exact name and a phone that does not start with 05; for the other two
  // the name has to end in the given suffix with at least one character before it, as "_%"
  // demands, and the phone has to start with 05. The second flag is 1 only for exactly eleven
  // digits. A good row thus reads "cust-001|1|1".
  const Case cases[] = {
      {"SELECT key, value FROM _system_meta", {"initial_setup|ready"}},
      {"SELECT id, tax_number, credit_limit, is_active FROM customers ORDER BY id",
       {"cust-001|1234567890|100000|1", "cust-002|9876543210|500000|1", "cust-003|NULL|0|1"}},
      {"SELECT id, (CASE id WHEN 'cust-002' THEN name = 'Zadever Ezizo Ltd. Şti.' AND phone NOT GLOB '05*' "
       "WHEN 'cust-001' THEN name LIKE '_% (Cari Müşteri)' AND phone GLOB '05*' "
       "ELSE name LIKE '_% (Sıfır Limit)' AND phone GLOB '05*' END), "
       "phone GLOB '[0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9]' FROM customers ORDER BY id",
       {"cust-001|1|1", "cust-002|1|1", "cust-003|1|1"}},
      {"SELECT id, name, code FROM units ORDER BY rowid",
       {"unit-adet|Adet|ADET", "unit-kg|Kilogram|KG", "unit-metre|Metre|METRE", "unit-litre|Litre|LITRE",
        "unit-koli|Koli|KOLI", "unit-paket|Paket|PAKET"}},
      {"SELECT id, name, parent_id FROM categories ORDER BY rowid",
       {"cat-tekstil|Giyim & Tekstil|NULL", "cat-hirdavat|Hırdavat & Yapı|NULL", "cat-gida|Gıda & İçecek|NULL",
        "cat-elektronik|Elektronik & Aksesuar|NULL"}},
      {"SELECT id, name FROM brands ORDER BY rowid", {"brand-genel|Genel / Standart", "brand-pelvaro|Pelvaro Marka"}},
      {"SELECT id, code, name, is_active FROM branches", {"branch-01|MERKEZ|Merkez Şube (İstanbul)|1"}},
      {"SELECT id, branch_id, code, name, is_default, is_active FROM warehouses ORDER BY id",
       {"wh-01|branch-01|D-01|Ana Depo (Merkez Depo)|1|1",
        "wh-02|branch-01|D-02|Hızlı Satış Rafı (Mağaza Önü)|0|1", "wh-03|branch-01|D-03|Lojistik Transfer Depo|0|1"}},
      {"SELECT id, account_type, code, name, currency, balance, is_default FROM cash_bank_accounts ORDER BY id",
       {"cb-01|CASH|KASA-01|Merkez Nakit Kasa|TRY|0|1", "cb-02|BANK|BNK-01|Garanti BBVA Ticari TL|TRY|0|0",
        "cb-03|POS|POS-01|Yazar Kasa POS Hesabı|TRY|0|0"}},
      {"SELECT id, name, code FROM expense_categories ORDER BY rowid",
       {"exp-kira|Kira Giderleri|G-01", "exp-elektrik|Elektrik & Isınma|G-02",
        "exp-personel|Personel Maaş & Avans|G-03", "exp-kargo|Kargo & Lojistik|G-04",
        "exp-muhasebe|Mali Müşavir & Muhasebe|G-05", "exp-diger|Diğer Genel Masraflar|G-06"}},
  };
  for (const auto& c : cases) EXPECT_EQ(rows(conn, c.sql), c.expected) << c.sql;

  // Seeded times are the Unix second at which the migration ran.
  const std::string window = fmt::format("BETWEEN {} AND {}", started_, finished_);
  // The five seeded tables that have a time column. Each entry is written as table.column, and the
  // text before the dot becomes the table name below.
  for (const char* time_column : {"_system_meta.updated_at", "customers.created_at", "branches.created_at",
                                  "warehouses.created_at", "cash_bank_accounts.created_at"}) {
    // The second argument is a length, not a start position: for "customers.created_at" the dot is
    // at 9, so the first nine characters, "customers", are taken.
    std::string table(time_column, std::string_view(time_column).find('.'));
    // Compares the number of rows that meet the condition with the number of all rows, so a single
    // stray time turns the answer to 0. For customers it is 3 = 3, which SQLite returns as 1. The
    // typeof test is needed because a column declared INTEGER can still hold text. An empty table
    // would pass with 0 = 0, but the cases above have already fixed the rows of all five.
    std::string sql = fmt::format("SELECT count(*) = (SELECT count(*) FROM {0}) FROM {0} WHERE typeof({1}) = "
                                  "'integer' AND {1} {2}",
                                  table, time_column, window);
    EXPECT_EQ(scalar_int(conn, sql), 1) << sql;
  }

  // Nine of the 41 tables carry seed rows; the loop below requires the other 32 to be empty.
  const std::set<std::string> seeded = {"_system_meta", "customers",          "units",
                                        "categories",   "brands",             "branches",
                                        "warehouses",   "cash_bank_accounts", "expense_categories"};
  for (const auto& t : golden_tables()) {
    if (seeded.contains(t.name)) continue;
    EXPECT_EQ(scalar_int(conn, fmt::format("SELECT count(*) FROM {}", t.name)), 0) << t.name;
  }
}

// Runs a fixed sequence of statements on one connection and checks, for each, that it is accepted
// or refused by the right kind of constraint. The accepted rows stay in the file, so later
// statements build on earlier ones and the order of the list is part of the test.
TEST_F(NewFileTest, ConstraintsRefuseWhatTheSchemaForbids) {
  db::Connection conn = inspect();
  // The rows that later statements collide with: a product and its code, a sale, one stock row
  // without a variant and one with, two suppliers and a customer, and one purchase invoice of the
  // first supplier. The variant 'v-1' has no row of its own, which the schema allows, as
  // warehouse_stocks has no reference to product_variants.
  exec_ok(conn,
          "INSERT INTO products (id, code, name, unit_id, created_at) VALUES ('p-1', 'URUN-001', 'Kazak', "
          "'unit-adet', 1);"
          "INSERT INTO sales (id, receipt_no, total_gross, total_vat, payment_method, created_at) "
          "VALUES ('s-1', 'R-1', 100, 10, 'CASH', 1);"
          "INSERT INTO warehouse_stocks (id, warehouse_id, product_id, quantity, updated_at) "
          "VALUES ('ws-1', 'wh-01', 'p-1', 1, 1);"
          "INSERT INTO warehouse_stocks (id, warehouse_id, product_id, variant_id, quantity, updated_at) "
          "VALUES ('ws-2', 'wh-01', 'p-1', 'v-1', 1, 1);"
          "INSERT INTO accounts (id, account_type, code, name, created_at) VALUES ('acc-1', 'SUPPLIER', 'T-1', 'A', 1), "
          "('acc-2', 'SUPPLIER', 'T-2', 'B', 1), ('acc-3', 'CUSTOMER', 'M-1', 'C', 1);"
          "INSERT INTO invoices (id, invoice_type, invoice_no, account_id, warehouse_id, issue_date, gross_total, "
          "taxable_total, tax_total, net_total, created_at) VALUES ('inv-1', 'PURCHASE', 'F-1', 'acc-1', 'wh-01', 1, "
          "1, 1, 0, 1, 1);");
  struct Case {
    const char* sql;
    // An extended SQLite code. The primary code is 19 for every constraint; the extended one says
    // which kind was broken, for example 1299 (19 + 5 * 256) for NOT NULL. With the primary code
    // alone, a refusal for the wrong reason would pass.
    int code;  // 0: accepted
  };
  // A refused statement leaves its id free, so the next one can use it again: 'e-1' fails with the
  // status SENT and then goes in with DEAD_LETTER, after which 'e-2' is refused for repeating the
  // key 'k-1'. In the same way 'ws-3' is refused twice, once without a variant and once with
  // 'v-1', and accepted with 'v-2'. The foreign key cases depend on a connection with foreign_keys
  // on, since SQLite does not enforce references otherwise.
  const Case cases[] = {
      {"INSERT INTO _system_meta (key, value) VALUES ('owner_uid', 'u')", SQLITE_CONSTRAINT_NOTNULL},
      {"INSERT INTO _system_meta (key, value, updated_at) VALUES ('owner_uid', 'u', 1)", 0},
      {"INSERT INTO outbox_events (event_id, idempotency_key, aggregate_type, aggregate_id, payload, status, "
       "created_at) VALUES ('e-1', 'k-1', 'SALE', 's-1', '{}', 'SENT', 1)",
       SQLITE_CONSTRAINT_CHECK},
      {"INSERT INTO outbox_events (event_id, idempotency_key, aggregate_type, aggregate_id, payload, status, "
       "created_at) VALUES ('e-1', 'k-1', 'SALE', 's-1', '{}', 'DEAD_LETTER', 1)",
       0},
      {"INSERT INTO outbox_events (event_id, idempotency_key, aggregate_type, aggregate_id, payload, created_at) "
       "VALUES ('e-2', 'k-1', 'SALE', 's-1', '{}', 1)",
       SQLITE_CONSTRAINT_UNIQUE},
      {"INSERT INTO customer_ledger_entries (id, customer_id, entry_type, amount, description, created_at) "
       "VALUES ('l-1', 'cust-001', 'PAYMENT', 1, 'x', 1)",
       SQLITE_CONSTRAINT_CHECK},
      {"INSERT INTO customer_ledger_entries (id, customer_id, entry_type, amount, description, created_at) "
       "VALUES ('l-1', 'cust-001', 'CREDIT', 1, 'x', 1)",
       0},
      {"INSERT INTO z_reports VALUES ('z-1', 1, 'K01', '2026-01-01', 1, 2, 'a', 'b', 0, 0, 0, 0, 0, 0, 0, 0, '[]', "
       "'DONE', '', 1)",
       SQLITE_CONSTRAINT_CHECK},
      {"INSERT INTO earchive_invoices (id, sale_id, invoice_uuid, invoice_no, customer_title, customer_tax_id, "
       "total_payable, total_vat, ubl_xml, created_at, updated_at) VALUES ('ea-1', 's-1', 'u', 'n', 't', '1', 1, 1, "
       "'<x/>', 1, 1)",
       SQLITE_CONSTRAINT_NOTNULL},
      {"INSERT INTO earchive_invoices (id, sale_id, invoice_uuid, invoice_no, customer_title, customer_tax_id, "
       "total_payable, total_vat, status, ubl_xml, created_at, updated_at) VALUES ('ea-1', 's-1', 'u', 'n', 't', "
       "'1', 1, 1, 'SENT', '<x/>', 1, 1)",
       SQLITE_CONSTRAINT_CHECK},
      {"INSERT INTO products (id, code, name, unit_id, created_at) VALUES ('p-2', 'URUN-002', 'x', 'unit-yok', 1)",
       SQLITE_CONSTRAINT_FOREIGNKEY},
      {"INSERT INTO products (id, code, name, unit_id, created_at) VALUES ('p-2', 'URUN-001', 'x', 'unit-adet', 1)",
       SQLITE_CONSTRAINT_UNIQUE},
      {"INSERT INTO warehouse_stocks (id, warehouse_id, product_id, quantity, updated_at) "
       "VALUES ('ws-3', 'wh-01', 'p-1', 2, 2)",
       SQLITE_CONSTRAINT_UNIQUE},
      {"INSERT INTO warehouse_stocks (id, warehouse_id, product_id, variant_id, quantity, updated_at) "
       "VALUES ('ws-3', 'wh-01', 'p-1', 'v-1', 2, 2)",
       SQLITE_CONSTRAINT_UNIQUE},
      {"INSERT INTO warehouse_stocks (id, warehouse_id, product_id, variant_id, quantity, updated_at) "
       "VALUES ('ws-3', 'wh-01', 'p-1', 'v-2', 2, 2)",
       0},
      {"INSERT INTO barcodes (barcode, variant_id, created_at) VALUES ('8690000000001', 'p-1', 1)", 0},
      {"INSERT INTO warehouses (id, branch_id, code, name, created_at) VALUES ('wh-09', 'branch-09', 'D-01', 'x', 1)",
       SQLITE_CONSTRAINT_FOREIGNKEY},
      {"DELETE FROM units WHERE id = 'unit-adet'", SQLITE_CONSTRAINT_FOREIGNKEY},
      // An invoice number is unique per issuer: among one supplier's
      // purchase invoices, and among the shop's own invoices.
      {"INSERT INTO invoices (id, invoice_type, invoice_no, account_id, warehouse_id, issue_date, gross_total, "
       "taxable_total, tax_total, net_total, created_at) VALUES ('inv-2', 'PURCHASE', 'F-1', 'acc-2', 'wh-01', 1, 1, "
       "1, 0, 1, 1)",
       0},
      {"INSERT INTO invoices (id, invoice_type, invoice_no, account_id, warehouse_id, issue_date, gross_total, "
       "taxable_total, tax_total, net_total, created_at) VALUES ('inv-3', 'PURCHASE', 'F-1', 'acc-1', 'wh-01', 1, 1, "
       "1, 0, 1, 1)",
       SQLITE_CONSTRAINT_UNIQUE},
      {"INSERT INTO invoices (id, invoice_type, invoice_no, account_id, warehouse_id, issue_date, gross_total, "
       "taxable_total, tax_total, net_total, created_at) VALUES ('inv-4', 'SALE', 'F-1', 'acc-3', 'wh-01', 1, 1, 1, "
       "0, 1, 1)",
       0},
      {"INSERT INTO invoices (id, invoice_type, invoice_no, account_id, warehouse_id, issue_date, gross_total, "
       "taxable_total, tax_total, net_total, created_at) VALUES ('inv-5', 'SALE', 'F-1', 'acc-1', 'wh-01', 1, 1, 1, "
       "0, 1, 1)",
       SQLITE_CONSTRAINT_UNIQUE},
  };
  for (const auto& c : cases) {
    auto r = conn.exec(c.sql);
    if (c.code == 0) {
      EXPECT_TRUE(r) << c.sql << ": " << r.error().display();
    } else {
      // ASSERT, because r.error() below exists only for a refused statement, and because a row
      // that got in by mistake would change the outcome of the cases after it.
      ASSERT_FALSE(r) << c.sql;
      EXPECT_EQ(r.error().sqlite_code, c.code) << c.sql << ": " << r.error().display();
    }
  }
  // The sale was inserted with six of its eleven columns; these are the other five, which show the
  // defaults.
  EXPECT_EQ(rows(conn, "SELECT register_code, status, total_discount, z_report_id, account_id FROM sales"),
            std::vector<std::string>{"K01|COMPLETED|0|NULL|NULL"});
  // Only p-1 is there, as both attempts at p-2 were refused. Its updated_at is NULL: a new product
  // is not given one by default.
  EXPECT_EQ(rows(conn, "SELECT product_type, vat_rate, min_stock_level, updated_at FROM products"),
            std::vector<std::string>{"SIMPLE|1000|0|NULL"});
}

// Runs the migrations on a file that is already complete and looks for any trace of a write, by
// the content as well as by SQLite's own count of changed rows.
TEST_F(NewFileTest, MigratingAgainChangesNothing) {
  db::Connection conn = inspect();
  const std::string before = dump(conn);
  // The seeded row that would give away a second run of the seed, as its value is the time of
  // writing.
  const std::string stamp = scalar(conn, "SELECT updated_at FROM _system_meta WHERE key = 'initial_setup'");
  // Counts the rows inserted, updated or deleted over this connection since it was opened. It
  // catches what the dump cannot: a row deleted and written back the same, or a time rewritten
  // within the same second.
  const auto changes_before = sqlite3_total_changes64(conn.raw());
  auto r = db::run_migrations(conn);
  ASSERT_TRUE(r) << r.error().display();
  EXPECT_EQ(sqlite3_total_changes64(conn.raw()), changes_before);
  // An early return for a current file must not leave a transaction open behind it.
  EXPECT_FALSE(conn.in_transaction());
  EXPECT_EQ(version_of(conn), 24);
  EXPECT_EQ(scalar(conn, "SELECT updated_at FROM _system_meta WHERE key = 'initial_setup'"), stamp);
  EXPECT_EQ(dump(conn), before);
}

// Calls run_migrations with targets 0 to 24 on one connection, so that each call after the first
// has a single step to apply. Steps are numbered from 0 and step k takes a file from version k to
// k + 1; the last one is step 23. Target 0 on a new file applies nothing and has to leave the
// version at 0.
TEST(Migrations, OneStepAtATimeGivesTheSameSchema) {
  TempDir dir;
  db::Connection conn = open_configured(dir.file("steps.db"));
  std::string at_six;
  for (int k = 0; k <= db::kSchemaVersion; ++k) {
    auto r = db::run_migrations(conn, k);
    ASSERT_TRUE(r) << "to " << k << ": " << r.error().display();
    ASSERT_EQ(version_of(conn), k);
    // Taken at version 6 and compared at version 7, which is the effect of step 6 alone. The dumps
    // can be equal only because the version number is not part of them.
    if (k == 6) at_six = dump(conn);
    // Step 6 holds only a comment: it moves the version and nothing else.
    if (k == 7) {
      EXPECT_EQ(dump(conn), at_six);
    }
  }
  // Compared with fresh_shape and not opened_shape: this file never went through open_database and
  // so lacks the indexes and tables added there.
  EXPECT_EQ(shape(conn), fresh_shape());
}

// Rows that a file already holds at version k, and what they look like at 24.
struct UpgradeCase {
  // The version at which the rows are put in. The first step to run on them has the same number: a
  // case from 14 is about what step 14 and the later ones do.
  int from;
  // Has to fit the schema of that version, not the current one. The case from 5 inserts eight
  // values into sales without naming columns, while the table has eleven at the end. Empty means
  // that the seed rows are enough.
  std::string setup;
  const char* after;  // run at version 24 before the checks
  // Pairs of a query and the rows it has to return, in the text form that rows() gives. They run
  // after the statements in after, so they see old and newly added rows together.
  std::vector<std::pair<const char*, std::vector<std::string>>> checks;
};

// One row in each of the main business tables, parents before children because foreign keys are
// enforced while it runs. It leans on seeded rows such as 'unit-adet', 'wh-01', 'exp-kira' and
// 'cb-01'. It is used at versions 10, 22 and 23, so tables that gain columns in between, such as
// products and invoice_items, are given their columns by name. The expense of 700 leaves the cash
// account at -700, a balance that a repeated seed or a recalculation would disturb.
const char* const kBusinessRows =
    "INSERT INTO product_templates VALUES ('t-1', 'MDL-1', 'Gömlek', NULL, NULL, 35000, 1000, '[\"Renk\"]', 1);"
    "INSERT INTO product_variants VALUES ('v-1', 't-1', 'MDL-1-S', '{}', 0, NULL, 3, 1);"
    "INSERT INTO barcodes VALUES ('2000000000015', 'v-1', 1700000000);"
    "INSERT INTO sales (id, receipt_no, total_gross, total_vat, payment_method, created_at) "
    "  VALUES ('s-1', 'R-1', 35000, 3182, 'CASH', 1);"
    "INSERT INTO sale_items VALUES ('si-1', 's-1', 'v-1', '2000000000015', 'Gömlek', 1, 35000, 1000, 3182, 35000);"
    "INSERT INTO stock_movements VALUES ('m-1', 'v-1', -1, 'SALE', 'R-1', 1);"
    "INSERT INTO outbox_events (event_id, idempotency_key, aggregate_type, aggregate_id, payload, created_at) "
    "  VALUES ('e-1', 'k-1', 'SALE', 's-1', '{}', 1);"
    "INSERT INTO draft_cart_items (line_id, variant_id, sku, product_name, unit_price, quantity, tax_rate, "
    "  created_at) VALUES ('d-1', 'v-1', 'MDL-1-S', 'Gömlek', 35000, 1, 1000, 1);"
    "INSERT INTO products (id, code, name, unit_id, created_at) VALUES ('p-1', 'URUN-001', 'Kazak', 'unit-adet', 5);"
    "INSERT INTO warehouse_stocks VALUES ('ws-1', 'wh-01', 'p-1', NULL, 4, 5);"
    "INSERT INTO accounts (id, account_type, code, name, created_at) VALUES ('acc-1', 'SUPPLIER', 'T-1', 'X', 6);"
    "INSERT INTO account_transactions (id, account_id, date, doc_type, balance_after, created_at) "
    "  VALUES ('at-1', 'acc-1', 6, 'FATURA', -100, 6);"
    "INSERT INTO invoices (id, invoice_type, invoice_no, account_id, warehouse_id, issue_date, gross_total, "
    "  taxable_total, tax_total, net_total, created_at) VALUES ('inv-1', 'PURCHASE', 'F-1', 'acc-1', 'wh-01', 6, "
    "  100, 91, 9, 100, 6);"
    "INSERT INTO invoice_items (id, invoice_id, product_id, quantity, unit_price, tax_rate, taxable_amount, "
    "  tax_amount, total_amount) VALUES ('it-1', 'inv-1', 'p-1', 1, 100, 1000, 91, 9, 100);"
    "INSERT INTO cheques_promissory (id, doc_direction, doc_type, portfolio_no, due_date, amount, bank_name, "
    "  account_id, created_at) VALUES ('ch-1', 'INCOMING', 'CHEQUE', 'PF-1', 9, 500, 'Banka', 'acc-1', 6);"
    "INSERT INTO expenses VALUES ('ex-1', 'exp-kira', 'cb-01', 700, 6, NULL, NULL, 6);"
    "INSERT INTO cash_bank_transactions VALUES ('cbt-1', 'cb-01', 'EXPENSE', 700, -700, 'ex-1', NULL, 6);"
    "UPDATE cash_bank_accounts SET balance = -700 WHERE id = 'cb-01';";

// Returns a single row with seventeen counts and one balance. With the rows above every count is
// 1, so a lost row shows as a 0 in its place and a doubled one as a 2, and the row ends in -700.
const char* const kBusinessCounts =
    "SELECT (SELECT count(*) FROM product_templates), (SELECT count(*) FROM product_variants), "
    "(SELECT count(*) FROM barcodes), (SELECT count(*) FROM sales), (SELECT count(*) FROM sale_items), "
    "(SELECT count(*) FROM stock_movements), (SELECT count(*) FROM outbox_events), "
    "(SELECT count(*) FROM draft_cart_items), (SELECT count(*) FROM products), "
    "(SELECT count(*) FROM warehouse_stocks), (SELECT count(*) FROM accounts), "
    "(SELECT count(*) FROM account_transactions), (SELECT count(*) FROM invoices), "
    "(SELECT count(*) FROM invoice_items), (SELECT count(*) FROM cheques_promissory), "
    "(SELECT count(*) FROM expenses), (SELECT count(*) FROM cash_bank_transactions), "
    "(SELECT balance FROM cash_bank_accounts WHERE id = 'cb-01')";

// For each starting version, builds a file with rows, closes it, upgrades it through open_database
// and checks version, shape and content over a new connection. The final shape has to be the same
// from every starting point, so an old file and a new one cannot drift apart.
TEST(Migrations, UpgradesKeepAndReshapeExistingRows) {
  const std::vector<UpgradeCase> cases = {
      {0, "", "", {{"SELECT count(*) FROM customers", {"3"}}}},
      {1,
       "INSERT INTO _system_meta VALUES ('owner_uid', 'uid-1', 1700000000)",
       "",
       {{"SELECT key, value FROM _system_meta ORDER BY key", {"initial_setup|ready", "owner_uid|uid-1"}}}},
      // A customers table that is already there is kept with its rows; the
      // seed adds the two customers it lacks.
      {4,
       "CREATE TABLE customers (id TEXT PRIMARY KEY, name TEXT NOT NULL, phone TEXT, tax_number TEXT, "
       "credit_limit INTEGER NOT NULL DEFAULT 0, is_active INTEGER NOT NULL DEFAULT 1, created_at INTEGER NOT NULL);"
       "INSERT INTO customers VALUES ('cust-002', 'Eski Unvan', NULL, NULL, 7, 0, 1)",
       "",
       {{"SELECT id, name, credit_limit, is_active FROM customers WHERE id = 'cust-002'",
         {"cust-002|Eski Unvan|7|0"}},
        {"SELECT count(*) FROM customers", {"3"}}}},
      {5,
       "INSERT INTO product_templates VALUES ('t-1', 'MDL-1', 'Gömlek', NULL, NULL, 35000, 1000, '[]', 1);"
       "INSERT INTO product_variants VALUES ('v-1', 't-1', 'MDL-1-S', '{}', 0, NULL, 3, 1);"
       "INSERT INTO sales VALUES ('s-1', 'R-1', 35000, 3182, 0, 'CASH', 'COMPLETED', 1);"
       "INSERT INTO sale_items VALUES ('si-1', 's-1', 'v-1', 'b', 'Gömlek', 1, 35000, 1000, 3182, 35000);",
       "",
       {{"SELECT id, register_code, z_report_id, account_id FROM sales", {"s-1|K01|NULL|NULL"}},
        {"SELECT count(*) FROM sale_items", {"1"}}}},
      {9,
       "INSERT INTO product_templates VALUES ('t-1', 'MDL-1', 'Gömlek', NULL, NULL, 35000, 1000, '[]', 1);"
       "INSERT INTO product_variants VALUES ('v-1', 't-1', 'MDL-1-S', '{}', 0, NULL, 3, 1);"
       "INSERT INTO barcodes VALUES ('2000000000015', 'v-1', 1700000000);"
       "INSERT INTO sales (id, receipt_no, total_gross, total_vat, payment_method, created_at) "
       "  VALUES ('s-1', 'R-1', 35000, 3182, 'CARD', 1);"
       "INSERT INTO earchive_invoices VALUES ('ea-1', 's-1', 'uuid-1', 'EAR-1', 'Ad', '11111111111', 35000, 3182, "
       "  'QUEUED', '<x/>', NULL, NULL, NULL, NULL, 1, 1);",
       "",
       {{"SELECT barcode, variant_id, created_at FROM barcodes", {"2000000000015|v-1|1700000000"}},
        {"SELECT id, sale_id, status FROM earchive_invoices", {"ea-1|s-1|QUEUED"}}}},
      // The data step at 10 leaves business rows and balances as they are.
      {10,
       kBusinessRows,
       "",
       {{kBusinessCounts, {"1|1|1|1|1|1|1|1|1|1|1|1|1|1|1|1|1|-700"}},
        {"SELECT name_snapshot, code_snapshot, barcode_snapshot FROM invoice_items", {"Kazak|URUN-001|NULL"}}}},
      // The rebuilt barcodes keep every code; afterwards a code may name a
      // simple product and outlives its variant.
      {11,
       "INSERT INTO product_templates VALUES ('t-1', 'MDL-1', 'Gömlek', NULL, NULL, 35000, 1000, '[]', 1);"
       "INSERT INTO product_variants VALUES ('v-1', 't-1', 'MDL-1-S', '{}', 0, NULL, 3, 1);"
       "INSERT INTO product_variants VALUES ('v-2', 't-1', 'MDL-1-M', '{}', 0, NULL, 3, 1);"
       "INSERT INTO barcodes VALUES ('2000000000015', 'v-1', 1700000000);"
       "INSERT INTO barcodes VALUES ('2000000000022', 'v-2', 1700000001);",
       "INSERT INTO barcodes VALUES ('8690000000001', 'p-none', 3);"
       "DELETE FROM product_variants WHERE id = 'v-1';",
       {{"SELECT barcode, variant_id, created_at FROM barcodes ORDER BY barcode",
         {"2000000000015|v-1|1700000000", "2000000000022|v-2|1700000001", "8690000000001|p-none|3"}},
        {"SELECT count(*) FROM sqlite_master WHERE name = 'barcodes_universal'", {"0"}}}},
      // Lines keep the product's name, code and barcode; a line whose product
      // row is gone gets the placeholders.
      {13,
       "INSERT INTO products (id, code, name, unit_id, created_at) VALUES ('p-1', 'KZK-01', 'Kazak', 'unit-adet', 1);"
       "INSERT INTO products (id, code, name, unit_id, created_at) VALUES ('p-2', 'PNT-01', 'Pantolon', "
       "  'unit-adet', 1);"
       "INSERT INTO barcodes VALUES ('8690000000017', 'p-1', 1);"
       "INSERT INTO accounts (id, account_type, code, name, created_at) VALUES ('acc-1', 'CUSTOMER', 'C-1', 'X', 1);"
       "INSERT INTO invoices (id, invoice_type, invoice_no, account_id, warehouse_id, issue_date, gross_total, "
       "  taxable_total, tax_total, net_total, created_at) VALUES ('inv-1', 'SALE', 'F-1', 'acc-1', 'wh-01', 1, "
       "  300, 273, 27, 300, 1);"
       "INSERT INTO invoice_items (id, invoice_id, product_id, quantity, unit_price, tax_rate, taxable_amount, "
       "  tax_amount, total_amount) VALUES ('it-1', 'inv-1', 'p-1', 1, 100, 1000, 91, 9, 100), "
       "  ('it-2', 'inv-1', 'p-2', 1, 100, 1000, 91, 9, 100), ('it-3', 'inv-1', 'p-2', 1, 100, 1000, 91, 9, 100);"
       "PRAGMA foreign_keys = OFF;"
       "UPDATE invoice_items SET product_id = 'p-gone' WHERE id = 'it-3';"
       "PRAGMA foreign_keys = ON;",
       "",
       {{"SELECT id, name_snapshot, code_snapshot, barcode_snapshot FROM invoice_items ORDER BY id",
         {"it-1|Kazak|KZK-01|8690000000017", "it-2|Pantolon|PNT-01|NULL", "it-3|Muhtelif Ürün|URN-GEN|NULL"}}}},
      // Duplicate stock rows: the last written of each group stays, a NULL
      // variant and an empty-text one falling into one group.
      {14,
       "INSERT INTO products (id, code, name, unit_id, created_at) VALUES ('p-1', 'A', 'A', 'unit-adet', 1), "
       "  ('p-2', 'B', 'B', 'unit-adet', 1), ('p-3', 'C', 'C', 'unit-adet', 1);"
       "INSERT INTO warehouse_stocks VALUES ('ws-a', 'wh-01', 'p-1', NULL, 1, 1);"
       "INSERT INTO warehouse_stocks VALUES ('ws-b', 'wh-01', 'p-1', NULL, 2, 2);"
       "INSERT INTO warehouse_stocks VALUES ('ws-c', 'wh-01', 'p-1', NULL, 3, 3);"
       "INSERT INTO warehouse_stocks VALUES ('ws-d', 'wh-01', 'p-2', '', 4, 4);"
       "INSERT INTO warehouse_stocks VALUES ('ws-e', 'wh-01', 'p-2', NULL, 5, 5);"
       "INSERT INTO warehouse_stocks VALUES ('ws-f', 'wh-02', 'p-2', NULL, 6, 6);"
       "INSERT INTO warehouse_stocks VALUES ('ws-g', 'wh-02', 'p-2', '', 7, 7);"
       "INSERT INTO warehouse_stocks VALUES ('ws-h', 'wh-01', 'p-3', 'v-x', 8, 8);"
       "INSERT INTO warehouse_stocks VALUES ('ws-i', 'wh-01', 'p-3', 'v-y', 9, 9);"
       "INSERT INTO warehouse_stocks VALUES ('ws-j', 'wh-02', 'p-1', NULL, 10, 10);",
       "",
       {{"SELECT id, quantity FROM warehouse_stocks ORDER BY id",
         {"ws-c|3", "ws-e|5", "ws-g|7", "ws-h|8", "ws-i|9", "ws-j|10"}}}},
      // Existing products and accounts start with updated_at = created_at;
      // a later insert without it keeps NULL.
      {16,
       "INSERT INTO products (id, code, name, unit_id, created_at) VALUES ('p-1', 'A', 'A', 'unit-adet', 1700000000);"
       "INSERT INTO accounts (id, account_type, code, name, created_at) VALUES ('acc-1', 'CUSTOMER', 'C-1', 'X', "
       "  1700000100);",
       "INSERT INTO products (id, code, name, unit_id, created_at) VALUES ('p-2', 'B', 'B', 'unit-adet', 5);",
       {{"SELECT id, created_at, updated_at FROM products ORDER BY id", {"p-1|1700000000|1700000000", "p-2|5|NULL"}},
        {"SELECT id, updated_at FROM accounts", {"acc-1|1700000100"}}}},
      {20,
       "INSERT INTO velu_sessions VALUES ('vs-1', 'Sohbet', 'model-a', 1, 2);"
       "INSERT INTO velu_messages VALUES ('vm-1', 'vs-1', 'user', 'Merhaba', NULL, NULL, NULL, 1, '{\"a\":1}');",
       "INSERT INTO velu_messages VALUES ('vm-2', 'vs-1', 'assistant', 'Selam', 'model-a', 12, 0.5, 2, NULL, '[]');",
       {{"SELECT id, proposal_json, attachments_json FROM velu_messages ORDER BY id",
         {"vm-1|{\"a\":1}|NULL", "vm-2|NULL|[]"}}}},
      {22,
       kBusinessRows,
       "",
       {{kBusinessCounts, {"1|1|1|1|1|1|1|1|1|1|1|1|1|1|1|1|1|-700"}}}},
      // The rebuilt invoices keep their rows, ids and lines; afterwards a
      // second supplier's invoice may carry the first one's number.
      {23,
       std::string(kBusinessRows) +
           "INSERT INTO accounts (id, account_type, code, name, created_at) VALUES ('acc-0', 'CUSTOMER', 'M-0', 'Y', 7);"
           "INSERT INTO invoices (id, invoice_type, invoice_no, account_id, warehouse_id, issue_date, gross_total, "
           "  taxable_total, tax_total, net_total, status, gib_status, gib_uuid, notes, created_at) VALUES ('inv-0', "
           "  'SALE', 'S-1', 'acc-0', 'wh-02', 7, 200, 182, 18, 200, 'CANCELLED', 'APPROVED', 'uuid-0', 'not', 7);",
       "INSERT INTO accounts (id, account_type, code, name, created_at) VALUES ('acc-2', 'SUPPLIER', 'T-2', 'Z', 8);"
       "INSERT INTO invoices (id, invoice_type, invoice_no, account_id, warehouse_id, issue_date, gross_total, "
       "  taxable_total, tax_total, net_total, created_at) VALUES ('inv-2', 'PURCHASE', 'F-1', 'acc-2', 'wh-01', 8, "
       "  1, 1, 0, 1, 8);",
       {{"SELECT rowid, * FROM invoices ORDER BY rowid",
         {"1|inv-1|PURCHASE|F-1|acc-1|wh-01|6|NULL|100|0|91|9|100|APPROVED|NOT_SENT|NULL|NULL|6",
          "2|inv-0|SALE|S-1|acc-0|wh-02|7|NULL|200|0|182|18|200|CANCELLED|APPROVED|uuid-0|not|7",
          "3|inv-2|PURCHASE|F-1|acc-2|wh-01|8|NULL|1|0|1|0|1|APPROVED|NOT_SENT|NULL|NULL|8"}},
        {"SELECT id, invoice_id FROM invoice_items", {"it-1|inv-1"}},
        {"SELECT rowid, * FROM sale_items", {"1|si-1|s-1|v-1|2000000000015|Gömlek|1|35000|1000|3182|35000"}},
        {"SELECT count(*) FROM pragma_foreign_key_check", {"0"}}}},
  };
  // The upgrade runs as start-up runs it, which adds the indexes of open.
  const std::string expected_shape = opened_shape();
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "from version " << c.from);
    // A new directory for each case, so that every upgrade starts from its own file.
    TempDir dir;
    const std::string path = dir.file("old.db");
    {
      // The block closes this connection before the upgrade, which then finds a file at rest as a
      // starting program would.
      db::Connection conn = file_at(path, c.from);
      // Skipped for an empty setup; the case from 0 has none, as there are no tables yet to put
      // rows in.
      if (!c.setup.empty()) exec_ok(conn, c.setup);
    }
    // The upgrade runs the way start-up runs it.
    auto opened = db::open_database(path);
    ASSERT_TRUE(opened) << opened.error().display();
    // What is checked next is read from the file by another connection, not from the state of the
    // one that migrated it.
    opened->close();

    db::Connection conn = open_configured(path);
    EXPECT_EQ(version_of(conn), 24);
    // Checked before the statements in after run, so it shows the work of the upgrade alone.
    EXPECT_EQ(shape(conn), expected_shape);
    // Looks at the first character: an empty text starts with the terminating zero and means that
    // there is nothing to run.
    if (*c.after) exec_ok(conn, c.after);
    for (const auto& [sql, expected] : c.checks) EXPECT_EQ(rows(conn, sql), expected) << sql;
  }
}

// Every row of every table of the schema, in rowid order, table by table
// (those that the program keeps beside it left out).
std::string table_rows(db::Connection& conn) {
  // The result is one text, so two states of a file can be compared with a single check, and a
  // mismatch shows the rows concerned.
  std::string out;
  for (const std::string& t : table_names(conn)) {
    // The tables added at open are missing from a file that has not been opened by the program
    // yet. Were they listed, the text from before an upgrade could never equal the one from after
    // it.
    if (std::find(kOpenTables.begin(), kOpenTables.end(), t) != kOpenTables.end()) continue;
    // The heading ties the rows to their table, and it appears for an empty table too, so losing
    // such a table is noticed as well.
    out += "== " + t + "\n";
    // Sorting by rowid makes a changed order visible, not only changed content. SELECT * means
    // that an added column would alter every line of its table, so the text suits only upgrades
    // that leave the columns alone.
    for (const auto& r : rows(conn, "SELECT * FROM \"" + t + "\" ORDER BY rowid")) out += r + "\n";
  }
  return out;
}

// A shop's file as the previous build wrote it through its commands (two
// suppliers, a customer, a product, purchase and sales invoices, till sales
// with their retail invoices and journal entries, a collection, a cheque):
// opened by this build, it migrates and keeps every row where it was.
TEST(Migrations, AFileOfThePreviousBuildKeepsEveryRow) {
  // The macro has to be a string literal, as it is joined with the path that follows it.
  std::ifstream in(PELVARO_SOURCE_DIR "/tests/db/data/shop_v23.sql");
  // Stops here if the script cannot be opened; an empty script would otherwise run without an
  // error.
  ASSERT_TRUE(in);
  const std::string script{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  TempDir dir;
  const std::string path = dir.file("shop.db");
  std::string before;
  {
    // file_at is not used, because the script builds the whole file, its tables and version number
    // included, and so does not depend on the steps of this build.
    db::Connection conn = open_configured(path);
    exec_ok(conn, script);
    // The script sets the version itself. If it were replaced by one of another version, the test
    // would no longer cover step 23.
    ASSERT_EQ(version_of(conn), 23);
    // These two make sure that the comparison has something to compare: the check at the end would
    // also hold for empty tables.
    ASSERT_GT(scalar_int(conn, "SELECT count(*) FROM journal_entries"), 0);
    ASSERT_GT(scalar_int(conn, "SELECT count(*) FROM invoice_items"), 0);
    before = table_rows(conn);
  }
  auto opened = db::open_database(path);
  ASSERT_TRUE(opened) << opened.error().display();
  opened->close();

  db::Connection conn = open_configured(path);
  EXPECT_EQ(version_of(conn), 24);
  // Same shape as a new file after its first open, although the tables here were created by the
  // script and not by the steps.
  EXPECT_EQ(shape(conn), opened_shape());
  EXPECT_EQ(table_rows(conn), before);
  EXPECT_EQ(scalar_int(conn, "SELECT count(*) FROM pragma_foreign_key_check"), 0);
}

// Puts an obstacle in the way of a later step and checks that the whole run is undone, not just
// the step that failed. The file has to return to the version it started from, even if several
// steps had succeeded by then, and the connection has to stay usable.
TEST(Migrations, AFailingStepLeavesTheFileAsItWas) {
  struct Case {
    int from;
    // Run at the starting version. It creates something whose name a later step needs, or a column
    // that a later step adds.
    std::string plant;
    // The name of the step, which the error message has to contain. It shows that the run got as
    // far as intended and did not fail earlier for some other reason.
    const char* failing_step;
  };
  // The first case starts at 5 with a table called barcodes_universal in place. Steps 5 to 10 go
  // through, step 11 fails, and the file has to read version 5 again, not 11. In the case from 20
  // a table takes the name of an index: SQLite keeps tables and indexes in one namespace, so step
  // 22 cannot create idx_products_name.
  const Case cases[] = {
      // Steps 5 to 10 succeed first and are undone with the rest.
      {5, "CREATE TABLE barcodes_universal (code TEXT);", "011_universal_barcodes"},
      // Step 13 fills the snapshot columns before step 16 fails.
      {10, std::string(kBusinessRows) + "ALTER TABLE products ADD COLUMN updated_at INTEGER;",
       "016_product_updated_at"},
      {16, "CREATE TABLE velu_sessions (id TEXT PRIMARY KEY, title TEXT NOT NULL);", "017_velu_chat_history"},
      {20, "CREATE TABLE idx_products_name (x);", "022_products_name_index"},
      // The invoices rebuild fails after its table is dropped: the rows and
      // the settings of the connection come back.
      {22, std::string(kBusinessRows) + "CREATE INDEX idx_invoices_no ON invoice_items (invoice_id);",
       "023_invoice_numbers_per_issuer_and_product_sale_lines"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failing_step);
    TempDir dir;
    const std::string path = dir.file("old.db");
    db::Connection conn = file_at(path, c.from);
    exec_ok(conn, c.plant);
    // Taken after the obstacle is planted, so the obstacle itself has to survive the failed run
    // too.
    const std::string before = dump(conn);

    auto r = db::run_migrations(conn);
    // ASSERT, as the checks below read r.error(), which is there only after a failure.
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, db::DbErrorKind::Migration);
    EXPECT_NE(r.error().message.find(c.failing_step), std::string::npos) << r.error().message;
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // that the text begins with the prefix.
    EXPECT_EQ(r.error().display().rfind("Migrasyon Hatası: ", 0), 0u) << r.error().display();
    // A transaction left open would let the checks below read unfinished work and would also hold
    // its lock while open_database tries the same file.
    EXPECT_FALSE(conn.in_transaction());
    EXPECT_EQ(version_of(conn), c.from);
    EXPECT_EQ(dump(conn), before);
    // foreign_keys belongs to the connection and not to the file, so a rollback does not bring it
    // back. A step that switches it off has to restore it on the way out, after a failure as well.
    EXPECT_EQ(scalar_int(conn, "PRAGMA foreign_keys"), 1);

    // Start-up refuses the file the same way and leaves it alone too.
    auto opened = db::open_database(path);
    // This runs a second attempt over another connection while conn is still open on the file.
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().kind, db::DbErrorKind::Migration);
    // Read through conn, which took no part in the second attempt, so it sees only what that
    // attempt committed to the file.
    EXPECT_EQ(version_of(conn), c.from);
    EXPECT_EQ(dump(conn), before);
  }
}

// Uses a file whose schema is complete and changes nothing but its version number, so the number
// alone has to cause the refusal.
TEST(Migrations, RefusesVersionsItDoesNotKnow) {
  // One above the newest known version, one far above it, and a negative one, which SQLite accepts
  // because user_version is a signed integer. A test for "below 24" alone would take -1 for an old
  // file and run steps on it.
  for (int version : {25, 99, -1}) {
    SCOPED_TRACE(version);
    TempDir dir;
    const std::string path = dir.file("other.db");
    db::Connection conn = file_at(path, db::kSchemaVersion);
    // A row that no seed writes, so the dump also shows whether data of the user's own is kept.
    exec_ok(conn, "INSERT INTO _system_meta VALUES ('owner_uid', 'uid-1', 1)");
    exec_ok(conn, fmt::format("PRAGMA user_version = {}", version));
    // Taken once the version has been changed, so that it describes the file exactly as
    // run_migrations finds it.
    const std::string before = dump(conn);

    auto r = db::run_migrations(conn);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, db::DbErrorKind::Migration);
    EXPECT_FALSE(conn.in_transaction());
    // The refusal must not reset the number to one that this build knows; otherwise the next run
    // would accept the file.
    EXPECT_EQ(version_of(conn), version);
    EXPECT_EQ(dump(conn), before);
  }
}

}  // namespace
}  // namespace pelvaro::test
