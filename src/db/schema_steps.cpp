/*
 * Holds the database schema as an ordered chain of SQL batches, which migration_steps() gives to
 * the code that runs them. A new file passes through the same chain as an old one, so later
 * batches rely on what earlier ones left: barcodes is created in step 001, rebuilt without its
 * foreign key in step 011 and read by step 013 to fill invoice lines. The current shape of a table
 * is thus the sum of its steps; sales starts in step 002 and gains columns in steps 005 and 015. A
 * schema change is a new step at the end, since files past a step do not run it again.
 */
#include "db/migrations.hpp"

namespace pelvaro::db {
namespace {

// The schema, one SQL batch per step. Step k takes the file from version k to
// k + 1; all pending steps of one run share a single transaction, with
// foreign keys enforced. Every CREATE is conditional and every seed row is
// INSERT OR IGNORE, so a step that meets an object already there goes on.
// Columns added by a later step come after the earlier ones: readers and the
// catalog import take rows by position.

constexpr std::string_view kStep000 = R"sql(
CREATE TABLE IF NOT EXISTS _system_meta (
    key TEXT PRIMARY KEY,
    value TEXT NOT NULL,
    updated_at INTEGER NOT NULL
);
INSERT OR IGNORE INTO _system_meta (key, value, updated_at) VALUES ('initial_setup', 'ready', unixepoch());
)sql";

// Textile models, their colour-by-size variants and the codes that lead to them.
constexpr std::string_view kStep001 = R"sql(
CREATE TABLE IF NOT EXISTS product_templates (
    id TEXT PRIMARY KEY,
    model_code TEXT NOT NULL UNIQUE,
    name TEXT NOT NULL,
    brand TEXT,
    season TEXT,
    base_price INTEGER NOT NULL,
    tax_rate INTEGER NOT NULL,
    attributes TEXT NOT NULL,
    created_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_templates_model_code ON product_templates (model_code);

CREATE TABLE IF NOT EXISTS product_variants (
    id TEXT PRIMARY KEY,
    template_id TEXT NOT NULL REFERENCES product_templates (id) ON DELETE CASCADE,
    sku TEXT NOT NULL UNIQUE,
    attribute_values TEXT NOT NULL,
    cost_price INTEGER NOT NULL DEFAULT 0,
    price_override INTEGER,
    stock_quantity INTEGER NOT NULL DEFAULT 0,
    created_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_variants_template_id ON product_variants (template_id);
CREATE INDEX IF NOT EXISTS idx_variants_sku ON product_variants (sku);

CREATE TABLE IF NOT EXISTS barcodes (
    barcode TEXT PRIMARY KEY,
    variant_id TEXT NOT NULL REFERENCES product_variants (id) ON DELETE CASCADE,
    created_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_barcodes_variant_id ON barcodes (variant_id);
)sql";

// Sales with their lines, the transactional outbox and the inbox ledger.
constexpr std::string_view kStep002 = R"sql(
CREATE TABLE IF NOT EXISTS sales (
    id TEXT PRIMARY KEY,
    receipt_no TEXT NOT NULL UNIQUE,
    total_gross INTEGER NOT NULL,
    total_vat INTEGER NOT NULL,
    total_discount INTEGER NOT NULL DEFAULT 0,
    payment_method TEXT NOT NULL,          -- CASH, CARD, MIXED, ...
    status TEXT NOT NULL DEFAULT 'COMPLETED', -- COMPLETED, CANCELLED, REFUNDED
    created_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_sales_created ON sales (created_at);
CREATE INDEX IF NOT EXISTS idx_sales_receipt ON sales (receipt_no);

CREATE TABLE IF NOT EXISTS sale_items (
    id TEXT PRIMARY KEY,
    sale_id TEXT NOT NULL REFERENCES sales (id) ON DELETE CASCADE,
    variant_id TEXT NOT NULL REFERENCES product_variants (id),
    barcode TEXT NOT NULL,
    item_name TEXT NOT NULL,
    quantity INTEGER NOT NULL,
    unit_price INTEGER NOT NULL,
    vat_rate INTEGER NOT NULL,
    vat_amount INTEGER NOT NULL,
    line_total INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_sale_items_sale ON sale_items (sale_id);
CREATE INDEX IF NOT EXISTS idx_sale_items_variant ON sale_items (variant_id);

CREATE TABLE IF NOT EXISTS outbox_events (
    event_id TEXT PRIMARY KEY,
    idempotency_key TEXT NOT NULL UNIQUE,
    aggregate_type TEXT NOT NULL,          -- SALE, INVENTORY_DELTA, CUSTOMER_LEDGER, CASH_DRAWER
    aggregate_id TEXT NOT NULL,
    payload TEXT NOT NULL,
    status TEXT NOT NULL CHECK (status IN ('PENDING', 'SYNCED', 'FAILED', 'DEAD_LETTER')) DEFAULT 'PENDING',
    retry_count INTEGER NOT NULL DEFAULT 0,
    last_error TEXT,
    created_at INTEGER NOT NULL,
    synced_at INTEGER
);
CREATE INDEX IF NOT EXISTS idx_outbox_status_created ON outbox_events (status, created_at);
CREATE INDEX IF NOT EXISTS idx_outbox_idempotency ON outbox_events (idempotency_key);
CREATE INDEX IF NOT EXISTS idx_outbox_aggregate ON outbox_events (aggregate_type, aggregate_id);

CREATE TABLE IF NOT EXISTS inbox_events (
    event_id TEXT PRIMARY KEY,
    source_origin TEXT NOT NULL,
    idempotency_key TEXT NOT NULL UNIQUE,
    payload TEXT NOT NULL,
    processed_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_inbox_idempotency ON inbox_events (idempotency_key);
)sql";

// The variant stock ledger of signed deltas.
constexpr std::string_view kStep003 = R"sql(
CREATE TABLE IF NOT EXISTS stock_movements (
    id TEXT PRIMARY KEY,
    variant_id TEXT NOT NULL REFERENCES product_variants (id) ON DELETE CASCADE,
    delta INTEGER NOT NULL,
    reason TEXT NOT NULL,                  -- SALE, RETURN, ADJUSTMENT, INBOUND, TRANSFER, COUNT_DIFF
    reference_id TEXT,
    created_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_movements_variant ON stock_movements (variant_id, created_at);
CREATE INDEX IF NOT EXISTS idx_movements_ref ON stock_movements (reference_id);
CREATE INDEX IF NOT EXISTS idx_movements_reason ON stock_movements (reason);
)sql";

// Customers and their append-only credit ledger; a balance is always summed
// from the ledger.
constexpr std::string_view kStep004 = R"sql(
CREATE TABLE IF NOT EXISTS customers (
    id TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    phone TEXT,
    tax_number TEXT,
    credit_limit INTEGER NOT NULL DEFAULT 0,
    is_active INTEGER NOT NULL DEFAULT 1,
    created_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_customers_phone ON customers (phone);
CREATE INDEX IF NOT EXISTS idx_customers_name ON customers (name);

CREATE TABLE IF NOT EXISTS customer_ledger_entries (
    id TEXT PRIMARY KEY,
    customer_id TEXT NOT NULL REFERENCES customers (id) ON DELETE CASCADE,
    entry_type TEXT NOT NULL CHECK (entry_type IN ('DEBIT', 'CREDIT')),
    amount INTEGER NOT NULL,
    reference_id TEXT,
    description TEXT NOT NULL,
    created_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_ledger_customer ON customer_ledger_entries (customer_id, created_at);
CREATE INDEX IF NOT EXISTS idx_ledger_ref ON customer_ledger_entries (reference_id);
CREATE INDEX IF NOT EXISTS idx_ledger_type ON customer_ledger_entries (entry_type);

INSERT OR IGNORE INTO customers (id, name, phone, tax_number, credit_limit, is_active, created_at) VALUES
    ('cust-001', 'Meryem Solak (Cari Müşteri)', '05321234567', '1234567890', 100000, 1, strftime('%s', 'now')),
    ('cust-002', 'Zadever Ezizo Ltd. Şti.', '02125550101', '9876543210', 500000, 1, strftime('%s', 'now')),
    ('cust-003', 'Kerem Aydın (Sıfır Limit)', '05559876543', NULL, 0, 1, strftime('%s', 'now'));
)sql";

// Running numbers per register, end-of-day Z reports, and the register and Z
// report of each sale.
constexpr std::string_view kStep005 = R"sql(
CREATE TABLE IF NOT EXISTS fiscal_counters (
    counter_key TEXT PRIMARY KEY,
    register_code TEXT NOT NULL,
    fiscal_year INTEGER NOT NULL,
    last_sequence INTEGER NOT NULL DEFAULT 0,
    updated_at INTEGER NOT NULL
);

CREATE TABLE IF NOT EXISTS z_reports (
    id TEXT PRIMARY KEY,
    z_no INTEGER NOT NULL,
    register_code TEXT NOT NULL,
    fiscal_date TEXT NOT NULL,             -- YYYY-MM-DD
    start_time INTEGER NOT NULL,
    end_time INTEGER NOT NULL,
    first_receipt_no TEXT NOT NULL,
    last_receipt_no TEXT NOT NULL,
    receipt_count INTEGER NOT NULL,
    total_cash INTEGER NOT NULL,
    total_card INTEGER NOT NULL,
    total_veresiye INTEGER NOT NULL,
    total_gross INTEGER NOT NULL,
    total_discount INTEGER NOT NULL,
    total_net INTEGER NOT NULL,
    total_vat INTEGER NOT NULL,
    vat_breakdown_json TEXT NOT NULL,
    status TEXT NOT NULL CHECK (status IN ('OPEN', 'CLOSED')) DEFAULT 'CLOSED',
    escpos_receipt TEXT NOT NULL,
    created_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_z_reports_date ON z_reports (fiscal_date);
CREATE INDEX IF NOT EXISTS idx_z_reports_reg_zno ON z_reports (register_code, z_no);

ALTER TABLE sales ADD COLUMN register_code TEXT DEFAULT 'K01';
ALTER TABLE sales ADD COLUMN z_report_id TEXT;
CREATE INDEX IF NOT EXISTS idx_sales_z_report ON sales (z_report_id);
)sql";

// The batch holds only SQL comments, so SQLite finds no statement in it, and the file still moves
// from version 6 to 7. Removing the entry would shift every later step down by one. A file at
// version 7 still needs the draft cart tables of step 007, but would then find step 008 at index 7
// and go on without them.
constexpr std::string_view kStep006 = R"sql(
-- New databases start without sample catalog data; this step keeps its
-- place in the list and changes nothing.
)sql";

// The persisted draft cart of the till.
constexpr std::string_view kStep007 = R"sql(
CREATE TABLE IF NOT EXISTS draft_cart_items (
    line_id TEXT PRIMARY KEY,
    variant_id TEXT NOT NULL,              -- variant or product id, no foreign key
    sku TEXT NOT NULL,
    product_name TEXT NOT NULL,
    unit_price INTEGER NOT NULL,
    quantity INTEGER NOT NULL,
    tax_rate INTEGER NOT NULL,
    line_discount INTEGER NOT NULL DEFAULT 0,
    sort_order INTEGER NOT NULL DEFAULT 0,
    created_at INTEGER NOT NULL
);

CREATE TABLE IF NOT EXISTS draft_cart_meta (
    key TEXT PRIMARY KEY,
    value TEXT NOT NULL,
    updated_at INTEGER NOT NULL
);
)sql";

// e-Archive invoices (UBL-TR 1.2) issued for sales.
constexpr std::string_view kStep008 = R"sql(
CREATE TABLE IF NOT EXISTS earchive_invoices (
    id TEXT PRIMARY KEY,
    sale_id TEXT NOT NULL REFERENCES sales (id) ON DELETE CASCADE,
    invoice_uuid TEXT NOT NULL UNIQUE,
    invoice_no TEXT NOT NULL UNIQUE,
    customer_title TEXT NOT NULL,
    customer_tax_id TEXT NOT NULL,
    total_payable INTEGER NOT NULL,
    total_vat INTEGER NOT NULL,
    status TEXT NOT NULL CHECK (status IN ('QUEUED', 'SUBMITTED', 'APPROVED', 'FAILED')),
    ubl_xml TEXT NOT NULL,
    signed_hash TEXT,
    qr_code_url TEXT,
    pdf_url TEXT,
    error_message TEXT,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_earchive_sale ON earchive_invoices (sale_id);
CREATE INDEX IF NOT EXISTS idx_earchive_no ON earchive_invoices (invoice_no);
CREATE INDEX IF NOT EXISTS idx_earchive_uuid ON earchive_invoices (invoice_uuid);
CREATE INDEX IF NOT EXISTS idx_earchive_status ON earchive_invoices (status);
)sql";

// The back office: catalog of simple products, warehouses and their stock,
// documents, current accounts, invoices, treasury, expenses and cheques,
// with the rows the rest of the program takes as defaults.
constexpr std::string_view kStep009 = R"sql(
CREATE TABLE IF NOT EXISTS units (
    id TEXT PRIMARY KEY NOT NULL,
    name TEXT NOT NULL,
    code TEXT NOT NULL UNIQUE
);
INSERT OR IGNORE INTO units (id, name, code) VALUES
    ('unit-adet', 'Adet', 'ADET'),
    ('unit-kg', 'Kilogram', 'KG'),
    ('unit-metre', 'Metre', 'METRE'),
    ('unit-litre', 'Litre', 'LITRE'),
    ('unit-koli', 'Koli', 'KOLI'),
    ('unit-paket', 'Paket', 'PAKET');

CREATE TABLE IF NOT EXISTS categories (
    id TEXT PRIMARY KEY NOT NULL,
    name TEXT NOT NULL,
    parent_id TEXT REFERENCES categories (id)
);
INSERT OR IGNORE INTO categories (id, name, parent_id) VALUES
    ('cat-tekstil', 'Giyim & Tekstil', NULL),
    ('cat-hirdavat', 'Hırdavat & Yapı', NULL),
    ('cat-gida', 'Gıda & İçecek', NULL),
    ('cat-elektronik', 'Elektronik & Aksesuar', NULL);

CREATE TABLE IF NOT EXISTS brands (
    id TEXT PRIMARY KEY NOT NULL,
    name TEXT NOT NULL UNIQUE
);
INSERT OR IGNORE INTO brands (id, name) VALUES
    ('brand-genel', 'Genel / Standart'),
    ('brand-pelvaro', 'Pelvaro Marka');

CREATE TABLE IF NOT EXISTS products (
    id TEXT PRIMARY KEY NOT NULL,
    product_type TEXT NOT NULL DEFAULT 'SIMPLE', -- SIMPLE, VARIANT
    code TEXT UNIQUE NOT NULL,
    name TEXT NOT NULL,
    category_id TEXT REFERENCES categories (id),
    brand_id TEXT REFERENCES brands (id),
    unit_id TEXT NOT NULL REFERENCES units (id),
    vat_rate INTEGER NOT NULL DEFAULT 1000,
    purchase_price INTEGER NOT NULL DEFAULT 0,
    sale_price INTEGER NOT NULL DEFAULT 0,
    min_stock_level REAL DEFAULT 0,
    image_path TEXT,
    has_variants INTEGER NOT NULL DEFAULT 0,
    is_active INTEGER NOT NULL DEFAULT 1,
    created_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_products_code ON products (code);
CREATE INDEX IF NOT EXISTS idx_products_category ON products (category_id);

CREATE TABLE IF NOT EXISTS branches (
    id TEXT PRIMARY KEY NOT NULL,
    code TEXT UNIQUE NOT NULL,
    name TEXT NOT NULL,
    is_active INTEGER NOT NULL DEFAULT 1,
    created_at INTEGER NOT NULL
);
INSERT OR IGNORE INTO branches (id, code, name, is_active, created_at) VALUES
    ('branch-01', 'MERKEZ', 'Merkez Şube (İstanbul)', 1, unixepoch());

CREATE TABLE IF NOT EXISTS warehouses (
    id TEXT PRIMARY KEY NOT NULL,
    branch_id TEXT NOT NULL REFERENCES branches (id),
    code TEXT NOT NULL,
    name TEXT NOT NULL,
    is_default INTEGER NOT NULL DEFAULT 0,
    is_active INTEGER NOT NULL DEFAULT 1,
    created_at INTEGER NOT NULL
);
INSERT OR IGNORE INTO warehouses (id, branch_id, code, name, is_default, is_active, created_at) VALUES
    ('wh-01', 'branch-01', 'D-01', 'Ana Depo (Merkez Depo)', 1, 1, unixepoch()),
    ('wh-02', 'branch-01', 'D-02', 'Hızlı Satış Rafı (Mağaza Önü)', 0, 1, unixepoch()),
    ('wh-03', 'branch-01', 'D-03', 'Lojistik Transfer Depo', 0, 1, unixepoch());

CREATE TABLE IF NOT EXISTS warehouse_stocks (
    id TEXT PRIMARY KEY NOT NULL,
    warehouse_id TEXT NOT NULL REFERENCES warehouses (id),
    product_id TEXT NOT NULL REFERENCES products (id) ON DELETE CASCADE,
    variant_id TEXT,
    quantity REAL NOT NULL DEFAULT 0,
    updated_at INTEGER NOT NULL,
    UNIQUE (warehouse_id, product_id, variant_id)
);
CREATE INDEX IF NOT EXISTS idx_wh_stocks ON warehouse_stocks (warehouse_id, product_id);

CREATE TABLE IF NOT EXISTS stock_transfers (
    id TEXT PRIMARY KEY NOT NULL,
    transfer_no TEXT UNIQUE NOT NULL,
    from_warehouse_id TEXT NOT NULL REFERENCES warehouses (id),
    to_warehouse_id TEXT NOT NULL REFERENCES warehouses (id),
    status TEXT NOT NULL DEFAULT 'COMPLETED', -- PENDING, COMPLETED, CANCELLED
    notes TEXT,
    created_at INTEGER NOT NULL
);

CREATE TABLE IF NOT EXISTS stock_transfer_lines (
    id TEXT PRIMARY KEY NOT NULL,
    transfer_id TEXT NOT NULL REFERENCES stock_transfers (id) ON DELETE CASCADE,
    product_id TEXT NOT NULL REFERENCES products (id),
    variant_id TEXT,
    quantity REAL NOT NULL
);

CREATE TABLE IF NOT EXISTS stock_counts (
    id TEXT PRIMARY KEY NOT NULL,
    count_no TEXT UNIQUE NOT NULL,
    warehouse_id TEXT NOT NULL REFERENCES warehouses (id),
    status TEXT NOT NULL DEFAULT 'COMPLETED', -- DRAFT, COMPLETED
    notes TEXT,
    created_at INTEGER NOT NULL,
    completed_at INTEGER
);

CREATE TABLE IF NOT EXISTS stock_count_lines (
    id TEXT PRIMARY KEY NOT NULL,
    count_id TEXT NOT NULL REFERENCES stock_counts (id) ON DELETE CASCADE,
    product_id TEXT NOT NULL REFERENCES products (id),
    variant_id TEXT,
    expected_qty REAL NOT NULL,
    counted_qty REAL NOT NULL,
    difference_qty REAL NOT NULL
);

CREATE TABLE IF NOT EXISTS accounts (
    id TEXT PRIMARY KEY NOT NULL,
    account_type TEXT NOT NULL,            -- CUSTOMER, SUPPLIER
    code TEXT UNIQUE NOT NULL,
    name TEXT NOT NULL,
    tax_office TEXT,
    tax_number TEXT,
    phone TEXT,
    email TEXT,
    address TEXT,
    credit_limit INTEGER NOT NULL DEFAULT 0,
    current_balance INTEGER NOT NULL DEFAULT 0,
    is_active INTEGER NOT NULL DEFAULT 1,
    created_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_accounts_code ON accounts (code);
CREATE INDEX IF NOT EXISTS idx_accounts_type ON accounts (account_type);

CREATE TABLE IF NOT EXISTS account_transactions (
    id TEXT PRIMARY KEY NOT NULL,
    account_id TEXT NOT NULL REFERENCES accounts (id) ON DELETE CASCADE,
    date INTEGER NOT NULL,
    doc_type TEXT NOT NULL,                -- FATURA, TAHSILAT, ODEME, DEKONT
    debit INTEGER NOT NULL DEFAULT 0,
    credit INTEGER NOT NULL DEFAULT 0,
    balance_after INTEGER NOT NULL,
    description TEXT,
    reference_id TEXT,
    created_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_acc_trans ON account_transactions (account_id, date);

CREATE TABLE IF NOT EXISTS invoices (
    id TEXT PRIMARY KEY NOT NULL,
    invoice_type TEXT NOT NULL,            -- PURCHASE, SALE
    invoice_no TEXT UNIQUE NOT NULL,
    account_id TEXT NOT NULL REFERENCES accounts (id),
    warehouse_id TEXT NOT NULL REFERENCES warehouses (id),
    issue_date INTEGER NOT NULL,
    due_date INTEGER,
    gross_total INTEGER NOT NULL,
    discount_total INTEGER NOT NULL DEFAULT 0,
    taxable_total INTEGER NOT NULL,
    tax_total INTEGER NOT NULL,
    net_total INTEGER NOT NULL,
    status TEXT NOT NULL DEFAULT 'APPROVED', -- DRAFT, APPROVED, CANCELLED
    gib_status TEXT DEFAULT 'NOT_SENT',    -- NOT_SENT, APPROVED, REJECTED
    gib_uuid TEXT,
    notes TEXT,
    created_at INTEGER NOT NULL
);

CREATE TABLE IF NOT EXISTS invoice_items (
    id TEXT PRIMARY KEY NOT NULL,
    invoice_id TEXT NOT NULL REFERENCES invoices (id) ON DELETE CASCADE,
    product_id TEXT NOT NULL REFERENCES products (id),
    variant_id TEXT,
    quantity REAL NOT NULL,
    unit_price INTEGER NOT NULL,
    discount_rate INTEGER DEFAULT 0,
    tax_rate INTEGER NOT NULL,
    taxable_amount INTEGER NOT NULL,
    tax_amount INTEGER NOT NULL,
    total_amount INTEGER NOT NULL
);

CREATE TABLE IF NOT EXISTS cash_bank_accounts (
    id TEXT PRIMARY KEY NOT NULL,
    account_type TEXT NOT NULL,            -- CASH, BANK, POS
    code TEXT UNIQUE NOT NULL,
    name TEXT NOT NULL,
    currency TEXT NOT NULL DEFAULT 'TRY',
    balance INTEGER NOT NULL DEFAULT 0,
    is_default INTEGER NOT NULL DEFAULT 0,
    created_at INTEGER NOT NULL
);
INSERT OR IGNORE INTO cash_bank_accounts (id, account_type, code, name, currency, balance, is_default, created_at) VALUES
    ('cb-01', 'CASH', 'KASA-01', 'Merkez Nakit Kasa', 'TRY', 0, 1, unixepoch()),
    ('cb-02', 'BANK', 'BNK-01', 'Garanti BBVA Ticari TL', 'TRY', 0, 0, unixepoch()),
    ('cb-03', 'POS', 'POS-01', 'Yazar Kasa POS Hesabı', 'TRY', 0, 0, unixepoch());

CREATE TABLE IF NOT EXISTS cash_bank_transactions (
    id TEXT PRIMARY KEY NOT NULL,
    account_id TEXT NOT NULL REFERENCES cash_bank_accounts (id),
    trans_type TEXT NOT NULL,              -- INCOME, EXPENSE, TRANSFER_IN, TRANSFER_OUT
    amount INTEGER NOT NULL,
    balance_after INTEGER NOT NULL,
    reference_id TEXT,
    description TEXT,
    created_at INTEGER NOT NULL
);

CREATE TABLE IF NOT EXISTS expense_categories (
    id TEXT PRIMARY KEY NOT NULL,
    name TEXT NOT NULL UNIQUE,
    code TEXT
);
INSERT OR IGNORE INTO expense_categories (id, name, code) VALUES
    ('exp-kira', 'Kira Giderleri', 'G-01'),
    ('exp-elektrik', 'Elektrik & Isınma', 'G-02'),
    ('exp-personel', 'Personel Maaş & Avans', 'G-03'),
    ('exp-kargo', 'Kargo & Lojistik', 'G-04'),
    ('exp-muhasebe', 'Mali Müşavir & Muhasebe', 'G-05'),
    ('exp-diger', 'Diğer Genel Masraflar', 'G-06');

CREATE TABLE IF NOT EXISTS expenses (
    id TEXT PRIMARY KEY NOT NULL,
    category_id TEXT NOT NULL REFERENCES expense_categories (id),
    cash_bank_account_id TEXT NOT NULL REFERENCES cash_bank_accounts (id),
    amount INTEGER NOT NULL,
    expense_date INTEGER NOT NULL,
    receipt_no TEXT,
    description TEXT,
    created_at INTEGER NOT NULL
);

CREATE TABLE IF NOT EXISTS cheques_promissory (
    id TEXT PRIMARY KEY NOT NULL,
    doc_direction TEXT NOT NULL,           -- INCOMING, OUTGOING
    doc_type TEXT NOT NULL,                -- CHEQUE, PROMISSORY
    portfolio_no TEXT UNIQUE NOT NULL,
    due_date INTEGER NOT NULL,
    amount INTEGER NOT NULL,
    bank_name TEXT NOT NULL,
    branch_name TEXT,
    account_number TEXT,
    drawer TEXT,
    account_id TEXT REFERENCES accounts (id),
    status TEXT NOT NULL DEFAULT 'PORTFOLIO', -- PORTFOLIO, COLLECTED, ENDORSED, BOUNCED
    created_at INTEGER NOT NULL
);
)sql";

// Kept in the list so that every later step keeps its version. It deletes
// nothing: on a file this program creates there is nothing to clear here, and
// on an older file the rows are business data.
constexpr std::string_view kStep010 = R"sql(
-- Intentionally empty: existing rows are kept.
)sql";

// A barcode may lead to a variant or to a simple product, so the table loses
// its foreign key. Nothing references barcodes, so dropping the old table
// under enforced foreign keys touches no other row.
constexpr std::string_view kStep011 = R"sql(
CREATE TABLE IF NOT EXISTS barcodes_universal (
    barcode TEXT PRIMARY KEY NOT NULL,
    variant_id TEXT NOT NULL,              -- product_variants.id or products.id
    created_at INTEGER NOT NULL
);
INSERT OR IGNORE INTO barcodes_universal (barcode, variant_id, created_at)
    SELECT barcode, variant_id, created_at FROM barcodes;
DROP TABLE IF EXISTS barcodes;
ALTER TABLE barcodes_universal RENAME TO barcodes;
CREATE INDEX IF NOT EXISTS idx_barcodes_variant_id ON barcodes (variant_id);
)sql";

// The general journal on the uniform chart of accounts.
constexpr std::string_view kStep012 = R"sql(
CREATE TABLE IF NOT EXISTS journal_entries (
    id TEXT PRIMARY KEY NOT NULL,
    entry_no TEXT UNIQUE NOT NULL,
    date INTEGER NOT NULL,
    doc_type TEXT NOT NULL,                -- FATURA, SATIS, TAHSILAT, TEDIYE, MAHSUP
    reference_id TEXT,
    description TEXT NOT NULL,
    total_debit INTEGER NOT NULL,
    total_credit INTEGER NOT NULL,
    is_balanced INTEGER NOT NULL DEFAULT 1,
    created_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_journal_date ON journal_entries (date);
CREATE INDEX IF NOT EXISTS idx_journal_ref ON journal_entries (reference_id);

CREATE TABLE IF NOT EXISTS journal_entry_lines (
    id TEXT PRIMARY KEY NOT NULL,
    entry_id TEXT NOT NULL REFERENCES journal_entries (id) ON DELETE CASCADE,
    account_code TEXT NOT NULL,
    account_name TEXT NOT NULL,
    debit INTEGER NOT NULL DEFAULT 0,
    credit INTEGER NOT NULL DEFAULT 0,
    description TEXT
);
CREATE INDEX IF NOT EXISTS idx_journal_lines_entry ON journal_entry_lines (entry_id);
CREATE INDEX IF NOT EXISTS idx_journal_lines_acc ON journal_entry_lines (account_code);
)sql";

// Invoice lines keep the product's name, code and barcode as they were.
constexpr std::string_view kStep013 = R"sql(
ALTER TABLE invoice_items ADD COLUMN name_snapshot TEXT;
ALTER TABLE invoice_items ADD COLUMN code_snapshot TEXT;
ALTER TABLE invoice_items ADD COLUMN barcode_snapshot TEXT;
UPDATE invoice_items SET
    name_snapshot = COALESCE((SELECT p.name FROM products p WHERE p.id = invoice_items.product_id), 'Muhtelif Ürün'),
    code_snapshot = COALESCE((SELECT p.code FROM products p WHERE p.id = invoice_items.product_id), 'URN-GEN'),
    barcode_snapshot = (SELECT b.barcode FROM barcodes b WHERE b.variant_id = invoice_items.product_id LIMIT 1);
)sql";

// One stock row per warehouse and product (and variant): the last written row
// of each group stays, a NULL variant counting as the empty text.
constexpr std::string_view kStep014 = R"sql(
DELETE FROM warehouse_stocks
WHERE rowid NOT IN (
    SELECT MAX(rowid) FROM warehouse_stocks
    GROUP BY warehouse_id, product_id, COALESCE(variant_id, '')
);
CREATE UNIQUE INDEX IF NOT EXISTS uidx_wh_stocks_null_var
    ON warehouse_stocks (warehouse_id, product_id) WHERE variant_id IS NULL;
CREATE UNIQUE INDEX IF NOT EXISTS uidx_wh_stocks_with_var
    ON warehouse_stocks (warehouse_id, product_id, variant_id) WHERE variant_id IS NOT NULL;
)sql";

// The current account of a credit sale made at the till (no foreign key).
constexpr std::string_view kStep015 = R"sql(
ALTER TABLE sales ADD COLUMN account_id TEXT;
CREATE INDEX IF NOT EXISTS idx_sales_account_id ON sales (account_id);
)sql";

// Change times for last-write-wins synchronisation; existing rows start at
// their creation time, later inserts that leave the column out keep NULL.
constexpr std::string_view kStep016 = R"sql(
ALTER TABLE products ADD COLUMN updated_at INTEGER;
UPDATE products SET updated_at = created_at WHERE updated_at IS NULL;
ALTER TABLE accounts ADD COLUMN updated_at INTEGER;
UPDATE accounts SET updated_at = created_at WHERE updated_at IS NULL;
)sql";

// Local chat sessions and messages of the Velu assistant.
constexpr std::string_view kStep017 = R"sql(
CREATE TABLE IF NOT EXISTS velu_sessions (
    id TEXT PRIMARY KEY,
    title TEXT NOT NULL,
    model TEXT NOT NULL,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL
);

CREATE TABLE IF NOT EXISTS velu_messages (
    id TEXT PRIMARY KEY,
    session_id TEXT NOT NULL,
    role TEXT NOT NULL,                    -- user, assistant, tool
    content TEXT NOT NULL,
    model TEXT,
    tokens INTEGER,
    deducted_credits REAL,
    created_at INTEGER NOT NULL,
    FOREIGN KEY (session_id) REFERENCES velu_sessions (id) ON DELETE CASCADE
);
CREATE INDEX IF NOT EXISTS idx_velu_messages_session ON velu_messages (session_id, created_at ASC);
CREATE INDEX IF NOT EXISTS idx_velu_sessions_updated ON velu_sessions (updated_at DESC);
)sql";

// Actions the assistant applied.
constexpr std::string_view kStep018 = R"sql(
CREATE TABLE IF NOT EXISTS velu_audit_logs (
    id TEXT PRIMARY KEY,
    action_id TEXT NOT NULL,
    session_id TEXT NOT NULL,              -- no foreign key
    action_type TEXT NOT NULL,
    summary TEXT NOT NULL,
    payload_json TEXT NOT NULL,
    applied_at INTEGER NOT NULL,
    status TEXT NOT NULL                   -- APPLIED, REJECTED, ROLLED_BACK
);
CREATE INDEX IF NOT EXISTS idx_velu_audit_action ON velu_audit_logs (action_id);
CREATE INDEX IF NOT EXISTS idx_velu_audit_session ON velu_audit_logs (session_id, applied_at DESC);
)sql";

// The column is nullable and has no default, so messages stored before this step read NULL and
// readers must accept that. SQLite adds it after the existing columns: created_at is at index 7
// counted from 0, so proposal_json is at index 8. ADD COLUMN has no IF NOT EXISTS form in SQLite
// and fails on a column that is already there, so this step relies on the file's version to run
// just once.
constexpr std::string_view kStep019 = R"sql(
ALTER TABLE velu_messages ADD COLUMN proposal_json TEXT;
)sql";

// Follows the same rules as the step before: NULL for older messages, and a single run guarded by
// the version. The order of the two steps fixes the column order, with attachments_json at index 9
// behind proposal_json at 8, so swapping them would change what a reader by position gets on new
// files.
constexpr std::string_view kStep020 = R"sql(
ALTER TABLE velu_messages ADD COLUMN attachments_json TEXT;
)sql";

// Account lookups by tax (VKN) or identity (TCKN) number.
constexpr std::string_view kStep021 = R"sql(
CREATE INDEX IF NOT EXISTS idx_accounts_tax_number ON accounts (tax_number);
)sql";

// Catalog search by name.
constexpr std::string_view kStep022 = R"sql(
CREATE INDEX IF NOT EXISTS idx_products_name ON products (name);
)sql";

// Invoice numbers are unique per issuer: a supplier's purchase invoice among
// that supplier's, the shop's own invoices among themselves. A sale line and
// a stock movement name a variant or a simple product, so their variant
// column refers to no table. The constraints sit in the tables' definitions,
// so the three tables are rebuilt with every row, rowid and id kept (foreign keys are off for
// the run, and checked before it commits).
constexpr std::string_view kStep023 = R"sql(
CREATE TABLE invoices_rebuilt (
    id TEXT PRIMARY KEY NOT NULL,
    invoice_type TEXT NOT NULL,            -- PURCHASE, SALE
    invoice_no TEXT NOT NULL,
    account_id TEXT NOT NULL REFERENCES accounts (id),
    warehouse_id TEXT NOT NULL REFERENCES warehouses (id),
    issue_date INTEGER NOT NULL,
    due_date INTEGER,
    gross_total INTEGER NOT NULL,
    discount_total INTEGER NOT NULL DEFAULT 0,
    taxable_total INTEGER NOT NULL,
    tax_total INTEGER NOT NULL,
    net_total INTEGER NOT NULL,
    status TEXT NOT NULL DEFAULT 'APPROVED', -- DRAFT, APPROVED, CANCELLED
    gib_status TEXT DEFAULT 'NOT_SENT',    -- NOT_SENT, APPROVED, REJECTED
    gib_uuid TEXT,
    notes TEXT,
    created_at INTEGER NOT NULL
);
INSERT INTO invoices_rebuilt (rowid, id, invoice_type, invoice_no, account_id, warehouse_id, issue_date, due_date,
    gross_total, discount_total, taxable_total, tax_total, net_total, status, gib_status, gib_uuid, notes, created_at)
SELECT rowid, id, invoice_type, invoice_no, account_id, warehouse_id, issue_date, due_date,
    gross_total, discount_total, taxable_total, tax_total, net_total, status, gib_status, gib_uuid, notes, created_at
FROM invoices ORDER BY rowid;
DROP TABLE invoices;
ALTER TABLE invoices_rebuilt RENAME TO invoices;
CREATE UNIQUE INDEX uidx_invoices_supplier_no ON invoices (account_id, invoice_no) WHERE invoice_type = 'PURCHASE';
CREATE UNIQUE INDEX uidx_invoices_own_no ON invoices (invoice_no) WHERE invoice_type <> 'PURCHASE';
CREATE INDEX idx_invoices_no ON invoices (invoice_no);

CREATE TABLE sale_items_rebuilt (
    id TEXT PRIMARY KEY,
    sale_id TEXT NOT NULL REFERENCES sales (id) ON DELETE CASCADE,
    variant_id TEXT NOT NULL,              -- a variant, or a simple product
    barcode TEXT NOT NULL,
    item_name TEXT NOT NULL,
    quantity INTEGER NOT NULL,
    unit_price INTEGER NOT NULL,
    vat_rate INTEGER NOT NULL,
    vat_amount INTEGER NOT NULL,
    line_total INTEGER NOT NULL
);
INSERT INTO sale_items_rebuilt (rowid, id, sale_id, variant_id, barcode, item_name, quantity, unit_price, vat_rate,
    vat_amount, line_total)
SELECT rowid, id, sale_id, variant_id, barcode, item_name, quantity, unit_price, vat_rate, vat_amount, line_total
FROM sale_items ORDER BY rowid;
DROP TABLE sale_items;
ALTER TABLE sale_items_rebuilt RENAME TO sale_items;
CREATE INDEX idx_sale_items_sale ON sale_items (sale_id);
CREATE INDEX idx_sale_items_variant ON sale_items (variant_id);

CREATE TABLE stock_movements_rebuilt (
    id TEXT PRIMARY KEY,
    variant_id TEXT NOT NULL,              -- a variant, or a simple product
    delta INTEGER NOT NULL,
    reason TEXT NOT NULL,                  -- SALE, RETURN, ADJUSTMENT, INBOUND, TRANSFER, COUNT_DIFF
    reference_id TEXT,
    created_at INTEGER NOT NULL
);
INSERT INTO stock_movements_rebuilt (rowid, id, variant_id, delta, reason, reference_id, created_at)
SELECT rowid, id, variant_id, delta, reason, reference_id, created_at FROM stock_movements ORDER BY rowid;
DROP TABLE stock_movements;
ALTER TABLE stock_movements_rebuilt RENAME TO stock_movements;
CREATE INDEX idx_movements_variant ON stock_movements (variant_id, created_at);
CREATE INDEX idx_movements_ref ON stock_movements (reference_id);
CREATE INDEX idx_movements_reason ON stock_movements (reason);
)sql";

constexpr MigrationStep kSteps[] = {
    {"000_system_meta", kStep000},
    {"001_initial_schema", kStep001},
    {"002_outbox_schema", kStep002},
    {"003_stock_movements", kStep003},
    {"004_customer_ledger", kStep004},
    {"005_fiscal_counters", kStep005},
    {"006_seed_catalog", kStep006},
    {"007_draft_cart", kStep007},
    {"008_earchive_invoices", kStep008},
    {"009_universal_erp_schema", kStep009},
    {"010_purge_test_data", kStep010},
    {"011_universal_barcodes", kStep011},
    {"012_accounting_journals", kStep012},
    {"013_invoice_item_snapshots", kStep013},
    {"014_fix_warehouse_stocks_uniqueness", kStep014},
    {"015_pos_veresiye_and_customer_sales", kStep015},
    {"016_product_updated_at", kStep016},
    {"017_velu_chat_history", kStep017},
    {"018_velu_audit_logs", kStep018},
    {"019_velu_message_proposals", kStep019},
    {"020_velu_message_attachments", kStep020},
    {"021_accounts_tax_number_index", kStep021},
    {"022_products_name_index", kStep022},
    {"023_invoice_numbers_per_issuer_and_product_sale_lines", kStep023, true},
};
// Ties the declared version to the list: the 24 entries, 000 to 023, end at version 24. Adding
// step 024 makes 25 entries and stops the build until kSchemaVersion is 25 as well. Only the count
// is checked; two swapped entries or a name paired with the wrong batch would still compile.
static_assert(std::size(kSteps) == kSchemaVersion);

}  // namespace

// Returns a view of the static array without copying; the array and the SQL text live as long as
// the program, so the span may be kept. The steps a file still needs are those from its version
// onward: at version 21 these are indexes 21, 22 and 23, which bring it to 24. Such a run includes
// step 023, and since pending steps share one transaction, its foreign key setting has to cover
// the two index steps before it as well.
std::span<const MigrationStep> migration_steps() { return kSteps; }

}  // namespace pelvaro::db
