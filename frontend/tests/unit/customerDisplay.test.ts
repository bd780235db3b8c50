import { describe, expect, it } from "vitest";
import { cleanStoreName, emptySnapshot, receiptUrl } from "../../src/pages/customer-display/displayText";
import { vatRatePointText } from "../../src/lib/rates";
import { dwellSeconds } from "../../src/pages/customer-display/usePromoCarousel";
import { DEFAULT_PROMOS, normalisePromos, PERMANENT_PROMO_ID } from "../../src/lib/promoCards";

describe("store name on the display", () => {
  it.each<[unknown, string]>([
    ["Moda Tekstil Mağazası", "Moda"],
    ["Tekstil", "PELVARO"],
    ["Tekstil Merkezi Ankara", "Ankara"],
    ["TEKSTİL MERKEZİ  İzmir", "İzmir"],
    ["Pelvaro Mağazacılık & Tekstil", "Pelvaro Mağazacılık &"],
    ["  Butik   Ela  ", "Butik Ela"],
    ["", "PELVARO"],
    [undefined, "PELVARO"],
  ])("%j → %j", (name, cleaned) => expect(cleanStoreName(name)).toBe(cleaned));
});

describe("display texts", () => {
  it.each([
    [1000, "%10"],
    [1050, "%10.5"],
    [0, "%0"],
  ])("VAT %d", (bp, text) => expect(vatRatePointText(bp)).toBe(text));
  it("receipt address from the net total and the pieces", () => {
    const s = emptySnapshot(1);
    s.totals.net_total_kurus = 12345;
    s.items = [1, 2].map((q, i) => ({ line_id: `L${i}`, sku: "S", product_name: "P", quantity: q, unit_price_kurus: 1, line_total_kurus: 1, tax_rate: 0, variant_details: null }));
    expect(receiptUrl(s, "https://m.test")).toBe("https://m.test/sepet?tutar=123.45&adet=3");
  });
});

describe("promotion cards", () => {
  it("the permanent card always leads; permanent cards of the input are dropped; the trade word is replaced", () => {
    const list = normalisePromos([
      { id: PERMANENT_PROMO_ID, title: "x" },
      { id: "p-1", isPermanent: true, title: "y" },
      { id: "p-2", title: "Tekstil & Triko", subtitle: "En iyi tekstil ürünleri" },
      { id: "p-3", title: "TEKSTİL Günleri", subtitle: "" },
    ]);
    expect(list.map((c) => c.id)).toEqual([PERMANENT_PROMO_ID, "p-2", "p-3"]);
    expect(list[1]).toMatchObject({ title: "Sezon Triko", subtitle: "En iyi mağaza ürünleri" });
    expect(list[2]!.title).toBe("Sezon Günleri");
    expect(normalisePromos("nope").map((c) => c.id)).toEqual([PERMANENT_PROMO_ID]);
    expect(DEFAULT_PROMOS.map((c) => c.id)).toEqual([PERMANENT_PROMO_ID, "promo-1", "promo-2", "promo-3", "promo-4"]);
  });
  it.each([
    [6, undefined, 6],
    [6, "https://x", 14],
    [20, "https://x", 20],
  ])("interval %d with qr %s dwells %d s", (interval, qrUrl, dwell) => {
    expect(dwellSeconds({ ...DEFAULT_PROMOS[1]!, qrUrl }, interval)).toBe(dwell);
  });
});
