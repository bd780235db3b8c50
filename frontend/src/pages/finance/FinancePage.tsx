// The cash and expense page: the money accounts with their balances and the
// expense list (useFinance holds the data; FinanceDialogs the two forms).
import { RefreshCw, Trash2 } from "lucide-react";
import { LoadError } from "../../components/loaded";
import { actionButton, secondaryButton } from "../../components/PagePlaceholder";
import type { ExpenseRow, MoneyAccountType } from "../../bridge/types";
import { type Column, DataTable } from "../../components/table/DataTable";
import { fromUnixSeconds, hoursMinutes, turkishDate } from "../../lib/dates";
import { formatKurus } from "../../lib/money";
import { FinanceDialogs } from "./FinanceDialogs";
import { sumAmounts, sumBalances } from "./financeLogic";
import { startAccountForm, useFinance } from "./useFinance";

const TYPE_BADGE: Record<MoneyAccountType, string> = { CASH: "NAKİT KASA", BANK: "BANKA HESABI", POS: "POS TAHSİLAT" };

export default function FinancePage() {
  const data = useFinance();
  const {
    accountList, categoryList, expenseList, accounts, categories, expenses, loadingAccounts, loadingExpenses, loadAll, tab, setTab, tabAccounts,
    search, setSearch, categoryFilter, setCategoryFilter, accountFilter, setAccountFilter, visibleExpenses, setAccountForm, setExpenseOpen,
    deleteAccount, deleteExpense,
  } = data;
  const loadAccounts = accountList.reload;
  const loadExpenses = expenseList.reload;

  // While the list is read, or when it could not be, the table says so.
  const waitText =
    loadingExpenses && expenses.length === 0 ? (
      "Masraf kayıtları yükleniyor..."
    ) : expenseList.error !== null && expenses.length === 0 ? (
      <span className="text-red-700">Masraf listesi yüklenemedi; yukarıdaki hatayı giderip yeniden deneyin.</span>
    ) : null;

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
        <DataTable<ExpenseRow>
          columns={expenseColumns(deleteExpense)}
          rows={waitText === null ? visibleExpenses : []}
          rowKey={(e) => e.id}
          testId="expenses-table"
          empty={
            waitText ?? (
              <>
                <div className="font-semibold">Henüz masraf kaydı bulunmuyor</div>
                <div className="text-xs">Yukarıdaki "Masraf / Gider Ekle" butonunu kullanarak yeni harcama kaydedebilirsiniz.</div>
              </>
            )
          }
        />
      </div>

      <FinanceDialogs data={data} />
    </section>
  );
}

// The expense list's columns; a row's button deletes it (and gives the
// money back to its account).
function expenseColumns(deleteExpense: (e: ExpenseRow) => Promise<void>): Column<ExpenseRow>[] {
  return [
    {
      key: "date",
      header: "Tarih",
      className: "text-xs",
      cell: (e) => {
        const d = fromUnixSeconds(e.expense_date);
        return `${turkishDate(d)} ${hoursMinutes(d)}`;
      },
    },
    { key: "category", header: "Masraf Kategorisi", cell: (e) => e.category_name },
    { key: "account", header: "Ödenen Kasa", cell: (e) => e.account_name },
    { key: "receipt", header: "Fiş / Belge No", cell: (e) => e.receipt_no || "-" },
    { key: "description", header: "Açıklama", cell: (e) => e.description || "Genel gider ödemesi" },
    { key: "amount", header: "Tutar", numeric: true, className: "font-semibold text-red-700", cell: (e) => `-${formatKurus(e.amount)}` },
    {
      key: "actions",
      header: "İşlem",
      actions: true,
      cell: (e) => (
        <button type="button" title="Masraf Kaydını Sil ve Kasaya İade Et" aria-label="Masraf Kaydını Sil ve Kasaya İade Et" onClick={() => void deleteExpense(e)} className="rounded p-1 text-red-600 hover:bg-red-50">
          <Trash2 size={14} />
        </button>
      ),
    },
  ];
}

function Stat({ label, value, testId }: { label: string; value: string; testId?: string }) {
  return (
    <div className="rounded-2xl border border-zinc-200 bg-white p-4">
      <div className="text-xs font-semibold text-zinc-500">{label}</div>
      <div className="mt-2 text-xl font-bold" data-testid={testId}>{value}</div>
    </div>
  );
}
