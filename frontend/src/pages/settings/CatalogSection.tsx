// The global catalog and archive: every product and current account, the
// inactive ones too, with archiving and restoring. Archiving records the id
// in the deletion lists, so a cloud restore does not bring the record back;
// restoring takes it off again.
import { Archive, ArchiveRestore, Boxes, RefreshCw, Search, Users } from "lucide-react";
import { useMemo, useState } from "react";
import { useSearchParams } from "react-router";
import { commands, errorText, isDesktopShell } from "../../bridge";
import type { AccountRow, ProductListRow } from "../../bridge/types";
import { useConfirm } from "../../components/confirm";
import { LoadError, useLoaded } from "../../components/loaded";
import { type Column, DataTable } from "../../components/table/DataTable";
import { useToast } from "../../components/notices";
import { formatKurus } from "../../lib/money";
import { type DeletedKind, forgetDeleted, recordDeleted } from "../../services/deletedRecords";
import { type StoredWrite, storageFailureText } from "../../services/storage";
import {
  type AccountTypeFilter,
  filterAccounts,
  filterProducts,
  isActiveRow,
  RETAIL_ACCOUNT_ID,
  type StatusFilter,
  statusCounts,
} from "./catalogFilter";

type View = "products" | "accounts";

// The view named by `type` in the fragment's query, else in the address's.
function startView(params: URLSearchParams): View {
  const type = params.get("type") ?? new URLSearchParams(window.location.search).get("type");
  return type === "accounts" ? "accounts" : "products";
}

function Figure({ title, caption, value }: { title: string; caption: string; value: number }) {
  return (
    <div className="rounded-2xl border border-[#e8e8e4] bg-white p-4">
      <div className="text-xs font-medium text-zinc-500">{title}</div>
      <div className="mt-1 text-2xl font-semibold text-zinc-900">{value}</div>
      <div className="text-xs text-zinc-400">{caption}</div>
    </div>
  );
}

function Chips<T extends string>({ value, options, onChange, name }: { value: T; options: readonly { value: T; text: string }[]; onChange: (v: T) => void; name: string }) {
  return (
    <div className="flex flex-wrap gap-1" role="group" aria-label={name}>
      {options.map((o) => (
        <button
          key={o.value}
          type="button"
          aria-pressed={value === o.value}
          onClick={() => onChange(o.value)}
          className={`rounded-lg px-3 py-1.5 text-sm ${value === o.value ? "bg-zinc-900 font-semibold text-white" : "border border-zinc-200 bg-white text-zinc-700 hover:bg-zinc-50"}`}
        >
          {o.text}
        </button>
      ))}
    </div>
  );
}

function SearchBox({ value, placeholder, onChange }: { value: string; placeholder: string; onChange: (v: string) => void }) {
  return (
    <label className="relative block min-w-[280px] flex-1">
      <Search className="absolute top-2.5 left-3 size-4 text-zinc-400" aria-hidden />
      <input type="search" value={value} placeholder={placeholder} onChange={(e) => onChange(e.target.value)} className="w-full rounded-lg border border-zinc-200 bg-white py-2 pr-3 pl-9 text-sm select-text" />
    </label>
  );
}

const actionClass = "inline-flex items-center gap-1 rounded-lg border px-2.5 py-1 text-xs font-semibold";

interface Catalog {
  products: ProductListRow[];
  accounts: AccountRow[];
}
const NO_CATALOG: Catalog = { products: [], accounts: [] };

// Every product and account card, the archived ones included.
async function loadCatalog(): Promise<Catalog> {
  if (!isDesktopShell()) return NO_CATALOG;
  const [products, accounts] = await Promise.all([commands.erpListProducts({ includeInactive: true }), commands.erpListAccounts(null, true)]);
  return { products: products ?? [], accounts: accounts ?? [] };
}

export function CatalogSection() {
  const toast = useToast();
  const { confirm } = useConfirm();
  const [params] = useSearchParams();
  const [view, setView] = useState<View>(() => startView(params));
  const catalog = useLoaded(loadCatalog, NO_CATALOG);
  const { products, accounts } = catalog.data;
  const loading = catalog.loading;
  const load = catalog.reload;
  const [productQuery, setProductQuery] = useState("");
  const [productStatus, setProductStatus] = useState<StatusFilter>("ALL");
  const [accountQuery, setAccountQuery] = useState("");
  const [accountStatus, setAccountStatus] = useState<StatusFilter>("ALL");
  const [accountType, setAccountType] = useState<AccountTypeFilter>("ALL");

  // A deletion list the browser would not update is told, not hidden.
  const listWritten = (written: StoredWrite) => {
    if (!written.ok) toast.warning("Silme Listesi Güncellenemedi", `${storageFailureText(written.error)} Bulut geri yüklemesi bu kaydı etkileyebilir.`);
  };
  const mark = (kind: DeletedKind, id: string, deleted: boolean) => listWritten(deleted ? recordDeleted(kind, [id]) : forgetDeleted(kind, id));

  const archiveProduct = async (p: ProductListRow) => {
    const yes = await confirm({
      title: "Ürünü Depodan Kaldır / Arşivle",
      message: `"${p.name}" (${p.code}) ürününü aktif depodan kaldırmak istediğinize emin misiniz? Geçmiş faturalar ve evraklar için global katalogda saklanacaktır.`,
      confirmText: "Depodan Kaldır",
      cancelText: "Vazgeç",
      type: "warning",
    });
    if (!yes || !isDesktopShell()) return;
    try {
      await commands.erpArchiveProduct(p.id);
    } catch (e) {
      toast.error("Kaldırma Hatası", errorText(e));
      return;
    }
    mark("product", p.id, true);
    toast.success("Ürün Arşivlendi", `"${p.name}" aktif depo stoğundan kaldırıldı.`);
    void load();
  };

  const restoreProduct = async (p: ProductListRow) => {
    if (!isDesktopShell()) return;
    try {
      await commands.erpReactivateProduct(p.id, p.barcode ? { barcode: p.barcode } : {});
    } catch (e) {
      toast.error("Geri Alma Hatası", errorText(e));
      return;
    }
    mark("product", p.id, false);
    toast.success("Ürün Depoya Alındı", `"${p.name}" (${p.code}) aktif depo stoğuna yeniden eklendi.`);
    void load();
  };

  const archiveAccount = async (a: AccountRow) => {
    if (a.id === RETAIL_ACCOUNT_ID) {
      toast.warning("İşlem Engellendi", "Varsayılan Perakende Müşteri kartı arşivlenemez.");
      return;
    }
    const yes = await confirm({
      title: "Cariyi Arşive Kaldır",
      message: `"${a.name}" cari kaydını aktif listeden kaldırmak istediğinize emin misiniz? Geçmiş hesap hareketleri korunarak global rehberde saklanır.`,
      confirmText: "Arşive Kaldır",
      cancelText: "Vazgeç",
      type: "warning",
    });
    if (!yes || !isDesktopShell()) return;
    try {
      await commands.erpDeleteAccount(a.id);
    } catch (e) {
      toast.error("Kaldırma Hatası", errorText(e));
      return;
    }
    mark("customer", a.id, true);
    toast.success("Cari Arşivlendi", `"${a.name}" aktif listeden kaldırıldı.`);
    void load();
  };

  const restoreAccount = async (a: AccountRow) => {
    if (!isDesktopShell()) return;
    try {
      await commands.erpReactivateAccount(a.id);
    } catch (e) {
      toast.error("Geri Alma Hatası", errorText(e));
      return;
    }
    mark("customer", a.id, false);
    toast.success("Cari Aktifleştirildi", `"${a.name}" aktif cari rehberine eklendi.`);
    void load();
  };

  const productCounts = useMemo(() => statusCounts(products), [products]);
  const accountCounts = useMemo(() => statusCounts(accounts), [accounts]);
  const shownProducts = useMemo(() => filterProducts(products, productQuery, productStatus), [products, productQuery, productStatus]);
  const shownAccounts = useMemo(() => filterAccounts(accounts, accountQuery, accountStatus, accountType), [accounts, accountQuery, accountStatus, accountType]);

  const productColumns: Column<ProductListRow>[] = [
    { key: "n", header: "#", cell: (_p, i) => i + 1, className: "text-zinc-400" },
    {
      key: "code",
      header: "Kod & Barkod",
      cell: (p) => (
        <>
          <div className="font-mono font-medium">{p.code}</div>
          <div className="font-mono text-xs text-zinc-500">{p.barcode || "Barkodsuz"}</div>
        </>
      ),
    },
    {
      key: "name",
      header: "Ürün Adı & Kategori",
      cell: (p) => (
        <>
          <div className="font-medium text-zinc-900">{p.name}</div>
          <div className="text-xs text-zinc-500">{p.category_name || "Kategorisiz"}</div>
        </>
      ),
    },
    { key: "unit", header: "Birim", cell: (p) => p.unit_code || "Adet" },
    { key: "purchase", header: "Alış Fiyatı", numeric: true, cell: (p) => formatKurus(p.purchase_price ?? 0) },
    { key: "sale", header: "Satış Fiyatı", numeric: true, cell: (p) => formatKurus(p.sale_price) },
    {
      key: "status",
      header: "Katalog Durumu",
      cell: (p) => <span data-testid="product-status">{isActiveRow(p) ? `Aktif Depoda (${p.total_stock})` : "Depo Dışı / Arşiv"}</span>,
    },
    {
      key: "actions",
      header: "İşlem",
      actions: true,
      cell: (p) =>
        isActiveRow(p) ? (
          <button type="button" title="Depo Stoğundan Kaldır (Katalogda Saklanır)" className={`${actionClass} border-amber-200 text-amber-700 hover:bg-amber-50`} onClick={() => void archiveProduct(p)}>
            <Archive className="size-3.5" aria-hidden />
            Arşivle
          </button>
        ) : (
          <button type="button" title="Tekrar Aktif Depo Stoğuna Al" className={`${actionClass} border-emerald-200 text-emerald-700 hover:bg-emerald-50`} onClick={() => void restoreProduct(p)}>
            <ArchiveRestore className="size-3.5" aria-hidden />
            Depoya Al
          </button>
        ),
    },
  ];

  const accountColumns: Column<AccountRow>[] = [
    { key: "n", header: "#", cell: (_a, i) => i + 1, className: "text-zinc-400" },
    { key: "code", header: "Cari Kodu", cell: (a) => a.code, className: "font-mono" },
    {
      key: "name",
      header: "Ünvan / Ad Soyad",
      cell: (a) => (
        <>
          <div className="font-medium text-zinc-900">{a.name}</div>
          {a.tax_number && <div className="text-xs text-zinc-500">VKN: {a.tax_number}</div>}
        </>
      ),
    },
    { key: "type", header: "Tür", cell: (a) => (a.account_type === "SUPPLIER" ? "Tedarikçi" : "Müşteri") },
    { key: "phone", header: "Telefon", cell: (a) => a.phone || "-" },
    { key: "balance", header: "Güncel Bakiye", numeric: true, cell: (a) => formatKurus(a.current_balance) },
    { key: "status", header: "Rehber Durumu", cell: (a) => <span data-testid="account-status">{isActiveRow(a) ? "Aktif Rehberde" : "Arşivde"}</span> },
    {
      key: "actions",
      header: "İşlem",
      actions: true,
      cell: (a) =>
        a.id === RETAIL_ACCOUNT_ID ? null : isActiveRow(a) ? (
          <button type="button" title="Aktif Listeden Kaldır / Arşivle" className={`${actionClass} border-amber-200 text-amber-700 hover:bg-amber-50`} onClick={() => void archiveAccount(a)}>
            <Archive className="size-3.5" aria-hidden />
            Arşivle
          </button>
        ) : (
          <button type="button" title="Yeniden Aktif Cari Rehberine Al" className={`${actionClass} border-emerald-200 text-emerald-700 hover:bg-emerald-50`} onClick={() => void restoreAccount(a)}>
            <ArchiveRestore className="size-3.5" aria-hidden />
            Geri Al
          </button>
        ),
    },
  ];

  return (
    <div className="grid gap-5" data-testid="catalog-section" data-view={view}>
      <div className="flex flex-wrap items-center justify-between gap-3">
        <div className="flex gap-2">
          <button type="button" aria-pressed={view === "products"} onClick={() => setView("products")} className={`inline-flex items-center gap-2 rounded-xl px-4 py-2 text-sm font-semibold ${view === "products" ? "bg-zinc-900 text-white" : "border border-zinc-200 bg-white text-zinc-700"}`}>
            <Boxes className="size-4" aria-hidden />
            Global Ürün Kataloğu
            <span className="rounded-full bg-white/20 px-2 text-xs">{products.length}</span>
          </button>
          <button type="button" aria-pressed={view === "accounts"} onClick={() => setView("accounts")} className={`inline-flex items-center gap-2 rounded-xl px-4 py-2 text-sm font-semibold ${view === "accounts" ? "bg-zinc-900 text-white" : "border border-zinc-200 bg-white text-zinc-700"}`}>
            <Users className="size-4" aria-hidden />
            Global Müşteri & Cari Rehberi
            <span className="rounded-full bg-white/20 px-2 text-xs">{accounts.length}</span>
          </button>
        </div>
        <button type="button" title="Kataloğu Yenile" aria-label="Kataloğu Yenile" disabled={loading} className="rounded-lg border border-zinc-200 bg-white p-2 text-zinc-600 hover:bg-zinc-50" onClick={() => void load()}>
          <RefreshCw className={`size-4 ${loading ? "animate-spin" : ""}`} aria-hidden />
        </button>
      </div>

      <LoadError what="Global katalog" error={catalog.error} onRetry={() => void load()} />

      {view === "products" ? (
        <>
          <div className="grid gap-3 md:grid-cols-3">
            <Figure title="Toplam Katalog Kartı" caption="Tanımlı Kart" value={productCounts.all} />
            <Figure title="Aktif Depo Stoğundakiler" caption="Depoda Satışta" value={productCounts.active} />
            <Figure title="Depo Dışı / Arşivdekiler" caption="Katalogda Saklı" value={productCounts.archived} />
          </div>
          <div className="flex flex-wrap items-center gap-3">
            <SearchBox value={productQuery} placeholder="Ürün adı, stok kodu veya barkod ara..." onChange={setProductQuery} />
            <Chips
              name="Ürün durumu"
              value={productStatus}
              onChange={setProductStatus}
              options={[
                { value: "ALL", text: `Tümü (${productCounts.all})` },
                { value: "ACTIVE", text: `Aktifler (${productCounts.active})` },
                { value: "ARCHIVED", text: `Arşivdekiler (${productCounts.archived})` },
              ]}
            />
          </div>
          <div className="overflow-hidden rounded-2xl border border-[#e8e8e4] bg-white">
            <DataTable<ProductListRow>
              columns={productColumns}
              rows={shownProducts}
              rowKey={(p) => p.id}
              rowData={(p) => ({ "data-product-id": p.id, "data-active": isActiveRow(p) ? "true" : "false" })}
              testId="catalog-products"
              maxHeight="max-h-[520px]"
              empty="Kayıtlı ürün bulunamadı"
            />
          </div>
        </>
      ) : (
        <>
          <div className="grid gap-3 md:grid-cols-3">
            <Figure title="Toplam Cari Kaydı" caption="Kayıtlı Cari" value={accountCounts.all} />
            <Figure title="Aktif Cariler" caption="Rehberde Aktif" value={accountCounts.active} />
            <Figure title="Arşivdeki Cariler" caption="Geçmiş Kayıt" value={accountCounts.archived} />
          </div>
          <div className="flex flex-wrap items-center gap-3">
            <SearchBox value={accountQuery} placeholder="Cari adı, kod, telefon veya VKN ara..." onChange={setAccountQuery} />
            <Chips
              name="Cari durumu"
              value={accountStatus}
              onChange={setAccountStatus}
              options={[
                { value: "ALL", text: `Tümü (${accountCounts.all})` },
                { value: "ACTIVE", text: `Aktifler (${accountCounts.active})` },
                { value: "ARCHIVED", text: `Arşiv (${accountCounts.archived})` },
              ]}
            />
            <Chips
              name="Cari türü"
              value={accountType}
              onChange={setAccountType}
              options={[
                { value: "ALL", text: "Hepsi" },
                { value: "CUSTOMER", text: "Müşteri" },
                { value: "SUPPLIER", text: "Tedarikçi" },
              ]}
            />
          </div>
          <div className="overflow-hidden rounded-2xl border border-[#e8e8e4] bg-white">
            <DataTable<AccountRow>
              columns={accountColumns}
              rows={shownAccounts}
              rowKey={(a) => a.id}
              rowData={(a) => ({ "data-account-id": a.id, "data-active": isActiveRow(a) ? "true" : "false" })}
              testId="catalog-accounts"
              maxHeight="max-h-[520px]"
              empty="Kayıtlı cari bulunamadı"
            />
          </div>
        </>
      )}
    </div>
  );
}
