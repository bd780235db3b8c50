import { describe, expect, it } from "vitest";
import type { ExpenseRow } from "../../src/bridge/types";
import { defaultTill, expenseVisible } from "../../src/pages/finance/financeLogic";

const e: ExpenseRow = {
  id: "x",
  category_id: "exp-kira",
  category_name: "Kira Giderleri",
  cash_bank_account_id: "cb-01",
  account_name: "Merkez Nakit Kasa",
  amount: 100,
  expense_date: 0,
  receipt_no: "FS-88421",
  description: "Ocak kirası",
};

describe("expense filter", () => {
  it.each([
    [{ categoryId: "ALL", accountId: "ALL", search: "" }, true],
    [{ categoryId: "exp-diger", accountId: "ALL", search: "" }, false],
    [{ categoryId: "ALL", accountId: "cb-02", search: "" }, false],
    [{ categoryId: "exp-kira", accountId: "cb-01", search: "fs-88" }, true],
    [{ categoryId: "ALL", accountId: "ALL", search: "KİRA" }, true],
    [{ categoryId: "ALL", accountId: "ALL", search: " kirası" }, true],
    [{ categoryId: "ALL", accountId: "ALL", search: " ocak" }, true],
    [{ categoryId: "ALL", accountId: "ALL", search: "   " }, true],
  ])("%j → %s", (f, hit) => expect(expenseVisible(e, f)).toBe(hit));
});

describe("the till an expense is paid from unless chosen", () => {
  const row = (id: string, account_type: "CASH" | "BANK" | "POS", is_default = false) => ({ id, account_type, is_default });
  it.each<[string, ReturnType<typeof row>[], string | undefined]>([
    ["the default cash till, though a bank comes first by code", [row("cb-00", "BANK"), row("cb-02", "CASH"), row("cb-01", "CASH", true)], "cb-01"],
    ["a bank marked default is no till", [row("cb-00", "BANK", true), row("cb-03", "CASH")], "cb-03"],
    ["the first till without a default", [row("cb-00", "BANK"), row("cb-05", "CASH"), row("cb-06", "CASH")], "cb-05"],
    ["the first account when there is no till", [row("cb-00", "BANK"), row("cb-07", "POS")], "cb-00"],
    ["nothing without accounts", [], undefined],
  ])("%s", (_n, rows, id) => expect(defaultTill(rows)?.id).toBe(id));
});
