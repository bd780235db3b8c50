// The current-account page: the list of customer and supplier cards with
// their balances, and the dialogs over it (useAccounts holds the data).
import { RefreshCw } from "lucide-react";
import { useEffect, useRef } from "react";
import { useNavigate } from "react-router";
import { LoadError } from "../../components/loaded";
import { actionButton, secondaryButton } from "../../components/PagePlaceholder";
import { type Column, DataTable } from "../../components/table/DataTable";
import type { AccountRow } from "../../bridge";
import { SummaryCard } from "../../components/SummaryCard";
import { formatKurus, formatSignedKurus } from "../../lib/money";
import { AccountDialogs } from "./AccountDialogs";
import { activeBadge, balanceText, isRetailAccount } from "./accountLogic";
import { useAccounts } from "./useAccounts";

export default function AccountsPage() {
  const navigate = useNavigate();
  const data = useAccounts();
  const { accountList, cashList, summary, balances, visible, selection, allSelected, someSelected, typeFilter, scope, search } = data;
  const loading = accountList.loading;
  const load = data.reload;
  const headerBox = useRef<HTMLInputElement>(null);
  useEffect(() => {
    if (headerBox.current) headerBox.current.indeterminate = someSelected;
  }, [someSelected]);

  const columns: Column<AccountRow>[] = [
    {
      key: "select",
      header: (
        <input
          ref={headerBox}
          type="checkbox"
          aria-label="Tümünü Seç"
          title={allSelected ? "Tümünü Kaldır" : "Tümünü Seç"}
          checked={allSelected}
          onChange={data.toggleAll}
        />
      ),
      cell: (a) =>
        isRetailAccount(a) ? (
          <span title="Sistem carisi silinemez">-</span>
        ) : (
          <input type="checkbox" aria-label={`Seç ${a.code}`} checked={selection.has(a.id)} onChange={() => data.toggleOne(a.id)} />
        ),
    },
    { key: "code", header: "Cari Kodu", className: "font-mono text-xs", cell: (a) => a.code },
    {
      key: "name",
      header: "Ünvan / Ad Soyad",
      cell: (a) => (
        <>
          <div className="font-medium text-zinc-900">
            {a.name}
            {isRetailAccount(a) && <span className="ml-2 rounded bg-blue-50 px-1.5 py-0.5 text-[10px] text-blue-700">Sistem Perakende</span>}
          </div>
          {a.tax_number && (
            <div className="text-xs text-zinc-500">
              VN: {a.tax_number} ({a.tax_office || "VD"})
            </div>
          )}
        </>
      ),
    },
    { key: "type", header: "Tür", className: "text-xs", cell: (a) => (a.account_type === "CUSTOMER" ? "MÜŞTERİ" : "TEDARİKÇİ") },
    ...(scope === "GLOBAL" ? [{ key: "state", header: "Durum", className: "text-xs", cell: (a: AccountRow) => (a.is_active ? "Aktif" : "Arşivli (Pasif)") }] : []),
    {
      key: "contact",
      header: "Telefon & İletişim",
      cell: (a) => (
        <>
          <div>{a.phone || "-"}</div>
          {a.email && <div className="text-xs text-zinc-500">{a.email}</div>}
        </>
      ),
    },
    { key: "limit", header: "Kredi Limiti", numeric: true, cell: (a) => formatKurus(a.credit_limit) },
    {
      key: "balance",
      header: "Güncel Bakiye",
      numeric: true,
      className: "font-semibold",
      cell: (a) => <span data-testid="account-balance">{balanceText(a.current_balance)}</span>,
    },
    {
      key: "actions",
      header: "İşlem",
      actions: true,
      cell: (a) => (
        <div className="flex flex-wrap justify-end gap-1">
          {a.is_active ? (
            <>
              <RowButton title="Cari Kartı Düzenle" onClick={() => data.openEdit(a)}>
                Düzenle
              </RowButton>
              <RowButton onClick={() => data.openStatement(a)}>Ekstre</RowButton>
              <RowButton onClick={() => data.openPayment(a)}>{a.account_type === "CUSTOMER" ? "Tahsilat" : "Ödeme Yap"}</RowButton>
            </>
          ) : (
            <>
              <RowButton title="Cariyi Yeniden Aktif Listeye Al" onClick={() => void data.reactivate(a)}>
                Aktifleştir
              </RowButton>
              <RowButton onClick={() => data.openStatement(a)}>Ekstre</RowButton>
              <RowButton title="Cari Kartı Düzenle" onClick={() => data.openEdit(a)}>
                ✎
              </RowButton>
            </>
          )}
        </div>
      ),
    },
  ];

  const n = selection.size;
  const filterButton = (active: boolean) =>
    `rounded-lg px-3 py-1.5 text-sm font-medium ${active ? "bg-zinc-900 text-white" : "text-zinc-600 hover:bg-zinc-100"}`;

  return (
    <section className="mx-auto max-w-7xl" data-testid="accounts-page">
      {/* While the statement is open, printing shows the statement alone. */}
      <div className={`space-y-5 ${data.dialog?.kind === "statement" ? "no-print" : ""}`}>
      <div className="flex flex-wrap items-start justify-between gap-4">
        <div>
          <h1 className="text-2xl font-semibold text-zinc-900">Cari Hesap Yönetimi</h1>
          <p className="mt-1 text-sm text-zinc-500">Müşteriler, tedarikçiler ve borç/alacak hesap hareketleri</p>
        </div>
        <div className="flex flex-wrap gap-2">
          <button type="button" title="Yenile" aria-label="Yenile" className={secondaryButton} onClick={() => void load()}>
            <RefreshCw size={16} className={loading ? "animate-spin" : ""} />
          </button>
          <button
            type="button"
            title="Global Müşteri & Cari Rehberi (Ayarlar)"
            className={secondaryButton}
            onClick={() => navigate("/settings?tab=catalog&type=accounts")}
          >
            Global Rehber
          </button>
          <button type="button" data-tour="accounts-new" className={actionButton} onClick={data.openNew}>
            Yeni Cari Kart
          </button>
        </div>
      </div>

      <div className="grid gap-4 md:grid-cols-3">
        {/* The money is the shop's (archived cards included) whatever the filter; only the counts follow the list. */}
        <SummaryCard title="Toplam Müşteri Alacakları (Borçlular)" note="İşletmenin tüm borçlu müşterileri (arşivdekiler dahil)" value={balances ? formatKurus(balances.receivables) : "…"} badge={activeBadge(summary.activeCustomers, "CUSTOMER", data.typeFilter)} testId="summary-receivables" />
        <SummaryCard title="Tedarikçi Borçlarımız (Alacaklılar)" note="İşletmenin tüm tedarikçi borçları (arşivdekiler dahil)" value={balances ? formatKurus(balances.payables) : "…"} badge={activeBadge(summary.activeSuppliers, "SUPPLIER", data.typeFilter)} testId="summary-payables" />
        <SummaryCard title="Net Cari Pozisyon (Alacak - Borç)" note="İşletmenin genel cari risk dengesi" value={balances ? formatSignedKurus(balances.net) : "…"} badge={balances === null ? "…" : balances.net >= 0 ? "Net Alacak Fazlası" : "Net Borç Fazlası"} testId="summary-net" />
      </div>

      <div className="flex flex-wrap items-center gap-3">
        <div className="flex gap-1 rounded-xl border border-zinc-200 bg-white p-1">
          {(
            [
              ["ALL", "Tümü"],
              ["CUSTOMER", "Müşteriler"],
              ["SUPPLIER", "Tedarikçiler"],
            ] as const
          ).map(([v, t]) => (
            <button key={v} type="button" aria-pressed={typeFilter === v} className={filterButton(typeFilter === v)} onClick={() => data.setTypeFilter(v)}>
              {t}
            </button>
          ))}
        </div>
        <div className="flex gap-1 rounded-xl border border-zinc-200 bg-white p-1">
          {(
            [
              ["ACTIVE", "Aktif Cariler"],
              ["GLOBAL", "Arşiv Dahil (Tümü)"],
            ] as const
          ).map(([v, t]) => (
            <button key={v} type="button" aria-pressed={scope === v} className={filterButton(scope === v)} onClick={() => data.setScope(v)}>
              {t}
            </button>
          ))}
        </div>
        <input
          className="min-w-72 flex-1 rounded-lg border border-zinc-200 bg-white px-3 py-2 text-sm"
          placeholder="Cari ünvan, kod, telefon veya vergi no ile ara..."
          value={search}
          onChange={(e) => data.setSearch(e.target.value)}
        />
      </div>

      <LoadError what="Cari hesap listesi" error={accountList.error} onRetry={() => void load()} />
      <LoadError what="Kasa listesi" error={cashList.error} onRetry={() => void cashList.reload()} />
      <LoadError what="Cari toplamları" error={data.balancesError} onRetry={() => void load()} />

      <div className="overflow-hidden rounded-2xl border border-zinc-200 bg-white">
        <div className="flex items-center justify-between border-b border-zinc-100 px-4 py-3">
          <div className="text-sm font-semibold text-zinc-800" data-testid="accounts-heading">
            {scope === "ACTIVE" ? "Aktif Cari Hesaplar" : "Tüm Cari Hesaplar"} ({visible.length} Kayıt)
          </div>
          {n > 0 ? (
            <div className="flex items-center gap-2 text-sm">
              <span>{n} Seçildi</span>
              <button type="button" className={secondaryButton} onClick={data.clearSelection}>
                Seçimi Temizle
              </button>
              <button type="button" className="rounded-lg bg-red-600 px-3 py-2 text-sm font-semibold text-white disabled:opacity-60" disabled={data.bulkDeleting} onClick={() => void data.bulkDelete()}>
                {data.bulkDeleting ? "Siliniyor..." : `Seçilenleri Sil (${n})`}
              </button>
            </div>
          ) : (
            <span className="text-xs text-zinc-500">{scope === "ACTIVE" ? "Aktif Cariler" : "Tüm Kayıtlar"}</span>
          )}
        </div>
        <DataTable<AccountRow>
          columns={columns}
          rows={visible}
          rowKey={(a) => a.id}
          rowData={(a) => ({ "data-account-id": a.id })}
          testId="accounts-table"
          empty={
            accountList.error !== null
              ? "Cari hesap listesi yüklenemedi; yukarıdaki hatayı giderip yeniden deneyin."
              : scope === "ACTIVE"
                ? "Aktif cari hesap bulunamadı veya arama kriterine uymuyor."
                : "Global cari rehberinde kayıtlı cari bulunamadı."
          }
        />
      </div>
      </div>

      <AccountDialogs data={data} />
    </section>
  );
}

function RowButton({ children, onClick, title }: { children: React.ReactNode; onClick: () => void; title?: string }) {
  return (
    <button type="button" title={title} onClick={onClick} className="rounded-md border border-zinc-200 px-2 py-1 text-xs font-medium text-zinc-700 hover:bg-zinc-50">
      {children}
    </button>
  );
}
