import { describe, expect, it } from "vitest";
import type { AccountRow } from "../../src/bridge/types";
import { affectsCash, balanceText, cardPayload, isRetailAccount, matchesSearch, newCardForm, positiveLira, summarize } from "../../src/pages/accounts/accountLogic";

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

  it.each([
    ["", 0],
    ["12345", 1234500],
    ["99.999", 10000],
    ["abc", 0],
  ])("credit limit %j is sent as %d kuruş", (text, kurus) => {
    const p = cardPayload({ ...newCardForm(() => 0), name: " Ada ", credit_limit_tl: text });
    expect(p).toMatchObject({ name: "Ada", code: "CAR-M-100", credit_limit: kurus, phone: null });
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

  it.each([
    ["", null],
    ["0", null],
    ["-3", null],
    ["x", null],
    ["0.004", 0.004],
  ])("payment amount %j reads %s", (t, v) => expect(positiveLira(t)).toBe(v));
});
