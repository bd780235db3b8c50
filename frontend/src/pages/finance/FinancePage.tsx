import { RefreshCw, Trash2 } from "lucide-react";
import { useEffect, useMemo, useState } from "react";
import * as commands from "../../bridge/commands";
import { isDesktopShell } from "../../bridge/shell";
import type { CashBankAccountRow, ExpenseCategoryRow, ExpenseRow, MoneyAccountType } from "../../bridge/types";
import { fieldClass, labelClass, Modal } from "../../components/modal/Modal";
import { LoadError, useLoaded } from "../../components/loaded";
import { useToast } from "../../components/notices";
import { actionButton, secondaryButton } from "../../components/PagePlaceholder";
import { fromUnixSeconds, hoursMinutes, turkishDate } from "../../lib/dates";
import { formatKurus, optionalKurus, parseLira, positiveKurus } from "../../lib/money";
import { NumberField } from "../../components/NumberField";
import { BUILTIN_CATEGORIES, defaultTill, expenseVisible, sumAmounts, sumBalances } from "./financeLogic";

type Tab = "ALL" | MoneyAccountType;
const message = (e: unknown) => (e instanceof Error ? e.message : String(e));
const TYPE_BADGE: Record<MoneyAccountType, string> = { CASH: "NAKİT KASA", BANK: "BANKA HESABI", POS: "POS TAHSİLAT" };
const NAME_HINT: Record<MoneyAccountType, string> = { CASH: "Örn: 2. Şube Nakit Kasa", BANK: "Örn: Ziraat Ticari TL", POS: "Örn: Garanti Yazar Kasa POS" };
const CODE_HINT: Record<MoneyAccountType, string> = { CASH: "KASA-02", BANK: "BNK-02", POS: "POS-02" };

interface AccountForm {
  account_type: MoneyAccountType;
  name: string;
  code: string;
  currency: string;
  opening: string;
}
interface ExpenseForm {
  category_id: string;
  cash_bank_account_id: string;
  amount: string;
  receipt_no: string;
  description: string;
}
const startAccountForm = (): AccountForm => ({ account_type: "CASH", name: "", code: "", currency: "TRY", opening: "0" });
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

export default function FinancePage() {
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
  const [savingAccount, setSavingAccount] = useState(false);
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
    setSavingAccount(true);
    try {
      const created = await commands.erpCreateCashBankAccount({
        account_type: accountForm.account_type,
        name,
        ...(code ? { code } : {}),
        currency: accountForm.currency || "TRY",
        initial_balance: opening,
      });
      toast.success("Hesap Eklendi", `"${created.name}" hesabı başarıyla tanımlandı.`);
      setAccountForm(null);
      await loadAccounts();
    } catch (e) {
      toast.error("Hata", `Hesap eklenemedi: ${message(e)}`);
    } finally {
      setSavingAccount(false);
    }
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
      toast.error("Hata", `Hesap silinemedi: ${message(e)}`);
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
    try {
      await commands.erpRecordExpense({
        categoryId: expenseForm.category_id || categories[0]?.id || "exp-kira",
        cashBankAccountId: accountId,
        amount: kurus,
        receiptNo: orNull(expenseForm.receipt_no),
        description: orNull(expenseForm.description),
      });
      toast.success("Masraf Kaydedildi", "Gider kaydı başarıyla oluşturuldu.");
      setExpenseOpen(false);
      setExpenseForm({ category_id: categories[0]?.id ?? "exp-kira", cash_bank_account_id: defaultTill(accounts)?.id ?? "", amount: "", receipt_no: "", description: "" });
      await Promise.all([loadAccounts(), loadExpenses()]);
    } catch (e) {
      toast.error("İşlem Başarısız", `Masraf kaydedilemedi: ${message(e)}`);
    }
  };

  const deleteExpense = async (e: ExpenseRow) => {
    if (!window.confirm(`${formatKurus(e.amount)} tutarındaki bu masraf kaydını silmek ve tutarı kasaya iade etmek istiyor musunuz?`)) return;
    try {
      await commands.erpDeleteExpense(e.id);
      toast.success("Masraf Silindi", "Masraf kaydı silindi ve kasa bakiyesine iade edildi.");
      await Promise.all([loadExpenses(), loadAccounts()]);
    } catch (err) {
      toast.error("Hata", `Masraf silinemedi: ${message(err)}`);
    }
  };

  const setExp = (key: keyof ExpenseForm) => (ev: { target: { value: string } }) => setExpenseForm({ ...expenseForm, [key]: ev.target.value });

  return (
    <section className="mx-auto max-w-7xl space-y-5" data-testid="finance-page">
      <LoadError what="Kasa / banka hesapları" error={accountList.error} onRetry={() => void loadAccounts()} />
      <LoadError what="Masraf kategorileri" error={categoryList.error} onRetry={() => void categoryList.reload()} />
      <LoadError what="Masraf listesi" error={expenseList.error} onRetry={() => void loadExpenses()} />
      <div className="flex flex-wrap items-start justify-between gap-4">
        <div>
          <h1 className="text-2xl font-semibold text-zinc-900">
            Kasa &amp; Gider Yönetimi <span className="ml-2 rounded-full bg-emerald-50 px-2 py-0.5 align-middle text-xs text-emerald-700">Nakit &amp; Masraf Akışı</span>
          </h1>
          <p className="mt-1 text-sm text-zinc-500">Nakit kasa hareketleri, POS satış hasılatı ve mağaza masraf / gider takibi</p>
        </div>
        <div className="flex flex-wrap gap-2">
          <button type="button" title="Yenile" aria-label="Yenile" className={secondaryButton} onClick={loadAll}>
            <RefreshCw size={16} className={loadingAccounts || loadingExpenses ? "animate-spin" : ""} />
          </button>
          <button type="button" className={secondaryButton} onClick={() => setAccountForm(startAccountForm())}>
            Hesap Ekle
          </button>
          <button type="button" data-tour="finance-expense" className={actionButton} onClick={() => setExpenseOpen(true)}>
            Masraf / Gider Ekle
          </button>
        </div>
      </div>

      <div className="grid gap-4 md:grid-cols-4">
        <div className="rounded-2xl border border-zinc-200 bg-white p-4 md:col-span-1">
          <div className="text-xs font-semibold text-zinc-500">Toplam Kasa &amp; Finans Varlığı</div>
          <div className="mt-2 text-2xl font-bold" data-testid="finance-total">{formatKurus(sumBalances(accounts))}</div>
          <div className="mt-1 text-xs text-zinc-500">Nakit kasalar, banka hesapları ve POS hasılat toplamı</div>
        </div>
        <Stat label="Toplam Hesap" value={`${accounts.length} Hesap`} />
        <Stat label="Toplam Masraf" value={formatKurus(sumAmounts(expenses))} testId="finance-expense-total" />
        <Stat label="Para Birimi" value="TRY (₺)" />
      </div>

      <div className="flex flex-wrap gap-1 rounded-xl border border-zinc-200 bg-white p-1">
        {(
          [
            ["ALL", "Tüm Hesaplar"],
            ["CASH", "Nakit Kasalar"],
            ["BANK", "Banka Hesapları"],
            ["POS", "POS Hesapları"],
          ] as const
        ).map(([v, t]) => (
          <button key={v} type="button" aria-pressed={tab === v} onClick={() => setTab(v)} className={`rounded-lg px-3 py-1.5 text-sm ${tab === v ? "bg-zinc-900 text-white" : "text-zinc-600"}`}>
            {t} ({v === "ALL" ? accounts.length : accounts.filter((a) => a.account_type === v).length})
          </button>
        ))}
      </div>
      <div className="grid gap-4 md:grid-cols-3">
        {tabAccounts.map((a) => (
          <div key={a.id} className="rounded-2xl border border-zinc-200 bg-white p-4" data-money-account={a.id}>
            <div className="flex items-start justify-between">
              <div>
                <div className="font-semibold text-zinc-900">{a.name}</div>
                <div className="text-xs text-zinc-500">{a.code}</div>
              </div>
              <span className="rounded bg-zinc-100 px-1.5 py-0.5 text-[10px]">{TYPE_BADGE[a.account_type]}</span>
            </div>
            <div className="mt-3 text-xs text-zinc-500">Hesap Bakiyesi:</div>
            <div className="text-xl font-bold" data-testid="money-balance">{formatKurus(a.balance)}</div>
            <div className="mt-1 flex items-center justify-between text-xs text-zinc-500">
              <span>{a.currency} • Aktif</span>
              {a.is_default ? (
                <span className="text-emerald-700">Varsayılan Hesap ✓</span>
              ) : (
                <button type="button" title="Hesabı Sil" aria-label="Hesabı Sil" onClick={() => void deleteAccount(a)} className="rounded p-1 text-red-600 hover:bg-red-50">
                  <Trash2 size={14} />
                </button>
              )}
            </div>
          </div>
        ))}
      </div>

      <div className="overflow-hidden rounded-2xl border border-zinc-200 bg-white">
        <div className="flex flex-wrap items-center justify-between gap-3 border-b border-zinc-100 px-4 py-3">
          <div>
            <div className="text-sm font-semibold">
              Masraf &amp; Gider Kayıtları (Kasa Çıkışları) <span className="ml-1 rounded-full bg-zinc-100 px-2 py-0.5 text-xs">{visibleExpenses.length} Kayıt</span>
            </div>
            <div className="text-xs text-zinc-500">Kasadan yapılan tüm masraf ve gider ödemelerinin canlı listesi</div>
          </div>
          <div className="text-sm">
            Filtrelenen Toplam Gider: <b data-testid="finance-filtered-total">-{formatKurus(sumAmounts(visibleExpenses))}</b>
          </div>
        </div>
        <div className="flex flex-wrap gap-2 px-4 py-3">
          <input className="min-w-64 flex-1 rounded-lg border border-zinc-200 px-3 py-2 text-sm" placeholder="Masraf açıklaması, fiş no veya kategori ara..." value={search} onChange={(e) => setSearch(e.target.value)} />
          <select className="rounded-lg border border-zinc-200 px-2 text-sm" aria-label="Kategori filtresi" value={categoryFilter} onChange={(e) => setCategoryFilter(e.target.value)}>
            <option value="ALL">Tüm Kategoriler</option>
            {categories.map((c) => (
              <option key={c.id} value={c.id}>{c.name}</option>
            ))}
          </select>
          <select className="rounded-lg border border-zinc-200 px-2 text-sm" aria-label="Kasa filtresi" value={accountFilter} onChange={(e) => setAccountFilter(e.target.value)}>
            <option value="ALL">Tüm Kasalar</option>
            {accounts.map((a) => (
              <option key={a.id} value={a.id}>{a.name}</option>
            ))}
          </select>
        </div>
        <table className="w-full text-left text-sm" data-testid="expenses-table">
          <thead className="bg-zinc-50 text-xs text-zinc-500">
            <tr>
              {["Tarih", "Masraf Kategorisi", "Ödenen Kasa", "Fiş / Belge No", "Açıklama", "Tutar", "İşlem"].map((h) => (
                <th key={h} className="px-3 py-2">{h}</th>
              ))}
            </tr>
          </thead>
          <tbody>
            {loadingExpenses && expenses.length === 0 ? (
              <tr><td colSpan={7} className="px-3 py-8 text-center text-zinc-500">Masraf kayıtları yükleniyor...</td></tr>
            ) : expenseList.error !== null && expenses.length === 0 ? (
              <tr><td colSpan={7} className="px-3 py-8 text-center text-red-700">Masraf listesi yüklenemedi; yukarıdaki hatayı giderip yeniden deneyin.</td></tr>
            ) : visibleExpenses.length === 0 ? (
              <tr>
                <td colSpan={7} className="px-3 py-8 text-center text-zinc-500">
                  <div className="font-semibold">Henüz masraf kaydı bulunmuyor</div>
                  <div className="text-xs">Yukarıdaki "Masraf / Gider Ekle" butonunu kullanarak yeni harcama kaydedebilirsiniz.</div>
                </td>
              </tr>
            ) : (
              visibleExpenses.map((e) => {
                const d = fromUnixSeconds(e.expense_date);
                return (
                  <tr key={e.id} className="border-t border-zinc-100">
                    <td className="px-3 py-2 text-xs">{turkishDate(d)} {hoursMinutes(d)}</td>
                    <td className="px-3 py-2">{e.category_name}</td>
                    <td className="px-3 py-2">{e.account_name}</td>
                    <td className="px-3 py-2">{e.receipt_no || "-"}</td>
                    <td className="px-3 py-2">{e.description || "Genel gider ödemesi"}</td>
                    <td className="px-3 py-2 font-semibold text-red-700">-{formatKurus(e.amount)}</td>
                    <td className="px-3 py-2">
                      <button type="button" title="Masraf Kaydını Sil ve Kasaya İade Et" aria-label="Masraf Kaydını Sil ve Kasaya İade Et" onClick={() => void deleteExpense(e)} className="rounded p-1 text-red-600 hover:bg-red-50">
                        <Trash2 size={14} />
                      </button>
                    </td>
                  </tr>
                );
              })
            )}
          </tbody>
        </table>
      </div>

      {accountForm && (
        <Modal title="Yeni Kasa / Banka Hesabı Tanımla" onClose={() => setAccountForm(null)} testId="money-account-dialog">
          <form className="space-y-4" onSubmit={(e) => { e.preventDefault(); void saveAccount(); }}>
            <div>
              <div className={labelClass}>Hesap Türü</div>
              <div className="mt-1 flex gap-2">
                {(
                  [
                    ["CASH", "Nakit Kasa"],
                    ["BANK", "Banka Hesabı"],
                    ["POS", "POS Hesabı"],
                  ] as const
                ).map(([v, t]) => (
                  <button key={v} type="button" aria-pressed={accountForm.account_type === v} onClick={() => setAccountForm({ ...accountForm, account_type: v })} className={`flex-1 rounded-lg border px-3 py-2 text-sm ${accountForm.account_type === v ? "border-zinc-900 bg-zinc-900 text-white" : "border-zinc-200"}`}>
                    {t}
                  </button>
                ))}
              </div>
            </div>
            <label className={labelClass}>
              Hesap Adı *
              <input autoFocus className={fieldClass} name="name" placeholder={NAME_HINT[accountForm.account_type]} value={accountForm.name} onChange={(e) => setAccountForm({ ...accountForm, name: e.target.value })} />
            </label>
            <label className={labelClass}>
              Hesap Kodu
              <input className={fieldClass} name="code" placeholder={CODE_HINT[accountForm.account_type]} value={accountForm.code} onChange={(e) => setAccountForm({ ...accountForm, code: e.target.value })} />
            </label>
            <label className={labelClass}>
              Para Birimi
              <select className={fieldClass} name="currency" value={accountForm.currency} onChange={(e) => setAccountForm({ ...accountForm, currency: e.target.value })}>
                <option value="TRY">TRY (₺)</option>
                <option value="USD">USD ($)</option>
                <option value="EUR">EUR (€)</option>
              </select>
            </label>
            <label className={labelClass}>
              Açılış Devir Bakiyesi (TL)
              <NumberField className={fieldClass} name="opening" placeholder="0,00" parse={parseLira} refusal="Tutar okunamadı: örnek 1.234,56 veya 1234,56" value={accountForm.opening} onChange={(text) => setAccountForm({ ...accountForm, opening: text })} />
            </label>
            <div className="flex justify-end gap-2">
              <button type="button" className={secondaryButton} onClick={() => setAccountForm(null)}>Vazgeç</button>
              <button type="submit" className={actionButton} disabled={savingAccount}>{savingAccount ? "Kaydediliyor..." : "Hesabı Oluştur"}</button>
            </div>
          </form>
        </Modal>
      )}

      {expenseOpen && (
        <Modal title="Yeni Masraf / Gider Kaydı" onClose={() => setExpenseOpen(false)} testId="expense-dialog">
          <form className="space-y-4" onSubmit={(e) => { e.preventDefault(); void saveExpense(); }}>
            <label className={labelClass}>
              Masraf Kategorisi
              <select className={fieldClass} name="category" value={expenseForm.category_id} onChange={setExp("category_id")}>
                {categories.map((c) => (
                  <option key={c.id} value={c.id}>{c.name} ({c.code})</option>
                ))}
              </select>
            </label>
            <label className={labelClass}>
              Ödemenin Yapıldığı Kasa
              <select required className={fieldClass} name="account" value={expenseForm.cash_bank_account_id} onChange={setExp("cash_bank_account_id")}>
                {accounts.map((a) => (
                  <option key={a.id} value={a.id}>{a.name} (Bakiye: {formatKurus(a.balance)})</option>
                ))}
              </select>
            </label>
            <label className={labelClass}>
              Tutar (TL)
              <NumberField required className={fieldClass} name="amount" parse={parseLira} refusal="Tutar okunamadı: örnek 1.234,56 veya 1234,56" value={expenseForm.amount} onChange={(text) => setExpenseForm({ ...expenseForm, amount: text })} />
            </label>
            <label className={labelClass}>
              Fiş / Fatura No
              <input className={fieldClass} name="receipt_no" placeholder="Örn: FS-88421" value={expenseForm.receipt_no} onChange={setExp("receipt_no")} />
            </label>
            <label className={labelClass}>
              Açıklama
              <textarea className={fieldClass} name="description" rows={2} placeholder="Gider detay açıklaması..." value={expenseForm.description} onChange={setExp("description")} />
            </label>
            <div className="flex justify-end gap-2">
              <button type="button" className={secondaryButton} onClick={() => setExpenseOpen(false)}>Vazgeç</button>
              <button type="submit" className={actionButton}>Masrafı Kaydet &amp; Bakiyeyi Düş</button>
            </div>
          </form>
        </Modal>
      )}
    </section>
  );
}

function Stat({ label, value, testId }: { label: string; value: string; testId?: string }) {
  return (
    <div className="rounded-2xl border border-zinc-200 bg-white p-4">
      <div className="text-xs font-semibold text-zinc-500">{label}</div>
      <div className="mt-2 text-xl font-bold" data-testid={testId}>{value}</div>
    </div>
  );
}
