PRAGMA foreign_keys=OFF;
BEGIN TRANSACTION;
CREATE TABLE _system_meta (
    key TEXT PRIMARY KEY,
    value TEXT NOT NULL,
    updated_at INTEGER NOT NULL
);
INSERT INTO _system_meta VALUES('initial_setup','ready',1797460431);
CREATE TABLE product_templates (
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
INSERT INTO product_templates VALUES('tmpl-generic','MDL-GENERIC','Muhtelif / Tanımsız Ürün','Pelvaro','Genel',24000,2000,'[]',1797460445);
CREATE TABLE product_variants (
    id TEXT PRIMARY KEY,
    template_id TEXT NOT NULL REFERENCES product_templates (id) ON DELETE CASCADE,
    sku TEXT NOT NULL UNIQUE,
    attribute_values TEXT NOT NULL,
    cost_price INTEGER NOT NULL DEFAULT 0,
    price_override INTEGER,
    stock_quantity INTEGER NOT NULL DEFAULT 0,
    created_at INTEGER NOT NULL
);
INSERT INTO product_variants VALUES('prod-8301933c-59c8-4fb3-96f7-9abb2611f881','tmpl-generic','8690000000101','{}',0,24000,-3,1797460445);
CREATE TABLE sales (
    id TEXT PRIMARY KEY,
    receipt_no TEXT NOT NULL UNIQUE,
    total_gross INTEGER NOT NULL,
    total_vat INTEGER NOT NULL,
    total_discount INTEGER NOT NULL DEFAULT 0,
    payment_method TEXT NOT NULL,          -- CASH, CARD, MIXED, ...
    status TEXT NOT NULL DEFAULT 'COMPLETED', -- COMPLETED, CANCELLED, REFUNDED
    created_at INTEGER NOT NULL
, register_code TEXT DEFAULT 'K01', z_report_id TEXT, account_id TEXT);
INSERT INTO sales VALUES('S-1','R-S-1',24000,4000,0,'CASH','COMPLETED',1797460445,'K01',NULL,NULL);
INSERT INTO sales VALUES('S-2','R-S-2',24000,4000,0,'CARD','COMPLETED',1797460445,'K01',NULL,NULL);
INSERT INTO sales VALUES('S-3','R-S-3',24000,4000,0,'VERESIYE','COMPLETED',1797460445,'K01',NULL,'acc-1797460432-9525fa45');
CREATE TABLE sale_items (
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
INSERT INTO sale_items VALUES('S-1-1','S-1','prod-8301933c-59c8-4fb3-96f7-9abb2611f881','8690000000101','Gömlek',1,24000,2000,4000,24000);
INSERT INTO sale_items VALUES('S-2-1','S-2','prod-8301933c-59c8-4fb3-96f7-9abb2611f881','8690000000101','Gömlek',1,24000,2000,4000,24000);
INSERT INTO sale_items VALUES('S-3-1','S-3','prod-8301933c-59c8-4fb3-96f7-9abb2611f881','8690000000101','Gömlek',1,24000,2000,4000,24000);
CREATE TABLE outbox_events (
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
INSERT INTO outbox_events VALUES('evt_d7ae91c3-1241-4957-924c-3d3d82f68442','SALE:R-S-1','SALE','S-1','{"id":"S-1","receipt_no":"R-S-1","total_gross":24000,"total_vat":4000,"total_discount":0,"payment_method":"CASH","account_id":null,"items":[{"id":"S-1-1","variant_id":"prod-8301933c-59c8-4fb3-96f7-9abb2611f881","barcode":"8690000000101","item_name":"Gömlek","quantity":1,"unit_price":24000,"vat_rate":2000,"vat_amount":4000,"line_total":24000}],"created_at":1797460445}','PENDING',0,NULL,1797460445,NULL);
INSERT INTO outbox_events VALUES('evt_01a0d9a2-d3a8-4a8a-b2a1-af4bce8ed1c4','SALE:R-S-2','SALE','S-2','{"id":"S-2","receipt_no":"R-S-2","total_gross":24000,"total_vat":4000,"total_discount":0,"payment_method":"CARD","account_id":null,"items":[{"id":"S-2-1","variant_id":"prod-8301933c-59c8-4fb3-96f7-9abb2611f881","barcode":"8690000000101","item_name":"Gömlek","quantity":1,"unit_price":24000,"vat_rate":2000,"vat_amount":4000,"line_total":24000}],"created_at":1797460445}','PENDING',0,NULL,1797460445,NULL);
INSERT INTO outbox_events VALUES('evt_42d40ab3-cf24-42a1-812b-4c455c671b5e','SALE:R-S-3','SALE','S-3','{"id":"S-3","receipt_no":"R-S-3","total_gross":24000,"total_vat":4000,"total_discount":0,"payment_method":"VERESIYE","account_id":"acc-1797460432-9525fa45","items":[{"id":"S-3-1","variant_id":"prod-8301933c-59c8-4fb3-96f7-9abb2611f881","barcode":"8690000000101","item_name":"Gömlek","quantity":1,"unit_price":24000,"vat_rate":2000,"vat_amount":4000,"line_total":24000}],"created_at":1797460445}','PENDING',0,NULL,1797460445,NULL);
CREATE TABLE inbox_events (
    event_id TEXT PRIMARY KEY,
    source_origin TEXT NOT NULL,
    idempotency_key TEXT NOT NULL UNIQUE,
    payload TEXT NOT NULL,
    processed_at INTEGER NOT NULL
);
CREATE TABLE stock_movements (
    id TEXT PRIMARY KEY,
    variant_id TEXT NOT NULL REFERENCES product_variants (id) ON DELETE CASCADE,
    delta INTEGER NOT NULL,
    reason TEXT NOT NULL,                  -- SALE, RETURN, ADJUSTMENT, INBOUND, TRANSFER, COUNT_DIFF
    reference_id TEXT,
    created_at INTEGER NOT NULL
);
INSERT INTO stock_movements VALUES('mov_d675034c-fd9e-4d86-a9c0-b20ec6b61238','prod-8301933c-59c8-4fb3-96f7-9abb2611f881',-1,'SALE','R-S-1',1797460445);
INSERT INTO stock_movements VALUES('mov_fa6327d8-5081-4423-a98a-828364eb493d','prod-8301933c-59c8-4fb3-96f7-9abb2611f881',-1,'SALE','R-S-2',1797460445);
INSERT INTO stock_movements VALUES('mov_7a823dfb-a534-4f23-b9a2-8e5c2a67ee80','prod-8301933c-59c8-4fb3-96f7-9abb2611f881',-1,'SALE','R-S-3',1797460445);
CREATE TABLE customers (
    id TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    phone TEXT,
    tax_number TEXT,
    credit_limit INTEGER NOT NULL DEFAULT 0,
    is_active INTEGER NOT NULL DEFAULT 1,
    created_at INTEGER NOT NULL
);
INSERT INTO customers VALUES('cust-001','Meryem Solak (Cari Müşteri)','05321234567','1234567890',100000,1,1797460431);
INSERT INTO customers VALUES('cust-002','Zadever Ezizo Ltd. Şti.','02125550101','9876543210',500000,1,1797460431);
INSERT INTO customers VALUES('cust-003','Kerem Aydın (Sıfır Limit)','05559876543',NULL,0,1,1797460431);
CREATE TABLE customer_ledger_entries (
    id TEXT PRIMARY KEY,
    customer_id TEXT NOT NULL REFERENCES customers (id) ON DELETE CASCADE,
    entry_type TEXT NOT NULL CHECK (entry_type IN ('DEBIT', 'CREDIT')),
    amount INTEGER NOT NULL,
    reference_id TEXT,
    description TEXT NOT NULL,
    created_at INTEGER NOT NULL
);
CREATE TABLE fiscal_counters (
    counter_key TEXT PRIMARY KEY,
    register_code TEXT NOT NULL,
    fiscal_year INTEGER NOT NULL,
    last_sequence INTEGER NOT NULL DEFAULT 0,
    updated_at INTEGER NOT NULL
);
CREATE TABLE z_reports (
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
CREATE TABLE draft_cart_items (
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
CREATE TABLE draft_cart_meta (
    key TEXT PRIMARY KEY,
    value TEXT NOT NULL,
    updated_at INTEGER NOT NULL
);
CREATE TABLE earchive_invoices (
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
INSERT INTO earchive_invoices VALUES('einv-f6738581-16a7-4597-8b3f-f8b87d48c8cd','S-1','f6738581-16a7-4597-8b3f-f8b87d48c8cd','R-S-1','Nihai Tüketici','11111111111',24000,4000,'APPROVED','<!-- UBL-TR 1.2 e-Arşiv Belgesi: R-S-1 -->',NULL,'https://earsivportal.efatura.gov.tr/fatura-dogrulama?vkn=&no=R-S-1&ettn=f6738581-16a7-4597-8b3f-f8b87d48c8cd',NULL,NULL,1797460445,1797460445);
INSERT INTO earchive_invoices VALUES('einv-1643216d-06f0-49c6-b07f-2399fdd772cc','S-2','1643216d-06f0-49c6-b07f-2399fdd772cc','R-S-2','Nihai Tüketici','11111111111',24000,4000,'APPROVED','<!-- UBL-TR 1.2 e-Arşiv Belgesi: R-S-2 -->',NULL,'https://earsivportal.efatura.gov.tr/fatura-dogrulama?vkn=&no=R-S-2&ettn=1643216d-06f0-49c6-b07f-2399fdd772cc',NULL,NULL,1797460445,1797460445);
INSERT INTO earchive_invoices VALUES('einv-995aafdd-497b-4628-9cb1-c2cc5e543965','S-3','995aafdd-497b-4628-9cb1-c2cc5e543965','R-S-3','Nihai Tüketici','11111111111',24000,4000,'APPROVED','<!-- UBL-TR 1.2 e-Arşiv Belgesi: R-S-3 -->',NULL,'https://earsivportal.efatura.gov.tr/fatura-dogrulama?vkn=&no=R-S-3&ettn=995aafdd-497b-4628-9cb1-c2cc5e543965',NULL,NULL,1797460445,1797460445);
CREATE TABLE units (
    id TEXT PRIMARY KEY NOT NULL,
    name TEXT NOT NULL,
    code TEXT NOT NULL UNIQUE
);
INSERT INTO units VALUES('unit-adet','Adet','ADET');
INSERT INTO units VALUES('unit-kg','Kilogram','KG');
INSERT INTO units VALUES('unit-metre','Metre','METRE');
INSERT INTO units VALUES('unit-litre','Litre','LITRE');
INSERT INTO units VALUES('unit-koli','Koli','KOLI');
INSERT INTO units VALUES('unit-paket','Paket','PAKET');
CREATE TABLE categories (
    id TEXT PRIMARY KEY NOT NULL,
    name TEXT NOT NULL,
    parent_id TEXT REFERENCES categories (id)
);
INSERT INTO categories VALUES('cat-tekstil','Giyim & Tekstil',NULL);
INSERT INTO categories VALUES('cat-hirdavat','Hırdavat & Yapı',NULL);
INSERT INTO categories VALUES('cat-gida','Gıda & İçecek',NULL);
INSERT INTO categories VALUES('cat-elektronik','Elektronik & Aksesuar',NULL);
CREATE TABLE brands (
    id TEXT PRIMARY KEY NOT NULL,
    name TEXT NOT NULL UNIQUE
);
INSERT INTO brands VALUES('brand-genel','Genel / Standart');
INSERT INTO brands VALUES('brand-pelvaro','Pelvaro Marka');
CREATE TABLE products (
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
, updated_at INTEGER);
INSERT INTO products VALUES('prod-8301933c-59c8-4fb3-96f7-9abb2611f881','SIMPLE','GM-1','Gömlek',NULL,NULL,'unit-adet',2000,10000,24000,0.0,NULL,0,1,1797460432,1797460432);
CREATE TABLE branches (
    id TEXT PRIMARY KEY NOT NULL,
    code TEXT UNIQUE NOT NULL,
    name TEXT NOT NULL,
    is_active INTEGER NOT NULL DEFAULT 1,
    created_at INTEGER NOT NULL
);
INSERT INTO branches VALUES('branch-01','MERKEZ','Merkez Şube (İstanbul)',1,1797460431);
CREATE TABLE warehouses (
    id TEXT PRIMARY KEY NOT NULL,
    branch_id TEXT NOT NULL REFERENCES branches (id),
    code TEXT NOT NULL,
    name TEXT NOT NULL,
    is_default INTEGER NOT NULL DEFAULT 0,
    is_active INTEGER NOT NULL DEFAULT 1,
    created_at INTEGER NOT NULL
);
INSERT INTO warehouses VALUES('wh-01','branch-01','D-01','Ana Depo (Merkez Depo)',1,1,1797460431);
INSERT INTO warehouses VALUES('wh-02','branch-01','D-02','Hızlı Satış Rafı (Mağaza Önü)',0,1,1797460431);
INSERT INTO warehouses VALUES('wh-03','branch-01','D-03','Lojistik Transfer Depo',0,1,1797460431);
CREATE TABLE warehouse_stocks (
    id TEXT PRIMARY KEY NOT NULL,
    warehouse_id TEXT NOT NULL REFERENCES warehouses (id),
    product_id TEXT NOT NULL REFERENCES products (id) ON DELETE CASCADE,
    variant_id TEXT,
    quantity REAL NOT NULL DEFAULT 0,
    updated_at INTEGER NOT NULL,
    UNIQUE (warehouse_id, product_id, variant_id)
);
INSERT INTO warehouse_stocks VALUES('ws-d0329d88-bf50-41d6-a6ac-9a1287ec4d78','wh-01','prod-8301933c-59c8-4fb3-96f7-9abb2611f881',NULL,10.0,1797460445);
CREATE TABLE stock_transfers (
    id TEXT PRIMARY KEY NOT NULL,
    transfer_no TEXT UNIQUE NOT NULL,
    from_warehouse_id TEXT NOT NULL REFERENCES warehouses (id),
    to_warehouse_id TEXT NOT NULL REFERENCES warehouses (id),
    status TEXT NOT NULL DEFAULT 'COMPLETED', -- PENDING, COMPLETED, CANCELLED
    notes TEXT,
    created_at INTEGER NOT NULL
);
CREATE TABLE stock_transfer_lines (
    id TEXT PRIMARY KEY NOT NULL,
    transfer_id TEXT NOT NULL REFERENCES stock_transfers (id) ON DELETE CASCADE,
    product_id TEXT NOT NULL REFERENCES products (id),
    variant_id TEXT,
    quantity REAL NOT NULL
);
CREATE TABLE stock_counts (
    id TEXT PRIMARY KEY NOT NULL,
    count_no TEXT UNIQUE NOT NULL,
    warehouse_id TEXT NOT NULL REFERENCES warehouses (id),
    status TEXT NOT NULL DEFAULT 'COMPLETED', -- DRAFT, COMPLETED
    notes TEXT,
    created_at INTEGER NOT NULL,
    completed_at INTEGER
);
CREATE TABLE stock_count_lines (
    id TEXT PRIMARY KEY NOT NULL,
    count_id TEXT NOT NULL REFERENCES stock_counts (id) ON DELETE CASCADE,
    product_id TEXT NOT NULL REFERENCES products (id),
    variant_id TEXT,
    expected_qty REAL NOT NULL,
    counted_qty REAL NOT NULL,
    difference_qty REAL NOT NULL
);
CREATE TABLE accounts (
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
, updated_at INTEGER);
INSERT INTO accounts VALUES('acc-1797460431-44805dda','SUPPLIER','T-1','Çınar Tekstil',NULL,NULL,NULL,NULL,NULL,0,-120000,1,1797460431,1797460445);
INSERT INTO accounts VALUES('acc-1797460431-ff8b9ead','SUPPLIER','T-2','Ege Örme',NULL,NULL,NULL,NULL,NULL,0,-60000,1,1797460431,1797460445);
INSERT INTO accounts VALUES('acc-1797460432-9525fa45','CUSTOMER','M-1','Ayşe Yılmaz',NULL,NULL,NULL,NULL,NULL,100000,38000,1,1797460432,1797460445);
INSERT INTO accounts VALUES('acc-retail-generic','CUSTOMER','CAR-PERAKENDE','Perakende Müşteri (Nihai Tüketici)','Bireysel V.D.','11111111111',NULL,NULL,NULL,0,0,1,1797460445,NULL);
CREATE TABLE account_transactions (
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
INSERT INTO account_transactions VALUES('trans-1797460445-b28fbc92','acc-1797460431-44805dda',1797460445,'FATURA',0,120000,-120000,'A-1 No''lu Alış Faturası','INV-1797460445-2f9dd4ad',1797460445);
INSERT INTO account_transactions VALUES('trans-1797460445-f1c1ce28','acc-1797460431-ff8b9ead',1797460445,'FATURA',0,60000,-60000,'A-2 No''lu Alış Faturası','INV-1797460445-af196357',1797460445);
INSERT INTO account_transactions VALUES('trans-1797460445-1f553093','acc-1797460432-9525fa45',1797460445,'FATURA',24000,0,24000,'S-0001 No''lu Satış Faturası','INV-1797460445-4426430c',1797460445);
INSERT INTO account_transactions VALUES('trans-pos-71cb5658-a6b0-4e9c-a149-737a26c24c31','acc-1797460432-9525fa45',1797460445,'VERESIYE',24000,0,48000,'Hızlı Satış Fişi - R-S-3 (Veresiye)','R-S-3',1797460445);
INSERT INTO account_transactions VALUES('act-1797460445-23976550','acc-1797460432-9525fa45',1797460445,'TAHSİLAT',0,10000,38000,NULL,'act-1797460445-23976550',1797460445);
CREATE TABLE invoices (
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
INSERT INTO invoices VALUES('INV-1797460445-2f9dd4ad','PURCHASE','A-1','acc-1797460431-44805dda','wh-01',1797460445,NULL,120000,0,100000,20000,120000,'APPROVED','NOT_SENT',NULL,NULL,1797460445);
INSERT INTO invoices VALUES('INV-1797460445-af196357','PURCHASE','A-2','acc-1797460431-ff8b9ead','wh-01',1797460445,NULL,60000,0,50000,10000,60000,'APPROVED','NOT_SENT',NULL,NULL,1797460445);
INSERT INTO invoices VALUES('INV-1797460445-4426430c','SALE','S-0001','acc-1797460432-9525fa45','wh-01',1797460445,NULL,24000,0,20000,4000,24000,'APPROVED','NOT_SENT',NULL,NULL,1797460445);
INSERT INTO invoices VALUES('INV-S-1','SALE','R-S-1','acc-retail-generic','wh-01',1797460445,1797460445,24000,0,20000,4000,24000,'APPROVED','APPROVED','f6738581-16a7-4597-8b3f-f8b87d48c8cd','POS Kasa Satışı - Ödeme: CASH',1797460445);
INSERT INTO invoices VALUES('INV-S-2','SALE','R-S-2','acc-retail-generic','wh-01',1797460445,1797460445,24000,0,20000,4000,24000,'APPROVED','APPROVED','1643216d-06f0-49c6-b07f-2399fdd772cc','POS Kasa Satışı - Ödeme: CARD',1797460445);
INSERT INTO invoices VALUES('INV-S-3','SALE','R-S-3','acc-1797460432-9525fa45','wh-01',1797460445,1797460445,24000,0,20000,4000,24000,'APPROVED','APPROVED','995aafdd-497b-4628-9cb1-c2cc5e543965','POS Kasa Satışı - Ödeme: VERESIYE',1797460445);
CREATE TABLE invoice_items (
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
, name_snapshot TEXT, code_snapshot TEXT, barcode_snapshot TEXT);
INSERT INTO invoice_items VALUES('INVL-1797460445-0-f71a7f','INV-1797460445-2f9dd4ad','prod-8301933c-59c8-4fb3-96f7-9abb2611f881',NULL,10.0,12000,0,2000,100000,20000,120000,'Gömlek','GM-1','8690000000101');
INSERT INTO invoice_items VALUES('INVL-1797460445-0-244f81','INV-1797460445-af196357','prod-8301933c-59c8-4fb3-96f7-9abb2611f881',NULL,5.0,12000,0,2000,50000,10000,60000,'Gömlek','GM-1','8690000000101');
INSERT INTO invoice_items VALUES('INVL-1797460445-0-6ac39e','INV-1797460445-4426430c','prod-8301933c-59c8-4fb3-96f7-9abb2611f881',NULL,2.0,12000,0,2000,20000,4000,24000,'Gömlek','GM-1','8690000000101');
INSERT INTO invoice_items VALUES('INVL-S-1-0','INV-S-1','prod-8301933c-59c8-4fb3-96f7-9abb2611f881','prod-8301933c-59c8-4fb3-96f7-9abb2611f881',1.0,24000,0,2000,20000,4000,24000,'Gömlek','prod-8301933c-59c8-4fb3-96f7-9abb2611f881','8690000000101');
INSERT INTO invoice_items VALUES('INVL-S-2-0','INV-S-2','prod-8301933c-59c8-4fb3-96f7-9abb2611f881','prod-8301933c-59c8-4fb3-96f7-9abb2611f881',1.0,24000,0,2000,20000,4000,24000,'Gömlek','prod-8301933c-59c8-4fb3-96f7-9abb2611f881','8690000000101');
INSERT INTO invoice_items VALUES('INVL-S-3-0','INV-S-3','prod-8301933c-59c8-4fb3-96f7-9abb2611f881','prod-8301933c-59c8-4fb3-96f7-9abb2611f881',1.0,24000,0,2000,20000,4000,24000,'Gömlek','prod-8301933c-59c8-4fb3-96f7-9abb2611f881','8690000000101');
CREATE TABLE cash_bank_accounts (
    id TEXT PRIMARY KEY NOT NULL,
    account_type TEXT NOT NULL,            -- CASH, BANK, POS
    code TEXT UNIQUE NOT NULL,
    name TEXT NOT NULL,
    currency TEXT NOT NULL DEFAULT 'TRY',
    balance INTEGER NOT NULL DEFAULT 0,
    is_default INTEGER NOT NULL DEFAULT 0,
    created_at INTEGER NOT NULL
);
INSERT INTO cash_bank_accounts VALUES('cb-01','CASH','KASA-01','Merkez Nakit Kasa','TRY',34000,1,1797460431);
INSERT INTO cash_bank_accounts VALUES('cb-02','BANK','BNK-01','Garanti BBVA Ticari TL','TRY',0,0,1797460431);
INSERT INTO cash_bank_accounts VALUES('cb-03','POS','POS-01','Yazar Kasa POS Hesabı','TRY',24000,0,1797460431);
CREATE TABLE cash_bank_transactions (
    id TEXT PRIMARY KEY NOT NULL,
    account_id TEXT NOT NULL REFERENCES cash_bank_accounts (id),
    trans_type TEXT NOT NULL,              -- INCOME, EXPENSE, TRANSFER_IN, TRANSFER_OUT
    amount INTEGER NOT NULL,
    balance_after INTEGER NOT NULL,
    reference_id TEXT,
    description TEXT,
    created_at INTEGER NOT NULL
);
INSERT INTO cash_bank_transactions VALUES('pos_cbt_a8f7491b-62ce-447c-86cd-c05b8b93bd04','cb-01','INCOME',24000,24000,'R-S-1','POS Hızlı Satış (Nakit)',1797460445);
INSERT INTO cash_bank_transactions VALUES('pos_cbt_ae3063be-3b5b-40a6-9f95-b1fa17ecb921','cb-03','INCOME',24000,24000,'R-S-2','POS Hızlı Satış (Kredi Kartı)',1797460445);
INSERT INTO cash_bank_transactions VALUES('cbt-1797460445-5b58b981','cb-01','INCOME',10000,34000,'act-1797460445-23976550',NULL,1797460445);
CREATE TABLE expense_categories (
    id TEXT PRIMARY KEY NOT NULL,
    name TEXT NOT NULL UNIQUE,
    code TEXT
);
INSERT INTO expense_categories VALUES('exp-kira','Kira Giderleri','G-01');
INSERT INTO expense_categories VALUES('exp-elektrik','Elektrik & Isınma','G-02');
INSERT INTO expense_categories VALUES('exp-personel','Personel Maaş & Avans','G-03');
INSERT INTO expense_categories VALUES('exp-kargo','Kargo & Lojistik','G-04');
INSERT INTO expense_categories VALUES('exp-muhasebe','Mali Müşavir & Muhasebe','G-05');
INSERT INTO expense_categories VALUES('exp-diger','Diğer Genel Masraflar','G-06');
CREATE TABLE expenses (
    id TEXT PRIMARY KEY NOT NULL,
    category_id TEXT NOT NULL REFERENCES expense_categories (id),
    cash_bank_account_id TEXT NOT NULL REFERENCES cash_bank_accounts (id),
    amount INTEGER NOT NULL,
    expense_date INTEGER NOT NULL,
    receipt_no TEXT,
    description TEXT,
    created_at INTEGER NOT NULL
);
CREATE TABLE cheques_promissory (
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
INSERT INTO cheques_promissory VALUES('chk-1797460454-29fff8b4','INCOMING','CHEQUE','C-1',1800000000,25000,'Ziraat',NULL,NULL,NULL,'acc-1797460432-9525fa45','PORTFOLIO',1797460454);
CREATE TABLE IF NOT EXISTS "barcodes" (
    barcode TEXT PRIMARY KEY NOT NULL,
    variant_id TEXT NOT NULL,              -- product_variants.id or products.id
    created_at INTEGER NOT NULL
);
INSERT INTO barcodes VALUES('8690000000101','prod-8301933c-59c8-4fb3-96f7-9abb2611f881',1797460432);
CREATE TABLE journal_entries (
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
INSERT INTO journal_entries VALUES('jrn-INV-1797460445-2f9dd4ad','YEV-2026-00001',1797460445,'FATURA','INV-1797460445-2f9dd4ad','A-1 No''lu Alış Faturası (Mal Girişi) - Çınar Tekstil',120000,120000,1,1797460445);
INSERT INTO journal_entries VALUES('jrn-INV-1797460445-af196357','YEV-2026-00002',1797460445,'FATURA','INV-1797460445-af196357','A-2 No''lu Alış Faturası (Mal Girişi) - Ege Örme',60000,60000,1,1797460445);
INSERT INTO journal_entries VALUES('jrn-INV-1797460445-4426430c','YEV-2026-00003',1797460445,'FATURA','INV-1797460445-4426430c','S-0001 No''lu Satış Faturası - Ayşe Yılmaz',24000,24000,1,1797460445);
INSERT INTO journal_entries VALUES('jrn-S-1','YEV-4-3b92e2',1797460445,'SATIS','INV-S-1','R-S-1 No''lu Perakende Satış Faturası (CASH)',24000,24000,1,1797460445);
INSERT INTO journal_entries VALUES('jrn-S-2','YEV-5-c86a3c',1797460445,'SATIS','INV-S-2','R-S-2 No''lu Perakende Satış Faturası (CARD)',24000,24000,1,1797460445);
INSERT INTO journal_entries VALUES('jrn-S-3','YEV-6-16931c',1797460445,'SATIS','INV-S-3','R-S-3 No''lu Perakende Satış Faturası (VERESIYE)',24000,24000,1,1797460445);
CREATE TABLE journal_entry_lines (
    id TEXT PRIMARY KEY NOT NULL,
    entry_id TEXT NOT NULL REFERENCES journal_entries (id) ON DELETE CASCADE,
    account_code TEXT NOT NULL,
    account_name TEXT NOT NULL,
    debit INTEGER NOT NULL DEFAULT 0,
    credit INTEGER NOT NULL DEFAULT 0,
    description TEXT
);
INSERT INTO journal_entry_lines VALUES('jrnl-1797460445-0-279e4c','jrn-INV-1797460445-2f9dd4ad','153.01','Ticari Mallar Stok Hesabı',100000,0,'Mal Girişi: A-1');
INSERT INTO journal_entry_lines VALUES('jrnl-1797460445-1-71a6cd','jrn-INV-1797460445-2f9dd4ad','191.01','İndirilecek KDV Hesabı',20000,0,'İndirilecek KDV: A-1');
INSERT INTO journal_entry_lines VALUES('jrnl-1797460445-2-8f6a39','jrn-INV-1797460445-2f9dd4ad','320.01','Satıcılar - Çınar Tekstil',0,120000,'Fatura Alacağı: A-1');
INSERT INTO journal_entry_lines VALUES('jrnl-1797460445-0-ddc072','jrn-INV-1797460445-af196357','153.01','Ticari Mallar Stok Hesabı',50000,0,'Mal Girişi: A-2');
INSERT INTO journal_entry_lines VALUES('jrnl-1797460445-1-ea59d6','jrn-INV-1797460445-af196357','191.01','İndirilecek KDV Hesabı',10000,0,'İndirilecek KDV: A-2');
INSERT INTO journal_entry_lines VALUES('jrnl-1797460445-2-96193a','jrn-INV-1797460445-af196357','320.01','Satıcılar - Ege Örme',0,60000,'Fatura Alacağı: A-2');
INSERT INTO journal_entry_lines VALUES('jrnl-1797460445-0-48e876','jrn-INV-1797460445-4426430c','120.01','Alıcılar - Ayşe Yılmaz',24000,0,'Fatura Borcu: S-0001');
INSERT INTO journal_entry_lines VALUES('jrnl-1797460445-1-296524','jrn-INV-1797460445-4426430c','600.01','Yurtiçi Satışlar Gelir Hesabı',0,20000,'Satış Hasılatı: S-0001');
INSERT INTO journal_entry_lines VALUES('jrnl-1797460445-2-6cf840','jrn-INV-1797460445-4426430c','391.01','Hesaplanan KDV Hesabı',0,4000,'Fatura KDV''si: S-0001');
INSERT INTO journal_entry_lines VALUES('jrnl-c16ac6bb-66cd-41b9-a96f-615bba0ca7a9','jrn-S-1','100.01','Merkez TL Nakit Kasa Hesabı',24000,0,'Satış Tahsilatı: R-S-1');
INSERT INTO journal_entry_lines VALUES('jrnl-1307b2fc-6e42-4269-8feb-2397027089c5','jrn-S-1','600.01','Yurtiçi Satışlar Gelir Hesabı',0,20000,'Satış Hasılatı: R-S-1');
INSERT INTO journal_entry_lines VALUES('jrnl-f290ec6f-31b9-4973-baf0-c521dcab649a','jrn-S-1','391.01','Hesaplanan KDV Hesabı',0,4000,'Satış KDV''si: R-S-1');
INSERT INTO journal_entry_lines VALUES('jrnl-1d2c7a1f-ca60-4a03-b05c-213a829a2e8c','jrn-S-2','108.01','Kredi Kartı POS Tahsilat Hesabı',24000,0,'Satış Tahsilatı: R-S-2');
INSERT INTO journal_entry_lines VALUES('jrnl-c72cdf61-e1b7-4c1c-bfe4-f67665507285','jrn-S-2','600.01','Yurtiçi Satışlar Gelir Hesabı',0,20000,'Satış Hasılatı: R-S-2');
INSERT INTO journal_entry_lines VALUES('jrnl-3f159c9d-fadc-4b68-8717-bf1c21cb15cf','jrn-S-2','391.01','Hesaplanan KDV Hesabı',0,4000,'Satış KDV''si: R-S-2');
INSERT INTO journal_entry_lines VALUES('jrnl-6384943c-13ae-4ed5-95aa-5e0695242f24','jrn-S-3','120.01','Alıcılar / Perakende Müşteri Hesabı',24000,0,'Satış Tahsilatı: R-S-3');
INSERT INTO journal_entry_lines VALUES('jrnl-e74c599e-de15-43d5-9253-16c549a974eb','jrn-S-3','600.01','Yurtiçi Satışlar Gelir Hesabı',0,20000,'Satış Hasılatı: R-S-3');
INSERT INTO journal_entry_lines VALUES('jrnl-6e8560c9-944a-4706-8a42-2b2b4197c90b','jrn-S-3','391.01','Hesaplanan KDV Hesabı',0,4000,'Satış KDV''si: R-S-3');
CREATE TABLE velu_sessions (
    id TEXT PRIMARY KEY,
    title TEXT NOT NULL,
    model TEXT NOT NULL,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL
);
CREATE TABLE velu_messages (
    id TEXT PRIMARY KEY,
    session_id TEXT NOT NULL,
    role TEXT NOT NULL,                    -- user, assistant, tool
    content TEXT NOT NULL,
    model TEXT,
    tokens INTEGER,
    deducted_credits REAL,
    created_at INTEGER NOT NULL, proposal_json TEXT, attachments_json TEXT,
    FOREIGN KEY (session_id) REFERENCES velu_sessions (id) ON DELETE CASCADE
);
CREATE TABLE velu_audit_logs (
    id TEXT PRIMARY KEY,
    action_id TEXT NOT NULL,
    session_id TEXT NOT NULL,              -- no foreign key
    action_type TEXT NOT NULL,
    summary TEXT NOT NULL,
    payload_json TEXT NOT NULL,
    applied_at INTEGER NOT NULL,
    status TEXT NOT NULL                   -- APPLIED, REJECTED, ROLLED_BACK
);
CREATE INDEX idx_templates_model_code ON product_templates (model_code);
CREATE INDEX idx_variants_template_id ON product_variants (template_id);
CREATE INDEX idx_variants_sku ON product_variants (sku);
CREATE INDEX idx_sales_created ON sales (created_at);
CREATE INDEX idx_sales_receipt ON sales (receipt_no);
CREATE INDEX idx_sale_items_sale ON sale_items (sale_id);
CREATE INDEX idx_sale_items_variant ON sale_items (variant_id);
CREATE INDEX idx_outbox_status_created ON outbox_events (status, created_at);
CREATE INDEX idx_outbox_idempotency ON outbox_events (idempotency_key);
CREATE INDEX idx_outbox_aggregate ON outbox_events (aggregate_type, aggregate_id);
CREATE INDEX idx_inbox_idempotency ON inbox_events (idempotency_key);
CREATE INDEX idx_movements_variant ON stock_movements (variant_id, created_at);
CREATE INDEX idx_movements_ref ON stock_movements (reference_id);
CREATE INDEX idx_movements_reason ON stock_movements (reason);
CREATE INDEX idx_customers_phone ON customers (phone);
CREATE INDEX idx_customers_name ON customers (name);
CREATE INDEX idx_ledger_customer ON customer_ledger_entries (customer_id, created_at);
CREATE INDEX idx_ledger_ref ON customer_ledger_entries (reference_id);
CREATE INDEX idx_ledger_type ON customer_ledger_entries (entry_type);
CREATE INDEX idx_z_reports_date ON z_reports (fiscal_date);
CREATE INDEX idx_z_reports_reg_zno ON z_reports (register_code, z_no);
CREATE INDEX idx_sales_z_report ON sales (z_report_id);
CREATE INDEX idx_earchive_sale ON earchive_invoices (sale_id);
CREATE INDEX idx_earchive_no ON earchive_invoices (invoice_no);
CREATE INDEX idx_earchive_uuid ON earchive_invoices (invoice_uuid);
CREATE INDEX idx_earchive_status ON earchive_invoices (status);
CREATE INDEX idx_products_code ON products (code);
CREATE INDEX idx_products_category ON products (category_id);
CREATE INDEX idx_wh_stocks ON warehouse_stocks (warehouse_id, product_id);
CREATE INDEX idx_accounts_code ON accounts (code);
CREATE INDEX idx_accounts_type ON accounts (account_type);
CREATE INDEX idx_acc_trans ON account_transactions (account_id, date);
CREATE INDEX idx_barcodes_variant_id ON barcodes (variant_id);
CREATE INDEX idx_journal_date ON journal_entries (date);
CREATE INDEX idx_journal_ref ON journal_entries (reference_id);
CREATE INDEX idx_journal_lines_entry ON journal_entry_lines (entry_id);
CREATE INDEX idx_journal_lines_acc ON journal_entry_lines (account_code);
CREATE UNIQUE INDEX uidx_wh_stocks_null_var
    ON warehouse_stocks (warehouse_id, product_id) WHERE variant_id IS NULL;
CREATE UNIQUE INDEX uidx_wh_stocks_with_var
    ON warehouse_stocks (warehouse_id, product_id, variant_id) WHERE variant_id IS NOT NULL;
CREATE INDEX idx_sales_account_id ON sales (account_id);
CREATE INDEX idx_velu_messages_session ON velu_messages (session_id, created_at ASC);
CREATE INDEX idx_velu_sessions_updated ON velu_sessions (updated_at DESC);
CREATE INDEX idx_velu_audit_action ON velu_audit_logs (action_id);
CREATE INDEX idx_velu_audit_session ON velu_audit_logs (session_id, applied_at DESC);
CREATE INDEX idx_accounts_tax_number ON accounts (tax_number);
CREATE INDEX idx_products_name ON products (name);
CREATE INDEX idx_path_wh_stocks_variant ON warehouse_stocks (variant_id, warehouse_id) WHERE variant_id IS NOT NULL;
CREATE INDEX idx_path_wh_stocks_product ON warehouse_stocks (product_id, quantity);
CREATE INDEX idx_path_wh_stocks_warehouse_qty ON warehouse_stocks (warehouse_id, product_id, quantity);
CREATE INDEX idx_path_invoice_items_product ON invoice_items (product_id);
CREATE INDEX idx_path_transfer_lines_product ON stock_transfer_lines (product_id);
CREATE INDEX idx_path_count_lines_product ON stock_count_lines (product_id);
CREATE INDEX idx_path_invoices_issue_date ON invoices (issue_date);
CREATE INDEX idx_path_expenses_date ON expenses (expense_date);
CREATE INDEX idx_path_cash_moves_reference ON cash_bank_transactions (reference_id);
CREATE INDEX idx_path_cash_moves_account ON cash_bank_transactions (account_id);
COMMIT;
PRAGMA user_version = 23;
