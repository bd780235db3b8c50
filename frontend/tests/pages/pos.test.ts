// The till with the bridge fake: scanning, the cart, totals, the draft and
// the completion's commands.
import type { Page } from "playwright-core";
import { describe, expect, it, vi } from "vitest";
import { bridgeCalls, type FakeAnswer, type RecordedCall, setAnswer } from "./support/bridge-fake";
import { openApp, signedIn } from "./support/browser";
import { TILL_SHIRT, TILL_TROUSERS, tillItem } from "./support/products";
import { browser } from "./support/shared-browser";
import { focused } from "./support/till-keys";

// Each test opens a fresh page; a loaded machine needs the room.
vi.setConfig({ testTimeout: 90_000 });

const SHIRT = TILL_SHIRT;
const TROUSERS = TILL_TROUSERS;
const item = (p: typeof SHIRT) => tillItem(p);
// The core's totals for one shirt.
const SHIRT_TOTALS = {
  gross_total: 29990,
  line_discounts_total: 0,
  global_discount: 0,
  total_discount: 0,
  net_total: 29990,
  tax_exclusive_total: 27264,
  tax_total: 2726,
  tax_groups: [
    { tax_rate: 1000, tax_rate_percent: "%10", gross_amount: 29990, discount_amount: 0, net_amount: 29990, taxable_amount: 27264, tax_amount: 2726 },
  ],
  lines: [
    {
      line_id: "x",
      variant_id: "prod-1",
      sku: "URN-1001",
      product_name: SHIRT.name,
      unit_price: 29990,
      quantity: 1,
      gross_amount: 29990,
      line_discount: 0,
      proportional_discount: 0,
      total_discount: 0,
      net_amount: 29990,
      tax_rate: 1000,
      taxable_amount: 27264,
      tax_amount: 2726,
    },
  ],
};
const CUSTOMER = {
  id: "acc-1",
  account_type: "CUSTOMER",
  code: "CAR-0001",
  name: "Zeynep Aksoy",
  tax_office: null,
  tax_number: null,
  phone: "05320000000",
  email: null,
  address: null,
  credit_limit: 10000,
  current_balance: 5000,
  is_active: true,
  created_at: 1,
};

// What the core finds for the texts the tests type (the search is the
// core's; the page shows what it answers).
const FOUND: FakeAnswer = {
  byArg: "search",
  answers: {
    "": { ok: [SHIRT, TROUSERS] },
    tişört: { ok: [SHIRT] },
    "URN-100": { ok: [SHIRT, TROUSERS] },
    "8690000000028": { ok: [TROUSERS] },
    pantolon: { ok: [TROUSERS] },
    PELVARO: { ok: [SHIRT, TROUSERS] },
  },
  otherwise: { ok: [] },
};

function fixtures(extra: Record<string, FakeAnswer> = {}): Record<string, FakeAnswer> {
  return {
    erp_list_products: FOUND,
    load_draft_cart: { ok: null },
    save_draft_cart: { ok: null },
    clear_draft_cart: { ok: null },
    broadcast_cart_to_customer: { ok: true },
    lookup_barcode: {
      byArg: "barcode",
      answers: { [SHIRT.barcode]: { ok: item(SHIRT) }, [SHIRT.code]: { ok: item(SHIRT) }, [TROUSERS.barcode]: { ok: item(TROUSERS) }, [TROUSERS.code]: { ok: item(TROUSERS) } },
      otherwise: { ok: null },
    },
    calculate_cart: { ok: SHIRT_TOTALS },
    get_next_invoice_number: { ok: "K012026000000042" },
    record_sale: { ok: { event_id: "evt-1" } },
    print_receipt: { ok: { success: true, bytes_sent: 10, target_description: "x", duration_ms: 1 } },
    erp_list_accounts: { ok: [CUSTOMER, { ...CUSTOMER, id: "acc-2", name: "Pasif Müşteri", code: "CAR-0002", is_active: false }] },
    print_variant_labels: { ok: { success: true, bytes_sent: 10, target_description: "x", duration_ms: 1 } },
    ...extra,
  };
}

// The shop has chosen its receipt printer (none is preset).
const RECEIPT_PRINTER = "Kasa Yazıcısı";
async function openTill(extra: Record<string, FakeAnswer> = {}, storage: Record<string, string> = {}) {
  const settings = { pelvaro_store_settings: JSON.stringify({ printerName: RECEIPT_PRINTER }) };
  const opened = await openApp(browser, { storage: signedIn({ ...settings, ...storage }), route: "/pos", fixtures: fixtures(extra) });
  await opened.page.getByTestId("barcode-input").waitFor();
  await expect.poll(() => commandsOf(opened.page)).toContain("load_draft_cart");
  return opened;
}

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

// A scanner's burst, timed inside the page so that a busy machine cannot
// stretch the gaps: each key `gapMs` after the previous one, then Enter.
async function scannerBurst(page: Page, code: string, gapMs: number, enterAfterMs = gapMs) {
  await page.evaluate(
    ([text, gap, enterAfter]) => {
      const target = document.activeElement ?? document.body;
      const fire = (codeName: string, key: string) =>
        target.dispatchEvent(new KeyboardEvent("keydown", { code: codeName, key, bubbles: true, cancelable: true }));
      let at = performance.now();
      const wait = (ms: number) => {
        at += ms;
        while (performance.now() < at) {
          // spin: the gaps are the point of this helper
        }
      };
      [...text].forEach((ch, i) => {
        if (i > 0) wait(gap);
        fire(/[0-9]/.test(ch) ? `Digit${ch}` : ch === "-" ? "Minus" : `Key${ch.toUpperCase()}`, ch);
      });
      wait(enterAfter);
      fire("Enter", "Enter");
    },
    [code, gapMs, enterAfterMs] as const,
  );
}

// A scanner burst until the page takes it as one: a machine under heavy
// load may stall the page in the middle of a burst, which then (rightly)
// is no scan. The exact timing rules are the detector's unit tables.
async function scanRecognised(page: Page, code: string, looked = code) {
  for (let attempt = 0; attempt < 4; attempt++) {
    const before = (await callsOf(page, "lookup_barcode")).length;
    await scannerBurst(page, code, 10);
    for (let wait = 0; wait < 30; wait++) {
      const calls = await callsOf(page, "lookup_barcode");
      if (calls.slice(before).some((c) => c.args.barcode === looked)) return;
      await sleep(100);
    }
  }
  throw new Error(`the burst ${code} was never taken as one scan`);
}

// An item added through the barcode field, as a person would.
async function enterCode(page: Page, code: string) {
  await page.getByTestId("barcode-input").fill(code);
  await page.getByTestId("barcode-input").press("Enter");
}

async function commandsOf(page: Page) {
  return (await bridgeCalls(page)).map((c) => c.cmd);
}
async function callsOf(page: Page, cmd: string): Promise<RecordedCall[]> {
  return (await bridgeCalls(page)).filter((c) => c.cmd === cmd);
}
const status = (page: Page) => page.getByTestId("pos-status").textContent();
const rows = (page: Page) => page.getByTestId("cart-row");
const quantities = (page: Page) => page.getByTestId("cart-quantity").allTextContents();

async function scanShirt(page: Page) {
  const before = (await callsOf(page, "lookup_barcode")).length;
  await enterCode(page, SHIRT.barcode);
  await expect.poll(async () => (await callsOf(page, "lookup_barcode")).length).toBe(before + 1);
  await expect.poll(() => status(page)).toContain("eklendi");
}

describe("scanning", () => {
  it("a fast burst ending in Enter is a scan; a slow one is not", async () => {
    const { context, page } = await openTill();
    // Three keys 10 ms apart and Enter: a scan of "869".
    await scanRecognised(page, "869");
    await expect.poll(() => status(page)).toBe('"869" barkodlu ürün bulunamadı');
    await scanRecognised(page, SHIRT.barcode);
    await expect.poll(() => status(page)).toMatch(/^⚡ Donanım: Basic Tişört Siyah eklendi \(\d+(\.\d+)? ms\)$/);
    expect(await page.getByTestId("scanner-chip").textContent()).toMatch(new RegExp(`^HID Okuyucu${SHIRT.barcode} \\(\\d+(\\.\\d)? ms\\)$`));
    // Letters come out upper case whatever the scanner sends.
    await scanRecognised(page, "urn-x", "URN-X");

    // An average of 65 ms a key (the Enter late), or only two keys: no scan.
    // The margin over the limit is wide: a stall before the first key's
    // time stamp must not turn the late burst into a scan.
    const before = (await callsOf(page, "lookup_barcode")).length;
    await scannerBurst(page, "123", 10, 110);
    await scannerBurst(page, "12", 5);
    await sleep(150);
    expect((await callsOf(page, "lookup_barcode")).length).toBe(before);
    await context.close();
  });

  it("merges by SKU, selects the line, and a list product joins a scanned line", async () => {
    const { context, page } = await openTill();
    await scanShirt(page);
    // Typed into the field: no scanner mark.
    expect(await status(page)).toMatch(/^Basic Tişört Siyah eklendi \(\d+(\.\d+)? ms\)$/);
    await scanShirt(page);
    expect(await rows(page).count()).toBe(1);
    expect(await quantities(page)).toEqual(["2"]);
    await page.getByText("Elle Satış (İsimle Ara)").click();
    await page.getByTestId("search-input").fill("tişört");
    await expect.poll(() => page.getByTestId("search-entry").count()).toBe(1);
    await page.keyboard.press("Enter");
    expect(await quantities(page)).toEqual(["3"]);
    expect(await status(page)).toBe("✓ Basic Tişört Siyah eklendi (₺299,90)");
    expect(await rows(page).first().getAttribute("data-selected")).toBe("true");
    // Search matches code, barcode, category and brand; "Tükendi" for no stock.
    for (const [text, count] of [["URN-100", 2], ["8690000000028", 1], ["pantolon", 1], ["PELVARO", 2], ["yok böyle", 0]] as const) {
      await page.getByTestId("search-input").fill(text);
      await expect.poll(() => page.getByTestId("search-entry").count()).toBe(count);
    }
    expect(await page.getByTestId("search-list").textContent()).toContain('"yok böyle" ile eşleşen ürün bulunamadı.');
    await page.getByTestId("search-input").fill("pantolon");
    expect(await page.getByTestId("search-entry").textContent()).toContain("Tükendi");
    await context.close();
  });

  it("outside the desktop program a code is never found and totals are the page's own", async () => {
    const { context, page } = await openApp(browser, { storage: signedIn(), route: "/pos", plainBrowser: true });
    await page.getByTestId("barcode-input").fill("8690000000011");
    await page.keyboard.press("Enter");
    await expect.poll(() => status(page)).toBe('"8690000000011" barkodlu ürün bulunamadı.');
    await context.close();
  });
});

describe("quantities, discount and totals", () => {
  it("quantity dialog limits, minus removes at 1, Delete removes the selected line", async () => {
    const { context, page } = await openTill();
    await scanShirt(page);
    for (const [typed, expected] of [["0", "1"], ["12000", "9999"], ["", "1"], ["7", "7"]] as const) {
      await page.keyboard.press("F2");
      const field = page.locator("#quantity-input");
      await field.waitFor();
      await field.fill(typed);
      await page.keyboard.press("Enter");
      await page.getByTestId("quantity-dialog").waitFor({ state: "detached" });
      expect(await quantities(page)).toEqual([expected]);
    }
    await page.getByTestId("cart-quantity").click();
    await page.getByRole("button", { name: "1x" }).click();
    await page.getByRole("button", { name: "Onayla (Enter)" }).click();
    expect(await quantities(page)).toEqual(["1"]);
    await page.getByRole("button", { name: "Azalt" }).first().click();
    expect(await rows(page).count()).toBe(0);
    await scanShirt(page);
    await enterCode(page, TROUSERS.barcode);
    await expect.poll(() => rows(page).count()).toBe(2);
    await page.getByTestId("barcode-input").blur();
    await page.keyboard.press("Delete");
    expect(await page.getByTestId("cart-name").allTextContents()).toEqual([SHIRT.name]);
    await context.close();
  });

  it("shows the core's totals; when they fail the last good ones stay greyed with a retry; the discount is capped at the gross amount", async () => {
    const { context, page } = await openTill();
    await scanShirt(page);
    await expect.poll(() => page.getByTestId("net-total").textContent()).toBe("₺299,90");
    expect(await page.getByTestId("vat-groups").textContent()).toContain("KDV %10 (Matrah: ₺272,64)₺27,26");
    expect((await callsOf(page, "calculate_cart")).at(-1)?.args).toMatchObject({ globalDiscount: 0, lines: [{ sku: "URN-1001", quantity: 1, line_discount: 0 }] });

    // The core cannot price the next change: the page invents no totals.
    await setAnswer(page, "calculate_cart", { err: "Finansal hesaplama taşma hatası" });
    await enterCode(page, TROUSERS.barcode);
    await expect.poll(() => rows(page).count()).toBe(2);
    await page.getByTestId("totals-error").waitFor();
    expect(await page.getByTestId("totals-error").textContent()).toContain("Finansal hesaplama taşma hatası");
    expect(await page.getByTestId("net-total").getAttribute("data-stale")).toBe("true");
    expect(await page.getByTestId("net-total").textContent()).toBe("₺299,90");
    // F8 asks for the totals first and records nothing without them.
    await page.keyboard.press("F8");
    await expect.poll(() => status(page)).toContain("Sepet tutarları alınamadı, satış kaydedilmedi");
    expect(await commandsOf(page)).not.toContain("record_sale");

    const both = { ...SHIRT_TOTALS, gross_total: 119940, net_total: 119940, tax_total: 10904, tax_exclusive_total: 109036 };
    await setAnswer(page, "calculate_cart", { ok: both });
    await page.getByTestId("totals-error").getByRole("button", { name: "Tekrar Dene" }).click();
    await expect.poll(() => page.getByTestId("net-total").textContent()).toBe("₺1.199,40");
    expect(await page.getByTestId("totals-error").count()).toBe(0);
    expect(await page.getByTestId("net-total").getAttribute("data-stale")).toBeNull();

    const discount = page.locator("#global-discount-input");
    for (const [typed, kurus] of [["5000", 119940], ["-3", 0], ["12.5", 1250]] as const) {
      await discount.fill(typed);
      await expect.poll(async () => (await callsOf(page, "calculate_cart")).at(-1)?.args.globalDiscount).toBe(kurus);
    }
    await context.close();
  });
});

describe("layout", () => {
  // Twelve lines with long names and ids, a large discount: at each common
  // till screen the totals and every payment button lie inside the window,
  // every line's name has room and its delete button is in view, and nothing
  // scrolls sideways.
  it.each([
    [1024, 768],
    [1280, 800],
    [1366, 768],
    [1920, 1080],
  ])("at %i×%i the totals and every payment button are in view, no sideways scroll", async (width, height) => {
    const lines = Array.from({ length: 12 }, (_, i) => ({
      ...item(SHIRT),
      variant_id: `prod-bebeed7c-5b1e-4c84-a1f0-${String(i).padStart(12, "0")}`,
      sku: `TS-${1000 + i}-LACIVERT-XXL`,
      product_name: `Oversize Pamuklu Kapüşonlu Sweatshirt Lacivert ${i + 1}`,
      sale_price: 1234567 + i,
    }));
    const items = lines.map((l, i) => ({
      line_id: `L-${i}`,
      variant_id: l.variant_id,
      sku: l.sku,
      product_name: l.product_name,
      unit_price: l.sale_price,
      quantity: 1 + (i % 3),
      tax_rate: 1000,
      line_discount: 0,
    }));
    const gross = items.reduce((a, l) => a + l.unit_price * l.quantity, 0);
    const { context, page } = await openTill({
      load_draft_cart: { ok: { items, global_discount: 123456789, updated_at: 1 } },
      calculate_cart: {
        ok: { ...SHIRT_TOTALS, gross_total: gross, global_discount: 99999999, total_discount: 99999999, net_total: gross - 99999999, lines: [] },
      },
    });
    await page.setViewportSize({ width, height });
    await expect.poll(() => rows(page).count()).toBe(12);
    await page.locator("#global-discount-input").fill("9.999.999,99");
    await expect.poll(() => page.getByTestId("discount-total").textContent()).not.toBe("₺0,00");
    await page.screenshot({ path: `${process.env.PELVARO_SCREENSHOTS ?? "/tmp"}/till-${width}x${height}.png` });
    const boxes = await page.evaluate(() => {
      const pick = (sel: string) => [...document.querySelectorAll<HTMLElement>(sel)];
      const targets = [
        ...pick('[data-testid="net-total"], [data-testid="gross-total"], [data-testid="discount-total"], [data-testid="taxable-total"], [data-testid="tax-total"]'),
        ...pick('[data-testid="totals-panel"] button[title*="[F8]"], [data-testid="totals-panel"] button[title*="[F9]"], [data-testid="totals-panel"] button[title*="[F10]"]'),
      ];
      return {
        count: targets.length,
        outside: targets
          .map((el) => ({ el: el.dataset.testid ?? el.title, r: el.getBoundingClientRect() }))
          .filter(({ r }) => r.left < 0 || r.top < 0 || r.right > window.innerWidth || r.bottom > window.innerHeight || r.width === 0)
          .map(({ el }) => el),
        sideways: pick("*").filter((el) => el.scrollWidth > el.clientWidth + 1 && getComputedStyle(el).overflowX !== "hidden" && getComputedStyle(el).overflowX !== "visible").map((el) => el.tagName + "." + el.className),
        page: document.documentElement.scrollWidth - window.innerWidth,
        // Names narrower than a dozen letters, or a delete button outside
        // the cart's own visible box.
        cramped: pick('[data-testid="cart-name"]').filter((el) => el.getBoundingClientRect().width < 100).length,
        hiddenDelete: (() => {
          const box = document.querySelector('[data-testid="cart-table"] .overflow-auto')!;
          const inner = box.getBoundingClientRect().left + box.clientWidth;
          return pick('[data-testid="cart-row"] button[title^="Kalemi sil"]').filter((b) => b.getBoundingClientRect().right > inner + 0.5).length;
        })(),
      };
    });
    expect(boxes).toEqual({ count: 8, outside: [], sideways: [], page: 0, cramped: 0, hiddenDelete: 0 });
    await context.close();
  });
});

describe("draft cart", () => {
  it("saves after the stored draft is read; a reload restores lines and the exact discount", async () => {
    const first = await openTill({ load_draft_cart: { ok: null, delayMs: 300 } });
    // The empty start-up cart never clears the stored draft.
    expect(await commandsOf(first.page)).not.toContain("clear_draft_cart");
    await scanShirt(first.page);
    await enterCode(first.page, TROUSERS.barcode);
    await expect.poll(() => rows(first.page).count()).toBe(2);
    await first.page.locator("#global-discount-input").fill("12.5");
    await expect.poll(async () => (await callsOf(first.page, "save_draft_cart")).at(-1)?.args.globalDiscount).toBe(1250);
    const saved = (await callsOf(first.page, "save_draft_cart")).at(-1)!.args;
    await first.context.close();

    const second = await openTill({ load_draft_cart: { ok: { items: saved.items, global_discount: 1250, updated_at: 1 } } });
    const page = second.page;
    await page.getByTestId("draft-banner").waitFor();
    expect(await page.getByTestId("draft-banner").textContent()).toContain("⚡ Otomatik Kurtarma: Yarım kalan satış sepetiniz başarıyla geri yüklendi.");
    expect(await page.getByTestId("cart-name").allTextContents()).toEqual([SHIRT.name, TROUSERS.name]);
    expect(await page.locator("#global-discount-input").inputValue()).toBe("12,5");
    await page.getByRole("button", { name: "Sepeti Sıfırla" }).click();
    expect(await rows(page).count()).toBe(0);
    expect(await page.getByTestId("draft-banner").count()).toBe(0);
    await expect.poll(() => commandsOf(page)).toContain("clear_draft_cart");
    await second.context.close();
  });
});

async function completionCalls(page: Page) {
  const names = ["get_next_invoice_number", "record_sale", "clear_draft_cart", "print_receipt"];
  const calls = await bridgeCalls(page);
  const start = calls.findIndex((c) => c.cmd === "get_next_invoice_number");
  return calls.slice(start).filter((c) => names.includes(c.cmd));
}

async function awaitSale(page: Page) {
  await expect.poll(() => status(page)).toBe("Fiş #K012026000000042 başarıyla kesildi.");
}

describe("completion", () => {
  it.each<[string, string, (page: Page) => Promise<void>]>([
    ["CASH", "PERAKENDE SATIŞ FİŞİ (CASH)", async (page) => page.keyboard.press("F8")],
    [
      "CARD",
      "PERAKENDE SATIŞ FİŞİ (CARD)",
      async (page) => {
        await page.keyboard.press("F9");
        await page.getByTestId("payment-dialog").waitFor();
        await focused(page, '[data-testid="payment-confirm"]');
        await page.keyboard.press("Enter");
      },
    ],
    [
      "QR",
      "PERAKENDE SATIŞ FİŞİ (QR)",
      async (page) => {
        await page.keyboard.press("F9");
        await page.getByRole("button", { name: "Karekod / FAST" }).click();
        const qr = page.getByAltText("FAST TR Karekod");
        await qr.waitFor();
        expect(await qr.getAttribute("data-qr-text")).toMatch(/\/fast-pay\?tutar=299\.90&para=TRY&ref=POS-\d{6}$/);
        await page.getByTestId("payment-confirm").click();
      },
    ],
  ])("%s: number, sale, draft, receipt in this order with the tables' payloads", async (method, title, pay) => {
    const { context, page } = await openTill();
    await scanShirt(page);
    await expect.poll(() => page.getByTestId("net-total").textContent()).toBe("₺299,90");
    await pay(page);
    await awaitSale(page);
    const calls = await completionCalls(page);
    expect(calls.map((c) => c.cmd)).toEqual(["get_next_invoice_number", "record_sale", "clear_draft_cart", "print_receipt"]);
    expect(calls[0]!.args).toEqual({ registerCode: "K01" });
    const sale = calls[1]!.args.sale as Record<string, unknown>;
    expect(sale).toMatchObject({
      receipt_no: "K012026000000042",
      total_gross: 29990,
      total_vat: 2726,
      total_discount: 0,
      payment_method: method,
      account_id: null,
      items: [
        { variant_id: "prod-1", barcode: "URN-1001", item_name: SHIRT.name, quantity: 1, unit_price: 29990, vat_rate: 1000, vat_amount: 2726, line_total: 29990 },
      ],
    });
    const id = String(sale.id);
    expect(id).toMatch(/^sale-[0-9a-f-]{36}$/);
    expect((sale.items as { id: string }[])[0]!.id).toBe(`item-${id.slice(5)}-0`);
    expect(Math.abs(Number(sale.created_at) - Date.now() / 1000)).toBeLessThan(60);
    expect(calls[3]!.args.job).toEqual({
      target: { type: "usb", config: { printer_name: RECEIPT_PRINTER } },
      store_name: "Moda Butik Kadıköy",
      title,
      receipt_no: "K012026000000042",
      cashier: "Kasa #K01",
      items: [{ name: SHIRT.name, quantity: 1, unit_price_kurus: 29990, total_kurus: 29990, vat_rate: 1000 }],
      gross_total_kurus: 29990,
      discount_total_kurus: 0,
      vat_total_kurus: 2726,
      net_total_kurus: 29990,
      vat_breakdown: [{ rate_percent: "%10", taxable_kurus: 27264, tax_kurus: 2726 }],
      cut_paper: true,
      open_drawer: method === "CASH",
      header_note: "*** HOŞ GELDİNİZ ***",
      footer_note: "Mali değeri yoktur - Bilgi fişidir.\nBizi tercih ettiğiniz için teşekkür ederiz!\nDeğişim ve iade için fişinizi saklayınız (14 Gün).",
      // The shop's address and tax number are blank until it enters its own.
      address: null,
      phone: null,
      tax_id: null,
    });
    expect(await rows(page).count()).toBe(0);
    expect(await page.locator("[data-notice-type=success] .notice-title").textContent()).toBe("Satış Başarıyla Tamamlandı!");
    await context.close();
  });

  it("a sale the core kept without its documents is told as such, with the reason, never as complete", async () => {
    const reason = "SQLite Veritabanı Hatası: UNIQUE constraint failed: invoices.invoice_no";
    const { context, page } = await openTill({ record_sale: { ok: { event_id: "e", documents_error: reason } } });
    await scanShirt(page);
    await expect.poll(() => page.getByTestId("net-total").textContent()).toBe("₺299,90");
    await page.keyboard.press("F8");
    await awaitSale(page);
    const notice = page.locator("[data-notice-type=warning]");
    await expect.poll(() => notice.locator(".notice-title").textContent()).toBe("Satış belgesiz kaydedildi");
    expect(await notice.textContent()).toContain(reason);
    expect(await page.locator("[data-notice-type=success]").count()).toBe(0);
    await context.close();
  });

  it("credit sale: customer dialog; over the limit only Vazgeç is offered; the core's refusal is told without its marker and keeps the cart", async () => {
    const limitText = "Doğrulama Hatası: LIMIT_EXCEEDED: Müşteri kredi limiti aşıldı (Yeni Bakiye: 349.90 TL, Limit: 100.00 TL).";
    const { context, page } = await openTill({ record_sale: { err: limitText } });
    await scanShirt(page);
    await expect.poll(() => page.getByTestId("net-total").textContent()).toBe("₺299,90");
    // Credit without a customer opens the customer dialog instead.
    await page.getByRole("button", { name: "Müşteri Cari / Veresiye Satış [F10]" }).click();
    await page.getByTestId("payment-confirm").click();
    await page.getByTestId("customer-dialog").waitFor();
    // The accounts arrive after the dialog opens.
    await expect.poll(() => page.getByTestId("customer-row").count()).toBe(1);
    await page.getByTestId("customer-row").click();
    await expect.poll(() => page.getByTestId("payment-customer").textContent()).toContain("= Yeni Borç₺349,90");
    await page.getByTestId("payment-confirm").click();
    const question = page.getByRole("alertdialog");
    await question.waitFor();
    expect(await question.locator("#confirm-title").textContent()).toBe("Kredi Limiti Aşımı");
    // The core decides the limit: its reason without its marker, and with
    // no manager's PIN configured (the reason names none) only Vazgeç.
    const shown = "Doğrulama Hatası: Müşteri kredi limiti aşıldı (Yeni Bakiye: 349.90 TL, Limit: 100.00 TL).";
    expect(await question.locator(".confirm-message").textContent()).toBe(shown);
    expect(await question.locator('[data-confirm="yes"]').count()).toBe(0);
    expect(await question.getByTestId("manager-pin").count()).toBe(0);
    await question.getByRole("button", { name: "Vazgeç" }).click();
    await expect.poll(() => page.getByRole("alertdialog").count()).toBe(0);
    await expect.poll(() => status(page)).toBe(`Tahsilat Hatası: ${shown}`);
    const calls = await callsOf(page, "record_sale");
    expect(calls.length).toBe(1);
    expect(calls[0]!.args).not.toHaveProperty("managerPin");
    expect(calls[0]!.args.sale).toMatchObject({ payment_method: "VERESIYE", account_id: "acc-1" });
    expect(await rows(page).count()).toBe(1);
    expect(await page.getByTestId("topbar-customer").textContent()).toContain("Zeynep Aksoy");
    expect(await commandsOf(page)).not.toContain("print_receipt");

    // Accepted the next time: the receipt title names the customer.
    await setAnswer(page, "record_sale", { ok: { event_id: "e" } });
    await page.getByRole("button", { name: "Veresiye Yaz: Zeynep Aksoy" }).click();
    await page.getByTestId("payment-confirm").click();
    await awaitSale(page);
    expect((await callsOf(page, "print_receipt"))[0]!.args.job).toMatchObject({ title: "PERAKENDE SATIŞ FİŞİ (VERESIYE - Zeynep Aksoy)", open_drawer: false });
    expect(await page.locator("[data-notice-type=success] .notice-message").textContent()).toBe(
      "Zeynep Aksoy cari hesabına ₺299,90 borç işlendi. Fiş #K012026000000042",
    );
    await expect.poll(() => page.getByTestId("topbar-customer").count()).toBe(0);
    await context.close();
  });

  it("one completion at a time; a failed receipt keeps the sale and offers to print again without a dialog", async () => {
    const { context, page } = await openTill({
      record_sale: { ok: { event_id: "e" }, delayMs: 300 },
      print_receipt: { err: "CUPS Yazdırma Hatası: Yazıcı açılamadı" },
    });
    await scanShirt(page);
    await expect.poll(() => page.getByTestId("net-total").textContent()).toBe("₺299,90");
    await page.keyboard.press("F8");
    await page.keyboard.press("F8");
    // A notice beside the cart, not a dialog in the way of the next sale.
    const notice = page.getByTestId("print-failure");
    await notice.waitFor();
    expect(await notice.textContent()).toContain("CUPS Yazdırma Hatası: Yazıcı açılamadı");
    expect(await page.getByRole("alertdialog").count()).toBe(0);
    expect((await callsOf(page, "record_sale")).length).toBe(1);
    expect(await rows(page).count()).toBe(0);
    await setAnswer(page, "print_receipt", { ok: { success: true } });
    await notice.getByRole("button", { name: "Tekrar Yazdır" }).click();
    await expect.poll(() => page.getByTestId("print-failure").count()).toBe(0);
    await expect.poll(async () => (await callsOf(page, "print_receipt")).length).toBe(2);
    const jobs = (await callsOf(page, "print_receipt")).map((c) => c.args.job);
    expect(jobs[1]).toEqual(jobs[0]);
    await context.close();
  });

  it("a stock shortfall asks first; declining records nothing", async () => {
    const { context, page } = await openTill();
    await enterCode(page, TROUSERS.barcode);
    await expect.poll(() => rows(page).count()).toBe(1);
    await expect.poll(() => page.getByTestId("net-total").textContent()).not.toBe("₺0,00");
    await page.keyboard.press("F8");
    const question = page.getByRole("alertdialog");
    await question.waitFor();
    expect(await question.locator("#confirm-title").textContent()).toBe("Yetersiz Stok Uyarısı");
    expect(await page.getByTestId("stock-shortfalls").textContent()).toContain("Slim PantolonSepetteki Miktar: 1 AdetMevcut 0➔Kalan -1");
    await page.getByRole("button", { name: "Vazgeç" }).click();
    await sleep(100);
    expect(await commandsOf(page)).not.toContain("record_sale");
    expect(await rows(page).count()).toBe(1);
    await context.close();
  });

  it("a retry after a failed answer sends the same sale under the same number and id, also after the cart changed", async () => {
    const { context, page } = await openTill({ record_sale: { err: "bridge HTTP 502" } });
    await scanShirt(page);
    await expect.poll(() => page.getByTestId("net-total").textContent()).toBe("₺299,90");
    await page.keyboard.press("F8");
    await expect.poll(() => status(page)).toBe("Tahsilat Hatası: bridge HTTP 502");
    await page.keyboard.press("F8");
    await expect.poll(async () => (await callsOf(page, "record_sale")).length).toBe(2);
    await expect.poll(() => status(page)).toBe("Tahsilat Hatası: bridge HTTP 502");
    // The cart changes: still the same cart's sale, under the same number
    // (the core answers a sale it already holds under the id).
    const two = { ...SHIRT_TOTALS, gross_total: 59980, net_total: 59980, tax_total: 5452, tax_exclusive_total: 54528 };
    await setAnswer(page, "calculate_cart", { ok: two });
    await scanShirt(page);
    await expect.poll(() => quantities(page)).toEqual(["2"]);
    await setAnswer(page, "record_sale", { ok: { event_id: "e" } });
    await expect.poll(() => page.getByTestId("net-total").textContent()).toBe("₺599,80");
    await page.keyboard.press("F8");
    await awaitSale(page);
    const sales = (await callsOf(page, "record_sale")).map((c) => c.args.sale as { id: string; receipt_no: string; created_at: number; total_gross: number });
    expect(sales[1]).toEqual(sales[0]);
    expect(sales[2]).toMatchObject({ id: sales[0]!.id, receipt_no: sales[0]!.receipt_no, total_gross: 59980 });
    expect((await callsOf(page, "get_next_invoice_number")).length).toBe(1);
    // The draft carried the sale's id.
    expect((await callsOf(page, "save_draft_cart")).at(-1)?.args).toMatchObject({ saleId: sales[0]!.id });
    // The stock check asked about the cart's own line; the catalog was read
    // only when the till opened.
    expect((await callsOf(page, "lookup_barcode")).map((c) => c.args.barcode)).toContain(SHIRT.code);
    expect((await callsOf(page, "erp_list_products")).length).toBe(1);
    await context.close();
  });

  it("labels carry the line's barcode, colour and size and go to the store's label printer", async () => {
    const variant = {
      ...item(SHIRT),
      variant_id: "var-1",
      sku: "TS-001-SYH-M",
      model_code: "TS-001",
      barcode: "8691234567890",
      attribute_values: '{"Beden":"M","Renk":"Siyah"}',
    };
    const { context, page } = await openTill(
      { lookup_barcode: { byArg: "barcode", answers: { "8691234567890": { ok: variant }, "TS-001-SYH-M": { ok: variant } }, otherwise: { ok: null } } },
      { pelvaro_store_settings: JSON.stringify({ labelPrinterName: "Zebra_ZD220" }) },
    );
    await enterCode(page, "8691234567890");
    await expect.poll(() => rows(page).count()).toBe(1);
    await page.getByRole("button", { name: "ZPL" }).click();
    await expect.poll(() => status(page)).toBe("ZPL etiket yazdırıldı.");
    expect((await callsOf(page, "print_variant_labels"))[0]!.args).toEqual({
      target: { type: "usb", config: { printer_name: "Zebra_ZD220" } },
      format: "zpl",
      labels: [{ product_name: SHIRT.name, model_code: "TS-001", color: "Siyah", size: "M", price_tl: "299.90", barcode: "8691234567890", quantity: 1 }],
    });
    await setAnswer(page, "print_variant_labels", { err: "Şablon doldurma (render) hatası: x" });
    await page.getByRole("button", { name: "TSPL" }).click();
    await expect.poll(() => status(page)).toBe("Etiket Hatası: Şablon doldurma (render) hatası: x");
    await context.close();
  });
});

describe("the barcode field at rest", () => {
  it("after a quiet while it gives up the focus, looks the same, and the next keys act as in the empty field", async () => {
    const { context, page } = await openTill();
    await scanShirt(page);
    const field = page.getByTestId("barcode-input");
    await expect.poll(() => field.getAttribute("data-resting"), { timeout: 40_000, interval: 500 }).toBe("");
    expect(await page.evaluate(() => document.activeElement === document.body)).toBe(true);
    expect(await page.getByTestId("resting-caret").isVisible()).toBe(true);
    // Backspace stays the field's own: the line is not dropped.
    await page.keyboard.press("Backspace");
    expect(await rows(page).count()).toBe(1);
    expect(await page.evaluate(() => document.activeElement?.getAttribute("data-testid"))).toBe("barcode-input");
    expect(await page.getByTestId("resting-caret").isVisible()).toBe(false);
    // Typed text reaches the field, and Enter adds the code.
    await page.keyboard.press("Escape");
    await expect.poll(() => field.getAttribute("data-resting"), { timeout: 40_000, interval: 500 }).toBe("");
    await page.keyboard.type(SHIRT.code, { delay: 80 });
    expect(await field.inputValue()).toBe(SHIRT.code);
    await page.keyboard.press("Enter");
    await expect.poll(() => quantities(page)).toEqual(["2"]);
    await context.close();
  });
});

describe("reads that fail", () => {
  it("a failed product or customer list shows its error and a retry shows the list; a failed draft or totals read is told", async () => {
    const { context, page } = await openTill({
      erp_list_products: { err: "Veritabanı kilitli" },
      erp_list_accounts: { err: "Cari hesaplar okunamadı" },
      load_draft_cart: { err: "Taslak dosyası okunamadı" },
    });
    const products = page.getByTestId("load-error").filter({ hasText: "Ürün listesi yüklenemedi:" });
    await products.waitFor();
    expect(await products.getByTestId("load-error-text").textContent()).toBe("Veritabanı kilitli");
    await expect.poll(() => status(page)).toBe("Kayıtlı sepet okunamadı: Taslak dosyası okunamadı");
    await setAnswer(page, "erp_list_products", FOUND);
    await products.getByRole("button", { name: "Tekrar Dene" }).click();
    await expect.poll(() => products.count()).toBe(0);
    await page.getByText("Elle Satış (İsimle Ara)").click();
    await page.getByTestId("search-input").fill("pantolon");
    await expect.poll(() => page.getByTestId("search-entry").count()).toBe(1);
    await page.getByTestId("search-input").fill("");
    await page.getByText("Barkod Modu").click();

    await page.getByTitle("Müşteri Seç [F10]").click();
    const dialog = page.getByTestId("customer-dialog");
    const customers = dialog.getByTestId("load-error");
    await customers.waitFor();
    expect(await customers.textContent()).toContain("Müşteri listesi yüklenemedi:");
    expect(await customers.getByTestId("load-error-text").textContent()).toBe("Cari hesaplar okunamadı");
    // Not an empty customer list.
    expect(await dialog.getByText("Müşteri bulunamadı").count()).toBe(0);
    await setAnswer(page, "erp_list_accounts", { ok: [CUSTOMER] });
    await customers.getByRole("button", { name: "Tekrar Dene" }).click();
    await expect.poll(() => dialog.getByTestId("customer-row").count()).toBe(1);
    expect(await dialog.getByTestId("customer-row").textContent()).toContain("+₺50,00 (Borçlu)");
    await page.keyboard.press("Escape");

    await setAnswer(page, "calculate_cart", { err: "Finansal hesaplama taşma hatası" });
    await scanShirt(page);
    await page.getByTestId("totals-error").waitFor();
    await expect.poll(() => page.getByTestId("notices").textContent()).toContain("KDV Hesabı Alınamadı");
    expect(await page.getByTestId("notices").textContent()).toContain("Finansal hesaplama taşma hatası");
    await context.close();
  });
});
