import { describe, expect, it } from "vitest";
import type { AccountRow } from "../../src/bridge/types";
import { positiveKurus } from "../../src/lib/money";
import { activeBadge, affectsCash, balanceText, cardPayload, cardRefusal, formFromRow, isRetailAccount, matchesSearch, newCardForm, sameCard, shopBalances, summarize } from "../../src/pages/accounts/accountLogic";

const row = (over: Partial<AccountRow>): AccountRow => ({
  id: "a",
  account_type: "CUSTOMER",
  code: "CAR-1",
  name: "Ada Giyim",
  tax_office: null,
  tax_number: null,
  phone: null,
  email: null,
  address: null,
  credit_limit: 0,
  current_balance: 0,
  is_active: true,
  created_at: 0,
  ...over,
});

describe("account page arithmetic", () => {
  it("summary counts only owed customer balances and owing supplier balances", () => {
    const s = summarize([
      row({ current_balance: 12000 }),
      row({ current_balance: -500 }),
      row({ account_type: "SUPPLIER", current_balance: -30000 }),
      row({ account_type: "SUPPLIER", current_balance: 700, is_active: false }),
    ]);
    expect(s).toEqual({ receivables: 12000, payables: 30000, net: -18000, activeCustomers: 2, activeSuppliers: 1 });
  });

  it("the cards' money is the shop's; a count outside the type filter says so", () => {
    expect(shopBalances({ total_customer_receivables_kurus: 125000, total_supplier_payables_kurus: 40000 })).toEqual({ receivables: 125000, payables: 40000, net: 85000 });
    expect(shopBalances(null)).toBeNull();
    expect([activeBadge(3, "CUSTOMER", "ALL"), activeBadge(0, "SUPPLIER", "CUSTOMER"), activeBadge(2, "SUPPLIER", "SUPPLIER")]).toEqual([
      "3 Aktif Müşteri",
      "Tedarikçi sayısı filtre dışında",
      "2 Aktif Tedarikçi",
    ]);
  });

  it("a stored card holds a save's fields only when every one is the same", () => {
    const stored = row({ code: "CAR-1", name: "Ada", phone: null, credit_limit: 0 });
    const sent = { ...cardPayload({ ...formFromRow(stored) })! };
    expect(sameCard(stored, sent)).toBe(true);
    expect(sameCard(stored, { ...sent, phone: "0532" })).toBe(false);
    expect(sameCard(stored, { ...sent, name: "Ada Tekstil" })).toBe(false);
  });

  it.each([
    [123450, "₺1.234,50 (Borçlu)"],
    [-500, "₺5,00 (Alacaklı)"],
    [0, "₺0,00"],
  ])("balance %d reads %s", (k, text) => expect(balanceText(k)).toBe(text));

  it.each([
    ["ada", true],
    ["car-1", true],
    ["0532", true],
    ["123", true],
    [" ADA ", true],
    ["zeynep", false],
  ])("search %j matches %s", (q, hit) => expect(matchesSearch(row({ phone: "0532 111", tax_number: "1234567890" }), q)).toBe(hit));

  // The number forms table: Turkish grouping and decimal comma, and the plain point.
  it.each([
    ["", 0],
    ["12345", 1234500],
    ["99.999", 9999900],
    ["1.234,56", 123456],
    ["1234,56", 123456],
    ["1234.56", 123456],
  ])("credit limit %j is sent as %d kuruş", (text, kurus) => {
    const p = cardPayload({ ...newCardForm(() => 0), name: " Ada ", credit_limit_tl: text });
    expect(p).toMatchObject({ name: "Ada", code: "CAR-M-100", credit_limit: kurus, phone: null });
  });

  it.each(["abc", "1.2.3", "12,34,5"])("an unreadable credit limit %j is refused in words, never sent as 0", (text) => {
    const form = { ...newCardForm(() => 0), name: "Ada", credit_limit_tl: text };
    expect(cardPayload(form)).toBeNull();
    expect(cardRefusal(form)).toBe(`Kredi limiti okunamadı: "${text}" (örnek: 15.000 veya 1.234,56).`);
  });

  it("an edited card shows its limit as it is typed and sends it back unchanged", () => {
    const form = formFromRow(row({ credit_limit: 1234567 }));
    expect(form.credit_limit_tl).toBe("12.345,67");
    expect(cardPayload(form)?.credit_limit).toBe(1234567);
  });

  it("a card without a name or code is not sent", () => {
    expect(cardPayload({ ...newCardForm(), name: "  " })).toBeNull();
    expect(cardPayload({ ...newCardForm(), name: "x", code: " " })).toBeNull();
  });

  it("the retail card is protected by id or by code; only a customer debit note keeps cash still", () => {
    expect(isRetailAccount({ id: "acc-retail-generic", code: "X" })).toBe(true);
    expect(isRetailAccount({ id: "z", code: "CAR-PERAKENDE" })).toBe(true);
    expect(isRetailAccount({ id: "z", code: "CAR-1" })).toBe(false);
    expect(affectsCash("CUSTOMER", "PAYMENT")).toBe(false);
    expect([affectsCash("CUSTOMER", "COLLECTION"), affectsCash("SUPPLIER", "PAYMENT"), affectsCash("SUPPLIER", "COLLECTION")]).toEqual([true, true, true]);
  });

  // A payment amount is read as typed into kuruş; what is no positive amount
  // (or rounds to no kuruş) is refused.
  it.each([
    ["", null],
    ["0", null],
    ["-3", null],
    ["x", null],
    ["0.004", null],
    ["0,004", null],
    ["0,01", 1],
    ["25.5", 2550],
    ["1.234,56", 123456],
    ["1234,56", 123456],
    ["1234.56", 123456],
  ])("payment amount %j reads %s kuruş", (t, v) => expect(positiveKurus(t)).toBe(v));
});
