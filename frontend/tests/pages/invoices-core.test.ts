// The invoice page against the real core (the test-only host): approval of a
// sales invoice, the core's UBL-TR download, the printed A4 document.
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, expect, inject, it, vi } from "vitest";
import { newContext, seedStorage, signedIn } from "./support/browser";
import { hostCall, hostSql, installHostAdapter, openOnHost, type PageHost, startPageHost } from "./support/page-host";
import { printedPdf } from "./support/pdf";
import { browser } from "./support/shared-browser";
import { productPayload } from "./support/products";
import { formatKurus } from "../../src/lib/money";

vi.setConfig({ testTimeout: 120_000 });

// The OASIS UBL 2.1 invoice schema, kept with the tests (tests/data/ubl-2.1).
const UBL_SCHEMA = resolve(import.meta.dirname, "../../../tests/data/ubl-2.1/maindoc/UBL-Invoice-2.1.xsd");

// A name with every character XML must escape.
const CUSTOMER = `Ayşe & "Kızı" <Tekstil> 'Ltd'`;

const SELLER = {
  legal_name: "Moda Butik Tekstil Ltd. Şti.", tax_number: "4830012345", tax_office: "Kadıköy", address: "Moda Cad. 5", district: "Kadıköy",
  city: "İstanbul", country: "Türkiye", phone: "0216 000 00 00", email: "fatura@modabutik.com.tr", mersis_no: "",
};

let host: PageHost;
let customerId: string;
let productId: string;

beforeAll(async () => {
  host = await startPageHost(inject("distDir"));
  customerId = await hostCall<string>(host, "erp_create_account", {
    payload: { account_type: "CUSTOMER", code: "", name: CUSTOMER, tax_office: "Kadıköy", tax_number: "12345678901", phone: null, email: null, address: "Moda Cad. 5", credit_limit: 0 },
  });
  // The shop's identity, saved from the settings page.
  await hostCall(host, "save_seller_identity", { identity: SELLER });
  productId = await hostCall<string>(
    host,
    "erp_create_product",
    productPayload({ code: "URN-8001", name: "Yün Kazak", purchase_price: 30000, sale_price: 60000, barcodes: ["8690000080011"], initial_stock: 10 }),
  );
});
afterAll(async () => {
  await host?.close();
});

const sql = <T>(query: string) => hostSql<T>(host, query);

async function openPage(): Promise<Page> {
  const settings = {
    storeName: "Moda Butik Kadıköy", legalName: SELLER.legal_name, taxNumber: SELLER.tax_number, taxOffice: SELLER.tax_office,
    address: SELLER.address, district: SELLER.district, city: SELLER.city, phone: SELLER.phone, email: SELLER.email,
  };
  const { page } = await openOnHost(browser, host, "/invoices", signedIn({ pelvaro_store_settings: JSON.stringify(settings) }));
  return page;
}

it("approves a sales invoice, downloads the core's well-formed UBL-TR and prints only the document", async () => {
  await hostCall(host, "erp_save_invoice", {
    payload: {
      invoice_type: "SALE", invoice_no: "VRS202600001234", account_id: customerId, warehouse_id: "wh-01", issue_date: Math.floor(Date.now() / 1000),
      due_date: null, notes: null,
      items: [
        { product_id: productId, variant_id: null, quantity: 2, unit_price: 60000, discount_rate: 0, tax_rate: 2000, title_snapshot: "Yün Kazak", code_snapshot: "URN-8001", barcode_snapshot: null },
        { product_id: productId, variant_id: null, quantity: 1, unit_price: 11000, discount_rate: 0, tax_rate: 1000, title_snapshot: "Çorap", code_snapshot: "URN-8002", barcode_snapshot: null },
      ],
    },
  });
  const page = await openPage();
  await page.getByTestId("invoice-row").first().click();
  await page.getByTestId("invoice-line").first().waitFor();
  expect(await page.getByTestId("invoice-words").innerText()).toBe("#Yalnız Bin Üç Yüz On Türk Lirasıdır#");

  // Printed: the document alone, on one white A4 page, naming the shop as
  // the seller, with a VAT line per rate and totals that add up:
  // 1.310,00 with VAT; 1.000,00 + 100,00 = 1.100,00; + 200,00 + 10,00 = 1.310,00.
  const pdf = await printedPdf(page);
  expect(pdf.pages).toBe(1);
  expect(pdf.text).toContain("SATIŞ FATURASI");
  expect(pdf.text).toContain("Moda Butik Tekstil Ltd. Şti.");
  expect(pdf.text).toContain("Vergi Dairesi: Kadıköy");
  expect(pdf.text).toContain("VKN: 4830012345");
  // Not approved yet: no ETTN, and it says so.
  expect(pdf.text).toContain("GİB onayı bekleniyor");
  expect(pdf.text).not.toContain("ETTN");
  // pdftotext may put a row's figure after the next label: each figure
  // follows its label closely (the rows beside the notes are read from the
  // document itself, below).
  const escaped = (t: string) => t.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
  for (const [label, amount] of [
    ["Hesaplanan KDV (%10):", "₺10,00"],
    ["Hesaplanan KDV (%20):", "₺200,00"],
    ["Vergiler Dahil Toplam Tutar:", "₺1.310,00"],
    ["ÖDENECEK TOPLAM:", "₺1.310,00"],
  ])
    expect(pdf.text).toMatch(new RegExp(`${escaped(label!)}.{0,60}${escaped(amount!)}`));
  expect(pdf.text).toContain("Mal/Hizmet Toplam Tutarı (KDV Dahil):");
  await expectFiguresOf(page, stored("invoice_no = 'VRS202600001234'"));
  expect(pdf.text).not.toContain("Mersis");
  for (const hidden of ["Fatura & Evrak Listesi", "Alış & Satış Faturaları", "Fatura Belgesi", "GİB Onayla", "Yazdır"]) expect(pdf.text).not.toContain(hidden);
  expect(pdf.lightness[0]).toBeGreaterThan(0.9);

  await page.getByRole("button", { name: "⚡ GİB Onayla" }).click();
  await page.getByRole("button", { name: "XML İndir" }).waitFor({ timeout: 30_000 });
  const [row] = sql<{ gib_status: string; invoice_no: string; gib_uuid: string }>("SELECT gib_status, invoice_no, gib_uuid FROM invoices");
  expect(row!.gib_status).toBe("APPROVED");
  expect(row!.invoice_no).toMatch(/^PLV\d{13}$/);
  expect(await page.getByTestId("invoice-dialog-subtitle").innerText()).toBe(`Fatura No: ${row!.invoice_no} • ETTN: ${row!.gib_uuid.toUpperCase()}`);
  // The save's entry under the draft number, its reversal, and the entry under the final number.
  expect(sql("SELECT id FROM journal_entries WHERE reference_id = (SELECT id FROM invoices)")).toHaveLength(3);

  const [download] = await Promise.all([page.waitForEvent("download"), page.getByRole("button", { name: "XML İndir" }).click()]);
  expect(download.suggestedFilename()).toBe(`${row!.invoice_no}_UBL_TR_1_2.xml`);
  const file = (await download.path())!;
  execFileSync("xmllint", ["--noout", "--schema", UBL_SCHEMA, file]);
  const xml = readFileSync(file, "utf8");
  // A TCKN buyer is a person: the name's last word is the family name.
  expect(xml).toContain("<cbc:FirstName>Ayşe &amp; &quot;Kızı&quot; &lt;Tekstil&gt;</cbc:FirstName>");
  expect(xml).toContain("<cbc:FamilyName>&apos;Ltd&apos;</cbc:FamilyName>");
  expect(xml).toContain("<cbc:Name>Moda Butik Tekstil Ltd. Şti.</cbc:Name>");
  expect(xml).toContain(`<cbc:UUID>${row!.gib_uuid}</cbc:UUID>`);
  // Downloading again posted nothing more.
  expect(sql("SELECT id FROM journal_entries WHERE reference_id = (SELECT id FROM invoices)")).toHaveLength(3);
});

it("saves a purchase invoice whose new-product line creates the product, its stock, the invoice and its lines", async () => {
  const supplierId = await hostCall<string>(host, "erp_create_account", {
    payload: { account_type: "SUPPLIER", code: "", name: "Kumaş Tedarik A.Ş.", tax_office: null, tax_number: null, phone: null, email: null, address: null, credit_limit: 0 },
  });
  const page = await openPage();
  await expect.poll(async () => (await page.getByTestId("invoice-row").count()) > 0).toBe(true);
  await page.getByRole("button", { name: "Yeni Alış Faturası" }).click();
  await expect.poll(() => page.getByTestId("form-account").inputValue()).toBe(supplierId);
  await page.getByTestId("form-warehouse").selectOption("wh-02");
  await page.getByRole("button", { name: "+ Yeni Ürün Ekle" }).click();
  // Only the new product's line.
  await page.getByRole("button", { name: "Satırı Sil" }).first().click();
  await page.getByTestId("new-name").fill("Pamuk Şal");
  await page.getByTestId("new-barcode").fill("8690000090013");
  await page.getByTestId("new-code").fill("URN-9001");
  await page.getByTestId("line-quantity").fill("4");
  await page.getByTestId("line-price").fill("120");
  await page.getByRole("button", { name: "Faturayı Onayla & Kaydet" }).click();
  await page.getByTestId("invoice-form").waitFor({ state: "detached", timeout: 30_000 });
  expect(await page.locator("[data-notice-type=success] .notice-message").last().innerText()).toContain("1 yeni ürün ürün kataloğuna eklendi.");

  const [product] = sql<{ id: string; product_type: string; purchase_price: number; sale_price: number }>(
    "SELECT id, product_type, purchase_price, sale_price FROM products WHERE code = 'URN-9001'",
  );
  expect(product).toMatchObject({ product_type: "GOODS", purchase_price: 12000, sale_price: 16200 });
  expect(sql("SELECT barcode FROM barcodes WHERE variant_id = '" + product!.id + "'")).toEqual([{ barcode: "8690000090013" }]);
  expect(sql("SELECT quantity FROM warehouse_stocks WHERE product_id = '" + product!.id + "' AND warehouse_id = 'wh-02'")).toEqual([{ quantity: 4 }]);
  const [invoice] = sql<{ id: string; invoice_type: string; net_total: number; account_id: string }>(
    "SELECT id, invoice_type, net_total, account_id FROM invoices WHERE invoice_type = 'PURCHASE'",
  );
  expect(invoice).toMatchObject({ invoice_type: "PURCHASE", net_total: 48000, account_id: supplierId });
  expect(sql(`SELECT product_id, quantity, unit_price, name_snapshot FROM invoice_items WHERE invoice_id = '${invoice!.id}'`)).toEqual([
    { product_id: product!.id, quantity: 4, unit_price: 12000, name_snapshot: "Pamuk Şal" },
  ]);
  // The list shows it after the save.
  await expect.poll(() => page.getByTestId("invoice-row").count()).toBe(2);
});

// The number forms table: what a Turkish user types into a line's cells is
// saved as read, and a cell that cannot be read is refused in words.
it("reads every line's price and quantity as typed, and saves nothing while a cell cannot be read", async () => {
  const supplierId = await hostCall<string>(host, "erp_create_account", {
    payload: { account_type: "SUPPLIER", code: "", name: "Biçem Kumaş", tax_office: null, tax_number: null, phone: null, email: null, address: null, credit_limit: 0 },
  });
  const page = await openPage();
  await page.getByRole("button", { name: "Yeni Alış Faturası" }).click();
  const form = page.getByTestId("invoice-form");
  await form.waitFor();
  await page.getByTestId("form-account").selectOption(supplierId);
  const cases: [quantity: string, price: string, savedQuantity: number, savedPrice: number][] = [
    ["12,5", "1.234,56", 12.5, 123456],
    ["2", "1234,56", 2, 123456],
    ["1", "1234.56", 1, 123456],
    ["3", "12,5", 3, 1250],
  ];
  for (let i = 1; i < cases.length; i++) await page.getByRole("button", { name: "Mevcut Ürün Ekle" }).click();
  const invoiceNo = await page.getByTestId("form-invoice-no").inputValue();
  const lines = page.getByTestId("form-line");
  await expect.poll(() => lines.count()).toBe(cases.length);

  // An unreadable cell first: marked, refused in words, and the save sends nothing.
  await lines.nth(1).getByTestId("line-price").fill("12,34,5");
  expect(await lines.nth(1).getByTestId("number-field-refusal").innerText()).toBe("Tutar okunamadı");
  await page.getByRole("button", { name: "Faturayı Onayla & Kaydet" }).click();
  expect(await page.getByTestId("invoice-form-refusal").innerText()).toBe("Kırmızı işaretli miktar veya fiyatları düzeltin (örnek: 1.234,56 veya 1234,56).");
  expect(sql(`SELECT id FROM invoices WHERE invoice_no = '${invoiceNo}'`)).toEqual([]);

  for (const [i, [quantity, price]] of cases.entries()) {
    // Each line names its product: a line left at "—" is refused.
    await lines.nth(i).getByTestId("line-product").selectOption({ label: "Pamuk Şal (URN-9001)" });
    await lines.nth(i).getByTestId("line-quantity").fill(quantity);
    await lines.nth(i).getByTestId("line-price").fill(price);
  }
  expect(await form.getByTestId("number-field-refusal").count()).toBe(0);
  // 12,5 × 1.234,56 + 2 × 1.234,56 + 1 × 1.234,56 + 3 × 12,50, VAT included.
  expect(await page.getByTestId("form-total").innerText()).toBe("₺19.173,18");
  await page.getByRole("button", { name: "Faturayı Onayla & Kaydet" }).click();
  await form.waitFor({ state: "detached", timeout: 30_000 });
  const [invoice] = sql<{ id: string }>(`SELECT id FROM invoices WHERE invoice_no = '${invoiceNo}'`);
  expect(sql(`SELECT quantity, unit_price FROM invoice_items WHERE invoice_id = '${invoice!.id}' ORDER BY rowid`)).toEqual(
    cases.map(([, , quantity, unit_price]) => ({ quantity, unit_price })),
  );
});

interface StoredInvoice {
  id: string;
  invoice_no: string;
  gross_total: number;
  discount_total: number;
  taxable_total: number;
  tax_total: number;
  net_total: number;
  gib_uuid: string | null;
}
interface StoredLine {
  code: string;
  quantity: number;
  unit_price: number;
  tax_amount: number;
  taxable_amount: number;
  total_amount: number;
}

const stored = (where: string) =>
  sql<StoredInvoice>(`SELECT id, invoice_no, gross_total, discount_total, taxable_total, tax_total, net_total, gib_uuid FROM invoices WHERE ${where}`)[0]!;

// The open document against the stored invoice: every total and every
// line's unit price, discount, VAT and amount, to the kuruş.
async function expectFiguresOf(page: Page, inv: StoredInvoice) {
  const totals = await page.getByTestId("invoice-totals").innerText();
  for (const [label, amount] of [
    ["Mal/Hizmet Toplam Tutarı (KDV Dahil):", inv.gross_total],
    ["Toplam İskonto:", inv.discount_total],
    ["KDV Matrahı:", inv.taxable_total],
    ["Vergiler Dahil Toplam Tutar:", inv.net_total],
    ["ÖDENECEK TOPLAM:", inv.net_total],
  ] as const)
    expect(totals).toContain(`${label}\t${formatKurus(amount)}`);
  const vat = await page.getByTestId("invoice-vat-line").allInnerTexts();
  expect(vat.reduce((sum, t) => sum + Number(t.split("₺")[1]!.replace(/\./g, "").replace(",", ".")) * 100, 0)).toBeCloseTo(inv.tax_total, 6);
  const lines = sql<StoredLine>(
    `SELECT COALESCE(ii.code_snapshot, p.code) AS code, ii.quantity, ii.unit_price, ii.tax_amount, ii.taxable_amount, ii.total_amount ` +
      `FROM invoice_items ii LEFT JOIN products p ON p.id = ii.product_id WHERE ii.invoice_id = '${inv.id}' ORDER BY ii.id`,
  );
  const rows = page.getByTestId("invoice-line");
  await expect.poll(() => rows.count()).toBe(lines.length);
  for (const [i, l] of lines.entries()) {
    const cells = await rows.nth(i).locator("td").allInnerTexts();
    const discount = Math.round(l.unit_price * l.quantity) - l.total_amount;
    expect(cells[1]).toContain(`Kod: ${l.code}`);
    expect(cells.slice(3)).toEqual([formatKurus(l.unit_price), discount > 0 ? formatKurus(discount) : "-", expect.any(String), formatKurus(l.tax_amount), formatKurus(l.taxable_amount)]);
    // quantity × unit price - discount = base + VAT, as printed.
    expect(Math.round(l.quantity * l.unit_price) - discount).toBe(l.taxable_amount + l.tax_amount);
  }
}

async function openInvoice(page: Page, invoiceNo: string) {
  await page.getByTestId("invoice-row").filter({ hasText: invoiceNo }).first().click();
  await page.getByTestId("invoice-line").first().waitFor();
}

it("prints a purchase, an unapproved and an approved sales invoice and a till sale with a cart discount as stored", async () => {
  const supplierId = await hostCall<string>(host, "erp_create_account", {
    payload: { account_type: "SUPPLIER", code: "", name: "Yün Tedarik A.Ş.", tax_office: "Beyoğlu", tax_number: "9876543210", phone: null, email: null, address: "Tersane Cad. 7", credit_limit: 0 },
  });
  const today = Math.floor(Date.now() / 1000);
  const item = (quantity: number, unit_price: number, discount_rate: number, tax_rate: number) => ({
    product_id: productId, variant_id: null, quantity, unit_price, discount_rate, tax_rate, title_snapshot: null, code_snapshot: null, barcode_snapshot: null,
  });
  const save = (invoice_type: string, invoice_no: string, account_id: string) =>
    hostCall<string>(host, "erp_save_invoice", {
      payload: { invoice_type, invoice_no, account_id, warehouse_id: "wh-01", issue_date: today, due_date: null, notes: null, items: [item(3, 33333, 1250, 2000), item(1, 4599, 0, 1000), item(2, 999, 0, 0)] },
    });
  await save("PURCHASE", "ALS-2026-77", supplierId);
  await save("SALE", "VRS202600007001", customerId);
  const approvedId = await save("SALE", "VRS202600007002", customerId);
  await hostCall(host, "erp_issue_gib_invoice", { invoiceId: approvedId });

  // A till sale: 2 × 482,50 and 1 × 129,99 at 20 %, 50,00 off the cart.
  const cart = await hostCall<{ gross_total: number; tax_total: number; total_discount: number; lines: { line_id: string; variant_id: string; sku: string; product_name: string; quantity: number; unit_price: number; tax_rate: number; tax_amount: number; net_amount: number }[] }>(
    host, "calculate_cart", {
      lines: [
        { line_id: "l1", variant_id: productId, sku: "URN-8001", product_name: "Yün Kazak", unit_price: 48250, quantity: 2, tax_rate: 2000, line_discount: 0 },
        { line_id: "l2", variant_id: productId, sku: "URN-8001", product_name: "Yün Kazak", unit_price: 12999, quantity: 1, tax_rate: 2000, line_discount: 0 },
      ],
      globalDiscount: 5000,
    },
  );
  // A receipt number of the shop's year, as the core counts it.
  const shopYear = (await hostCall<string>(host, "peek_next_invoice_number", {})).slice(3, 7);
  const receipt = `K01${shopYear}000000042`;
  await hostCall(host, "record_sale", {
    sale: {
      id: "S-TILL-1", receipt_no: receipt, total_gross: cart.gross_total, total_vat: cart.tax_total, total_discount: cart.total_discount, payment_method: "CASH",
      account_id: null, created_at: today,
      items: cart.lines.map((l) => ({ id: `i-${l.line_id}`, variant_id: l.variant_id, barcode: "8690000080011", item_name: l.product_name, quantity: l.quantity, unit_price: l.unit_price, vat_rate: l.tax_rate, vat_amount: l.tax_amount, line_total: l.net_amount })),
    },
  });

  const page = await openPage();
  await expect.poll(() => page.getByTestId("invoice-row").count()).toBeGreaterThanOrEqual(4);
  const subtitle = () => page.getByTestId("invoice-dialog-subtitle").innerText();
  const close = async () => {
    await page.getByRole("button", { name: "Kapat" }).click();
    await page.getByTestId("invoice-dialog").waitFor({ state: "detached" });
  };

  // A purchase: the supplier sells, the shop buys; no ETTN of ours.
  const purchase = stored("invoice_no = 'ALS-2026-77'");
  await openInvoice(page, purchase.invoice_no);
  expect(await page.getByTestId("invoice-title").innerText()).toBe("ALIŞ FATURASI");
  expect(await page.getByTestId("invoice-seller").innerText()).toBe("Yün Tedarik A.Ş.\nTersane Cad. 7\nVergi Dairesi: Beyoğlu\nVKN: 9876543210");
  expect(await page.getByTestId("invoice-buyer").innerText()).toBe(
    "SAYIN (ALICI)\nModa Butik Tekstil Ltd. Şti.\nModa Cad. 5, Kadıköy / İstanbul\nVergi Dairesi: Kadıköy\nVKN: 4830012345\nTel: 0216 000 00 00 | E-Posta: fatura@modabutik.com.tr",
  );
  expect(await subtitle()).toBe(`Fatura No: ${purchase.invoice_no}`);
  expect(await page.getByTestId("invoice-document-info").innerText()).not.toContain("ETTN");
  await expectFiguresOf(page, purchase);
  await close();

  // A sales invoice not yet approved: no ETTN, waiting for GİB.
  const unapproved = stored("invoice_no = 'VRS202600007001'");
  await openInvoice(page, unapproved.invoice_no);
  expect(await page.getByTestId("invoice-seller").innerText()).toContain("Moda Butik Tekstil Ltd. Şti.");
  expect(await page.getByTestId("invoice-buyer").innerText()).toContain(CUSTOMER);
  expect(await page.getByTestId("invoice-gib-state").innerText()).toBe("GİB onayı bekleniyor");
  expect(await page.getByTestId("invoice-ettn").count()).toBe(0);
  expect(await subtitle()).toBe(`Fatura No: ${unapproved.invoice_no} • GİB onayı bekleniyor`);
  expect(await page.getByTestId("invoice-document-info").innerText()).not.toContain("Senaryo");
  await expectFiguresOf(page, unapproved);
  await close();

  // Approved: its ETTN is the core's UUID.
  const approved = stored(`id = '${approvedId}'`);
  await openInvoice(page, approved.invoice_no);
  expect(await page.getByTestId("invoice-ettn").innerText()).toBe(approved.gib_uuid!.toUpperCase());
  expect(await subtitle()).toBe(`Fatura No: ${approved.invoice_no} • ETTN: ${approved.gib_uuid!.toUpperCase()}`);
  await expectFiguresOf(page, approved);
  await close();

  // The till sale's retail invoice: the cart discount, the product's code,
  // and 2 × 482,50 less its share of the discount, all as stored; printed.
  const till = stored(`invoice_no = '${receipt}'`);
  expect(till.discount_total).toBe(5000);
  await openInvoice(page, till.invoice_no);
  await expectFiguresOf(page, till);
  expect(await page.getByTestId("invoice-discount").innerText()).toBe("Toplam İskonto:\t₺50,00");
  expect(await page.getByTestId("invoice-lines").innerText()).not.toContain("prod-");
  // The buyer is the document's: the final consumer under its TCKN, no tax office.
  expect(await page.getByTestId("invoice-buyer").innerText()).toBe("SAYIN (ALICI)\nNihai Tüketici\nTCKN: 11111111111");
  const pdf = await printedPdf(page);
  expect(pdf.text).toContain(formatKurus(till.net_total));
  expect(pdf.text).toContain("₺482,50");
  expect(pdf.text).toContain(`ETTN`);
  await close();
});

// An invoice opened before the page has read the accounts: its document
// waits for the account (and cannot be printed) rather than show the
// supplier by name alone, then shows it whole.
it("an invoice opened while the accounts are still being read shows its party once they come", async () => {
  const supplierId = await hostCall<string>(host, "erp_create_account", {
    payload: { account_type: "SUPPLIER", code: "", name: "Keten Tedarik Ltd.", tax_office: "Bayrampaşa", tax_number: "1234567890", phone: null, email: null, address: "Sanayi Sok. 3", credit_limit: 0 },
  });
  await hostCall(host, "erp_save_invoice", {
    payload: {
      invoice_type: "PURCHASE", invoice_no: "ALS-2026-91", account_id: supplierId, warehouse_id: "wh-01", issue_date: Math.floor(Date.now() / 1000), due_date: null, notes: null,
      items: [{ product_id: productId, variant_id: null, quantity: 1, unit_price: 25000, discount_rate: 0, tax_rate: 2000, title_snapshot: null, code_snapshot: null, barcode_snapshot: null }],
    },
  });
  const context = await newContext(browser);
  await seedStorage(context, signedIn());
  await installHostAdapter(context, host);
  let release = () => {};
  const released = new Promise<void>((resolve) => (release = resolve));
  await context.route("**/__bridge", async (route) => {
    if ((route.request().postDataJSON() as { cmd?: string } | null)?.cmd === "erp_list_accounts") await released;
    await route.continue();
  });
  const page = await context.newPage();
  await page.goto(`${host.url}/#/invoices`);
  await page.getByTestId("invoice-row").filter({ hasText: "ALS-2026-91" }).first().click();
  await page.getByTestId("invoice-account-pending").waitFor();
  expect(await page.getByTestId("invoice-seller").count()).toBe(0);
  expect(await page.getByRole("button", { name: "Yazdır" }).isDisabled()).toBe(true);
  release();
  await page.getByTestId("invoice-line").first().waitFor();
  expect(await page.getByTestId("invoice-seller").innerText()).toBe("Keten Tedarik Ltd.\nSanayi Sok. 3\nVergi Dairesi: Bayrampaşa\nVKN: 1234567890");
  expect(await page.getByRole("button", { name: "Yazdır" }).isDisabled()).toBe(false);
  await context.close();
});

it("a pasted block: an unknown rate is refused with its line and the shop's rates, a known product keeps its rate, and only the pasted lines are saved", async () => {
  await hostCall(host, "erp_create_product", productPayload({ code: "URN-8101", name: "Keten Şal", vat_rate: 1000, purchase_price: 10000, sale_price: 15000, barcodes: ["8690000081018"], initial_stock: 10 }));
  const page = await openPage();
  await page.getByRole("button", { name: "Yeni Satış Faturası" }).click();
  await page.getByTestId("invoice-form").waitFor();
  const invoiceNo = await page.getByTestId("form-invoice-no").inputValue();
  await page.getByRole("button", { name: "Toplu Ürün Girişi" }).click();
  await page.getByRole("button", { name: "Excel'den Yapıştır" }).click();
  await page.getByTestId("bulk-paste").fill("8690000081018\tKeten Şal\t2\t100\t150\nYeni Atkı;1;100;150;%18\nYeni Bere;1;100;150;%8");
  await page.getByRole("button", { name: "Ayrıştır ve Tabloya Aktar" }).click();
  const rates = "kullanılabilen oranlar: %1, %10, %20";
  expect(await page.getByTestId("bulk-problem").allInnerTexts()).toEqual([
    `2. satır: KDV oranı "%18" tanımlı değil; ${rates}`,
    `3. satır: KDV oranı "%8" tanımlı değil; ${rates}`,
  ]);
  // Nothing was taken: the table still holds its empty rows.
  expect(await page.getByTestId("bulk-valid").innerText()).toBe("0 Kalem");
  await page.getByTestId("bulk-paste").fill("8690000081018\tKeten Şal\t2\t100\t150\nYeni Atkı;1;100;150;%20");
  await page.getByRole("button", { name: "Ayrıştır ve Tabloya Aktar" }).click();
  await page.getByRole("button", { name: "Faturaya Aktar (2 Kalem)" }).click();
  await page.getByTestId("bulk-entry").waitFor({ state: "detached" });
  expect(await page.getByTestId("form-line-count").innerText()).toBe("2 Kalem");
  await page.getByRole("button", { name: "Faturayı Onayla & Kaydet" }).click();
  await page.getByTestId("invoice-form").waitFor({ state: "detached" });
  expect(
    sql(`SELECT i.quantity, i.tax_rate, p.name FROM invoice_items i JOIN invoices v ON v.id = i.invoice_id JOIN products p ON p.id = i.product_id
          WHERE v.invoice_no = '${invoiceNo}' ORDER BY p.name`),
  ).toEqual([
    { quantity: 2, tax_rate: 1000, name: "Keten Şal" },
    { quantity: 1, tax_rate: 2000, name: "Yeni Atkı" },
  ]);
  await page.context().close();
});
