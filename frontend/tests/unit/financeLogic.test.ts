import { describe, expect, it } from "vitest";
import type { ExpenseRow } from "../../src/bridge/types";
import { expenseVisible } from "../../src/pages/finance/financeLogic";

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
