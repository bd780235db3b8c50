// Every writing form of the back office against the real core (the
// test-only host): a double click or a second Enter while the answer is on
// its way writes once; an answer lost on the way back, then the form again,
// writes once; a supplier paid from the bank; an invoice of last month; a
// barcode with a wrong check digit; a warehouse without a code.
import type { Locator, Page, Route } from "playwright-core";
import { afterAll, beforeAll, describe, expect, inject, it, vi } from "vitest";
import { balanceText } from "../../src/pages/accounts/accountLogic";
import { signedIn } from "./support/browser";
import { hostCall, hostSql, openOnHost, type PageHost, startPageHost } from "./support/page-host";
import { productPayload } from "./support/products";
import { browser } from "./support/shared-browser";

vi.setConfig({ testTimeout: 120_000 });

let host: PageHost;
let supplierId: string;
let bankId: string;
const sql = <T>(query: string): T[] => hostSql<T>(host, query);
const rows = (table: string, where = "1") => sql<{ n: number }>(`SELECT COUNT(*) AS n FROM ${table} WHERE ${where}`)[0]!.n;

const SUPPLIER_CODE = "CAR-W-SUP";
const PRODUCT = { code: "W-URN-1", name: "Yazı Gömleği" };

beforeAll(async () => {
  host = await startPageHost(inject("distDir"));
  supplierId = await hostCall<string>(host, "erp_create_account", {
    payload: { account_type: "SUPPLIER", code: SUPPLIER_CODE, name: "Yazı Tekstil", tax_office: null, tax_number: null, phone: null, email: null, address: null, credit_limit: 0 },
  });
  await hostCall(host, "erp_create_product", productPayload({ code: PRODUCT.code, name: PRODUCT.name, barcodes: ["8690000400016"], initial_stock: 40 }));
  bankId = (
    await hostCall<{ id: string }>(host, "erp_create_cash_bank_account", {
      payload: { account_type: "BANK", name: "Ziraat Ticari", code: "BNK-W1", currency: "TRY", initial_balance: 1_000_000 },
    })
  ).id;
});
afterAll(async () => {
  await host?.close();
});

const HEADINGS: Record<string, string | RegExp> = {
  "/finance": /Kasa & Gider Yönetimi/,
  "/accounts": "Cari Hesap Yönetimi",
  "/inventory": "Depo & Stok Yönetimi",
  "/invoices": /Fatura/,
};

async function open(route: string): Promise<Page> {
  const storage: Record<string, string> = route === "/inventory" ? { pelvaro_store_settings: JSON.stringify({ multiWarehouseEnabled: true }) } : {};
  const { page } = await openOnHost(browser, host, route, signedIn(storage));
  await page.getByRole("heading", { level: 1, name: HEADINGS[route]! }).first().waitFor();
  return page;
}

const bridge = "**/__bridge";
const commandOf = (route: Route) => (route.request().postDataJSON() as { cmd: string }).cmd;

// Holds the answers of `cmd` until release(); counts the calls.
async function holdAnswers(page: Page, cmd: string) {
  let calls = 0;
  let release!: () => void;
  const released = new Promise<void>((r) => (release = r));
  const answered: Promise<void>[] = [];
  await page.route(bridge, async (route) => {
    if (commandOf(route) !== cmd) return route.continue();
    calls += 1;
    const answer = (async () => {
      const response = await route.fetch();
      await released;
      await route.fulfill({ response });
    })();
    answered.push(answer);
    await answer;
  });
  return {
    calls: () => calls,
    release: async () => {
      release();
      await Promise.all(answered);
      await page.unroute(bridge);
    },
  };
}

// The next `times` calls of each named command reach the core, but their
// answers never come back.
async function loseAnswers(page: Page, lost: Record<string, number>) {
  const left = { ...lost };
  await page.route(bridge, async (route) => {
    const cmd = commandOf(route);
    if ((left[cmd] ?? 0) > 0) {
      left[cmd]! -= 1;
      await route.fetch();
      return route.abort("connectionreset");
    }
    return route.continue();
  });
  return () => Object.values(left).every((n) => n === 0);
}

interface WritingForm {
  name: string;
  route: string;
  cmd: string;
  // Opens the form filled with a write of its own (n makes it unique) and
  // answers it.
  open: (page: Page, n: number) => Promise<Locator>;
  submit: (form: Locator) => Locator;
  // A field where Enter sends the form; none: Enter on the focused button.
  field?: (form: Locator) => Locator;
  // The rows the write adds (none: the write sets figures, it adds no row).
  count?: () => number;
  // Waits until the page shows the write as done.
  done: (page: Page, form: Locator, n: number) => Promise<void>;
}

const closed = async (_page: Page, form: Locator) => form.waitFor({ state: "hidden", timeout: 20_000 });
const inventoryStatus = (text: string) => async (page: Page) => {
  await page.getByTestId("inventory-status").getByText(text).waitFor({ timeout: 20_000 });
};
const accountRow = (page: Page, code: string) => page.locator("tr", { has: page.getByText(code, { exact: true }) });

const FORMS: WritingForm[] = [
  {
    name: "an expense",
    route: "/finance",
    cmd: "erp_record_expense",
    open: async (page, n) => {
      await page.getByRole("button", { name: "Masraf / Gider Ekle" }).click();
      const form = page.getByTestId("expense-dialog");
      await form.locator('input[name="amount"]').fill(`1.2${String(n % 100).padStart(2, "0")},50`);
      await form.locator('input[name="receipt_no"]').fill(`FS-${n}`);
      return form;
    },
    submit: (form) => form.getByRole("button", { name: /Masrafı Kaydet/ }),
    field: (form) => form.locator('input[name="receipt_no"]'),
    count: () => rows("expenses"),
    done: closed,
  },
  {
    name: "a money account",
    route: "/finance",
    cmd: "erp_create_cash_bank_account",
    open: async (page, n) => {
      await page.getByRole("button", { name: "Hesap Ekle" }).click();
      const form = page.getByTestId("money-account-dialog");
      await form.locator('input[name="name"]').fill(`Şube Kasası ${n}`);
      return form;
    },
    submit: (form) => form.getByRole("button", { name: "Hesabı Oluştur" }),
    field: (form) => form.locator('input[name="name"]'),
    count: () => rows("cash_bank_accounts"),
    done: closed,
  },
  {
    name: "an account card",
    route: "/accounts",
    cmd: "erp_create_account",
    open: async (page, n) => {
      await page.getByRole("button", { name: "Yeni Cari Kart" }).press("Enter");
      const form = page.getByTestId("account-card-dialog");
      await form.locator('input[name="code"]').fill(`CAR-W-${n}`);
      await form.locator('input[name="name"]').fill(`Yazı Müşterisi ${n}`);
      return form;
    },
    submit: (form) => form.getByRole("button", { name: "Cari Kartı Kaydet" }),
    field: (form) => form.locator('input[name="name"]'),
    count: () => rows("accounts"),
    done: closed,
  },
  {
    name: "a supplier payment",
    route: "/accounts",
    cmd: "erp_record_account_payment",
    open: async (page) => {
      await accountRow(page, SUPPLIER_CODE).getByRole("button", { name: "Ödeme Yap" }).click();
      const form = page.getByTestId("payment-dialog");
      await form.locator('input[name="amount"]').fill("100");
      return form;
    },
    submit: (form) => form.getByRole("button", { name: "Ödemeyi Onayla" }),
    field: (form) => form.locator('input[name="amount"]'),
    count: () => rows("account_transactions", `account_id = '${supplierId}'`),
    done: closed,
  },
  {
    name: "a category",
    route: "/inventory",
    cmd: "erp_create_category",
    open: async (page, n) => {
      await page.getByRole("button", { name: /^Kategoriler \(/ }).click();
      const form = page.getByTestId("categories-dialog");
      await form.getByPlaceholder("Yeni kategori adı (örn: Gıda, Aksesuar)...").fill(`Kategori ${n}`);
      return form;
    },
    submit: (form) => form.getByRole("button", { name: "Ekle" }),
    field: (form) => form.getByPlaceholder("Yeni kategori adı (örn: Gıda, Aksesuar)..."),
    count: () => rows("categories"),
    done: async (_page, form, n) => {
      await form.getByTestId("category-row").getByText(`Kategori ${n}`, { exact: true }).waitFor({ timeout: 20_000 });
      await expect.poll(() => form.getByPlaceholder("Yeni kategori adı (örn: Gıda, Aksesuar)...").inputValue()).toBe("");
    },
  },
  {
    name: "a warehouse",
    route: "/inventory",
    cmd: "erp_create_warehouse",
    open: async (page, n) => {
      await page.getByRole("button", { name: /^Depolar \(/ }).click();
      const form = page.getByTestId("warehouses-dialog");
      await form.locator('input[name="warehouseName"]').fill(`Şube Deposu ${n}`);
      return form;
    },
    submit: (form) => form.getByRole("button", { name: "Depo Ekle" }),
    field: (form) => form.locator('input[name="warehouseName"]'),
    count: () => rows("warehouses"),
    done: async (_page, form, n) => {
      await form.getByTestId("warehouse-row").getByText(`Şube Deposu ${n}`, { exact: true }).waitFor({ timeout: 20_000 });
    },
  },
  {
    name: "a new product",
    route: "/inventory",
    cmd: "erp_create_product",
    open: async (page, n) => {
      await page.getByRole("button", { name: "Yeni Ürün Tanımla" }).click();
      const form = page.getByTestId("product-new-dialog");
      // The form's own barcode is asked for first; wait for it.
      await expect.poll(() => form.locator('input[name="barcode"]').inputValue()).not.toBe("");
      await form.locator('input[name="code"]').fill(`W-NEW-${n}`);
      await form.locator('input[name="name"]').fill(`Yazı Ürünü ${n}`);
      return form;
    },
    submit: (form) => form.getByRole("button", { name: "Ürün Kimliğini Kaydet" }),
    field: (form) => form.locator('input[name="name"]'),
    count: () => rows("products"),
    done: closed,
  },
  {
    name: "a stock count",
    route: "/inventory",
    cmd: "erp_execute_stock_count",
    open: async (page, n) => {
      await page.getByTestId("product-row").filter({ hasText: PRODUCT.code }).getByRole("button", { name: "Depo Fiili Stok Sayımı / Düzeltme" }).click();
      const form = page.getByTestId("count-dialog");
      await expect.poll(() => form.getByTestId("count-expected").textContent()).not.toBe("…");
      await form.getByLabel("Fiili Sayılan Miktar").fill(`${20 + n},5`);
      return form;
    },
    submit: (form) => form.getByRole("button", { name: "Sayımı Onayla & Stoğu Güncelle" }),
    count: () => rows("stock_counts"),
    done: closed,
  },
  {
    name: "the bulk stock entry",
    route: "/inventory",
    cmd: "erp_bulk_update_stocks",
    open: async (page, n) => {
      await page.getByRole("button", { name: "Toplu Stok" }).click();
      const form = page.getByTestId("bulk-stock-dialog");
      await expect.poll(() => form.getByTestId("bulk-current").first().textContent()).not.toBe("…");
      await form.getByLabel(`${PRODUCT.name} yeni stok`).fill(`${30 + n}`);
      return form;
    },
    submit: (form) => form.getByRole("button", { name: "Tüm Stok Değişikliklerini Kaydet" }),
    done: async (page, form) => {
      await closed(page, form);
      await inventoryStatus("Toplu stok kaydedildi: 1 ürün güncellendi.")(page);
    },
  },
  {
    name: "a purchase invoice",
    route: "/invoices",
    cmd: "erp_save_invoice",
    open: async (page, n) => {
      await page.getByRole("button", { name: "Yeni Alış Faturası" }).click();
      const form = page.getByTestId("invoice-form");
      await page.getByTestId("form-account").selectOption(supplierId);
      await page.getByTestId("form-invoice-no").fill(`ALS-W-${n}`);
      await form.getByTestId("line-product").first().selectOption({ label: `${PRODUCT.name} (${PRODUCT.code})` });
      return form;
    },
    submit: (form) => form.getByRole("button", { name: "Faturayı Onayla & Kaydet" }),
    count: () => rows("invoices"),
    done: closed,
  },
];

let serial = 0;

describe("a second press while the answer is on its way writes nothing more", () => {
  const presses: [string, (page: Page, form: Locator, f: WritingForm) => Promise<void>][] = [
    ["a double click", (_page, form, f) => f.submit(form).dblclick()],
    [
      "Enter twice",
      async (page, form, f) => {
        await (f.field ? f.field(form) : f.submit(form)).focus();
        await page.keyboard.press("Enter");
        await page.keyboard.press("Enter");
      },
    ],
  ];
  const cases = FORMS.flatMap((f) => presses.map(([how, press]) => [f.name, how, f, press] as const));
  it.each(cases)("%s, %s", async (_name, _how, f, press) => {
    const n = ++serial;
    const page = await open(f.route);
    const form = await f.open(page, n);
    const before = f.count?.();
    const held = await holdAnswers(page, f.cmd);
    await press(page, form, f);
    await expect.poll(held.calls).toBe(1);
    // Both presses are in; now the answer may come.
    await held.release();
    await f.done(page, form, n);
    expect(held.calls()).toBe(1);
    if (before !== undefined) expect(f.count!()).toBe(before + 1);
    await page.context().close();
  });
});

describe("an answer lost on the way back, then the form again: written once", () => {
  const LOST: [string, Record<string, number>][] = [
    ["an expense", { erp_record_expense: 1 }],
    ["a supplier payment", { erp_record_account_payment: 1 }],
    ["a purchase invoice", { erp_save_invoice: 1 }],
    // The re-read that looks for it is lost too, once.
    ["a purchase invoice", { erp_save_invoice: 1, erp_list_invoices: 1 }],
    ["a new product", { erp_create_product: 1 }],
    ["a stock count", { erp_execute_stock_count: 1 }],
    // The count sent again under its id is lost too: it still makes one document.
    ["a stock count", { erp_execute_stock_count: 2 }],
  ];
  it.each(LOST)("%s (lost: %o)", async (name, lost) => {
    const f = FORMS.find((x) => x.name === name)!;
    const n = ++serial;
    const page = await open(f.route);
    const form = await f.open(page, n);
    const before = f.count!();
    const allLost = await loseAnswers(page, lost);
    await f.submit(form).click();
    // The page finds the write and shows it as done; nothing is offered twice.
    await f.done(page, form, n);
    expect(allLost()).toBe(true);
    expect(f.count!()).toBe(before + 1);
    await page.unroute(bridge);
    if (name === "a supplier payment") {
      // The list shows the balance the core holds.
      const [held] = sql<{ current_balance: number }>(`SELECT current_balance FROM accounts WHERE id = '${supplierId}'`);
      await expect.poll(() => accountRow(page, SUPPLIER_CODE).getByTestId("account-balance").innerText()).toBe(balanceText(held!.current_balance));
    }
    await page.context().close();
  });
});

it("a supplier is paid from the bank: the bank account goes down, the till does not move", async () => {
  const page = await open("/accounts");
  const till = () => sql<{ balance: number }>("SELECT balance FROM cash_bank_accounts WHERE id = 'cb-01'")[0]!.balance;
  const bank = () => sql<{ balance: number }>(`SELECT balance FROM cash_bank_accounts WHERE id = '${bankId}'`)[0]!.balance;
  const [tillBefore, bankBefore] = [till(), bank()];
  await accountRow(page, SUPPLIER_CODE).getByRole("button", { name: "Ödeme Yap" }).click();
  const form = page.getByTestId("payment-dialog");
  await form.locator('select[name="cash_account"]').selectOption({ label: "Ziraat Ticari (Banka Hesabı)" });
  await form.locator('input[name="amount"]').fill("1.365,44");
  await form.locator('input[name="amount"]').press("Enter");
  await closed(page, form);
  expect(bank()).toBe(bankBefore - 136544);
  expect(till()).toBe(tillBefore);
  await page.context().close();
});

it("an invoice of last month carries its date: in that month on the invoice and on the account's statement", async () => {
  const page = await open("/invoices");
  await page.getByRole("button", { name: "Yeni Alış Faturası" }).click();
  const form = page.getByTestId("invoice-form");
  const today = await page.getByTestId("form-issue-date").inputValue();
  expect(today).toMatch(/^\d{4}-\d{2}-\d{2}$/);
  const now = new Date();
  const lastMonth = new Date(now.getFullYear(), now.getMonth() - 1, 14);
  const typed = `${lastMonth.getFullYear()}-${String(lastMonth.getMonth() + 1).padStart(2, "0")}-14`;
  await page.getByTestId("form-account").selectOption(supplierId);
  await page.getByTestId("form-invoice-no").fill("ALS-W-DATED");
  await page.getByTestId("form-issue-date").fill(typed);
  await form.getByTestId("line-product").first().selectOption({ label: `${PRODUCT.name} (${PRODUCT.code})` });
  await form.getByRole("button", { name: "Faturayı Onayla & Kaydet" }).click();
  await closed(page, form);
  const [saved] = sql<{ id: string; issue_date: number }>("SELECT id, issue_date FROM invoices WHERE invoice_no = 'ALS-W-DATED'");
  const day = new Date(saved!.issue_date * 1000);
  expect([day.getFullYear(), day.getMonth(), day.getDate()]).toEqual([lastMonth.getFullYear(), lastMonth.getMonth(), 14]);
  expect(sql(`SELECT date FROM account_transactions WHERE reference_id = '${saved!.id}'`)).toEqual([{ date: saved!.issue_date }]);
  await page.context().close();
});

it("a barcode with a wrong check digit is refused in words and saves nothing; the right one saves", async () => {
  const page = await open("/inventory");
  await page.getByRole("button", { name: "Yeni Ürün Tanımla" }).click();
  const form = page.getByTestId("product-new-dialog");
  await expect.poll(() => form.locator('input[name="barcode"]').inputValue()).not.toBe("");
  await form.locator('input[name="code"]').fill("W-EAN-1");
  await form.locator('input[name="name"]').fill("Kontrol Haneli Ürün");
  const cases: [string, string | null][] = [
    ["8691234567891", "Barkod 8691234567891 geçersiz: EAN-13 kontrol hanesi 0 olmalı (8691234567890). Barkodu yeniden okutun veya düzeltin."],
    ["96385073", "Barkod 96385073 geçersiz: EAN-8 kontrol hanesi 4 olmalı (96385074). Barkodu yeniden okutun veya düzeltin."],
  ];
  for (const [code, problem] of cases) {
    await form.locator('input[name="barcode"]').fill(code);
    await form.getByRole("button", { name: "Ürün Kimliğini Kaydet" }).click();
    await expect.poll(() => form.getByTestId("product-form-problem").textContent()).toBe(problem);
  }
  expect(rows("products", "code = 'W-EAN-1'")).toBe(0);
  await form.locator('input[name="barcode"]').fill("8691234567890");
  await form.getByRole("button", { name: "Ürün Kimliğini Kaydet" }).click();
  await closed(page, form);
  expect(sql("SELECT b.barcode FROM barcodes b JOIN products p ON p.id = b.variant_id WHERE p.code = 'W-EAN-1'")).toEqual([{ barcode: "8691234567890" }]);
  await page.context().close();
});

it("a warehouse without a code gets one from the core, and no English reaches the page", async () => {
  const page = await open("/inventory");
  await page.getByRole("button", { name: /^Depolar \(/ }).click();
  const form = page.getByTestId("warehouses-dialog");
  await form.locator('input[name="warehouseName"]').fill("Kodsuz Depo");
  await form.locator('input[name="warehouseCode"]').fill("   ");
  await form.getByRole("button", { name: "Depo Ekle" }).click();
  await form.getByTestId("warehouse-row").getByText("Kodsuz Depo", { exact: true }).waitFor({ timeout: 20_000 });
  const [made] = sql<{ code: string }>("SELECT code FROM warehouses WHERE name = 'Kodsuz Depo'");
  expect(made!.code.trim()).not.toBe("");
  expect(await page.locator("body").innerText()).not.toMatch(/invalid args|missing required key/i);
  await page.context().close();
});
