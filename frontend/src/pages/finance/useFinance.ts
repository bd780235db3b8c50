// What the cash and expense page holds and does: the money accounts, the
// expense categories and expenses, the filters, the two forms and the core
// commands behind each button.
import { useEffect, useMemo, useState } from "react";
import * as commands from "../../bridge/commands";
import { errorText } from "../../bridge/invoke";
import { isDesktopShell } from "../../bridge/shell";
import type { CashBankAccountRow, ExpenseCategoryRow, ExpenseRow, MoneyAccountType } from "../../bridge/types";
import { useLoaded } from "../../components/loaded";
import { useToast } from "../../components/notices";
import { useWriteOnce } from "../../components/write";
import { formatKurus, optionalKurus, positiveKurus } from "../../lib/money";
import { BUILTIN_CATEGORIES, defaultTill, expenseVisible, isSentAccount, isSentExpense } from "./financeLogic";

export type Tab = "ALL" | MoneyAccountType;

export interface AccountForm {
  account_type: MoneyAccountType;
  name: string;
  code: string;
  currency: string;
  opening: string;
}
export interface ExpenseForm {
  category_id: string;
  cash_bank_account_id: string;
  amount: string;
  receipt_no: string;
  description: string;
}
export const startAccountForm = (): AccountForm => ({ account_type: "CASH", name: "", code: "", currency: "TRY", opening: "0" });
const orNull = (t: string) => (t.trim() === "" ? null : t.trim());
const NO_ACCOUNTS: CashBankAccountRow[] = [];
const NO_EXPENSES: ExpenseRow[] = [];
const loadMoneyAccounts = async () => (isDesktopShell() ? commands.erpListCashBankAccounts() : NO_ACCOUNTS);
const loadExpenseRows = async () => (isDesktopShell() ? commands.erpListExpenses(200) : NO_EXPENSES);
// The core's categories; the built-in ones when it holds none.
async function loadCategoryRows(): Promise<ExpenseCategoryRow[]> {
  if (!isDesktopShell()) return BUILTIN_CATEGORIES;
  const rows = await commands.erpListExpenseCategories();
  return rows.length > 0 ? rows : BUILTIN_CATEGORIES;
}

export function useFinance() {
  const toast = useToast();
  const accountList = useLoaded(loadMoneyAccounts, NO_ACCOUNTS);
  const categoryList = useLoaded(loadCategoryRows, BUILTIN_CATEGORIES);
  const expenseList = useLoaded(loadExpenseRows, NO_EXPENSES);
  const accounts = accountList.data;
  const categories = categoryList.data;
  const expenses = expenseList.data;
  const loadAccounts = accountList.reload;
  const loadExpenses = expenseList.reload;
  const loadingAccounts = accountList.loading;
  const loadingExpenses = expenseList.loading;
  const [tab, setTab] = useState<Tab>("ALL");
  const [search, setSearch] = useState("");
  const [categoryFilter, setCategoryFilter] = useState("ALL");
  const [accountFilter, setAccountFilter] = useState("ALL");
  const [accountForm, setAccountForm] = useState<AccountForm | null>(null);
  const accountWrite = useWriteOnce();
  const expenseWrite = useWriteOnce();
  const [expenseForm, setExpenseForm] = useState<ExpenseForm>({ category_id: "exp-kira", cash_bank_account_id: "", amount: "1500", receipt_no: "", description: "" });
  const [expenseOpen, setExpenseOpen] = useState(false);

  const loadAll = () => {
    void loadAccounts();
    void categoryList.reload();
    void loadExpenses();
  };
  // The form's first choices once the lists are known: the default till, the first category.
  useEffect(() => {
    const till = defaultTill(accounts);
    if (till) setExpenseForm((f) => (f.cash_bank_account_id ? f : { ...f, cash_bank_account_id: till.id }));
  }, [accounts]);
  useEffect(() => {
    if (categories.length > 0) setExpenseForm((f) => (categories.some((c) => c.id === f.category_id) ? f : { ...f, category_id: categories[0]!.id }));
  }, [categories]);

  const tabAccounts = tab === "ALL" ? accounts : accounts.filter((a) => a.account_type === tab);
  const visibleExpenses = useMemo(
    () => expenses.filter((e) => expenseVisible(e, { categoryId: categoryFilter, accountId: accountFilter, search })),
    [expenses, categoryFilter, accountFilter, search],
  );

  const saveAccount = async () => {
    if (!accountForm) return;
    const name = accountForm.name.trim();
    if (name === "") {
      toast.warning("Eksik Bilgi", "Lütfen hesap adını girin.");
      return;
    }
    const code = accountForm.code.trim();
    const opening = optionalKurus(accountForm.opening);
    if (opening === null) {
      toast.warning("Geçersiz Tutar", `Açılış bakiyesi okunamadı: "${accountForm.opening.trim()}" (örnek: 1.234,56 veya 1234,56).`);
      return;
    }
    const payload = {
      account_type: accountForm.account_type,
      name,
      ...(code ? { code } : {}),
      currency: accountForm.currency || "TRY",
      initial_balance: opening,
    };
    const before = new Set(accounts.map((a) => a.id));
    await accountWrite.run({
      write: () => commands.erpCreateCashBankAccount(payload),
      landed: async () => (await commands.erpListCashBankAccounts()).some((a) => isSentAccount(a, payload, before)),
      done: async () => {
        toast.success("Hesap Eklendi", `"${name}" hesabı başarıyla tanımlandı.`);
        setAccountForm(null);
        await loadAccounts();
      },
      failed: async (e) => {
        toast.error("Hata", `Hesap eklenemedi: ${errorText(e)}`);
        await loadAccounts();
      },
    });
  };

  const deleteAccount = async (a: CashBankAccountRow) => {
    if (a.is_default) {
      toast.warning("Silinemez", "Varsayılan hesap silinemez.");
      return;
    }
    if (!window.confirm(`"${a.name}" hesabını silmek istediğinize emin misiniz? (Hareket kaydı bulunan hesap silinmez.)`)) return;
    try {
      await commands.erpDeleteCashBankAccount(a.id);
      toast.success("Hesap Silindi", `"${a.name}" hesabı kaldırıldı.`);
      await loadAccounts();
    } catch (e) {
      toast.error("Hata", `Hesap silinemedi: ${errorText(e)}`);
    }
  };

  const saveExpense = async () => {
    const kurus = positiveKurus(expenseForm.amount);
    if (kurus === null) {
      toast.warning("Geçersiz Tutar", "Lütfen geçerli bir masraf tutarı girin.");
      return;
    }
    const accountId = expenseForm.cash_bank_account_id || defaultTill(accounts)?.id;
    if (!accountId) {
      toast.warning("Kasa Seçilmedi", "Lütfen masrafın ödendiği kasayı seçin.");
      return;
    }
    const input = {
      categoryId: expenseForm.category_id || categories[0]?.id || "exp-kira",
      cashBankAccountId: accountId,
      amount: kurus,
      receiptNo: orNull(expenseForm.receipt_no),
      description: orNull(expenseForm.description),
    };
    const before = new Set(expenses.map((e) => e.id));
    const reread = () => Promise.all([loadAccounts(), loadExpenses()]);
    await expenseWrite.run({
      write: () => commands.erpRecordExpense(input),
      landed: async () => (await commands.erpListExpenses(200)).some((r) => isSentExpense(r, input, before)),
      done: async () => {
        toast.success("Masraf Kaydedildi", "Gider kaydı başarıyla oluşturuldu.");
        setExpenseOpen(false);
        setExpenseForm({ category_id: categories[0]?.id ?? "exp-kira", cash_bank_account_id: defaultTill(accounts)?.id ?? "", amount: "", receipt_no: "", description: "" });
        await reread();
      },
      failed: async (e) => {
        toast.error("İşlem Başarısız", `Masraf kaydedilemedi: ${errorText(e)}`);
        await reread();
      },
    });
  };

  const deleteExpense = async (e: ExpenseRow) => {
    if (!window.confirm(`${formatKurus(e.amount)} tutarındaki bu masraf kaydını silmek ve tutarı kasaya iade etmek istiyor musunuz?`)) return;
    try {
      await commands.erpDeleteExpense(e.id);
      toast.success("Masraf Silindi", "Masraf kaydı silindi ve kasa bakiyesine iade edildi.");
      await Promise.all([loadExpenses(), loadAccounts()]);
    } catch (err) {
      toast.error("Hata", `Masraf silinemedi: ${errorText(err)}`);
    }
  };

  return {
    accountList,
    categoryList,
    expenseList,
    accounts,
    categories,
    expenses,
    loadingAccounts,
    loadingExpenses,
    loadAll,
    tab,
    setTab,
    tabAccounts,
    search,
    setSearch,
    categoryFilter,
    setCategoryFilter,
    accountFilter,
    setAccountFilter,
    visibleExpenses,
    accountForm,
    setAccountForm,
    savingAccount: accountWrite.busy,
    saveAccount,
    deleteAccount,
    expenseForm,
    setExpenseForm,
    expenseOpen,
    setExpenseOpen,
    saveExpense,
    savingExpense: expenseWrite.busy,
    deleteExpense,
  };
}

export type FinanceData = ReturnType<typeof useFinance>;
