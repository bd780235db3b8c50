// The inventory page: the active products with their stock, the product
// forms, removal one by one or many at once, categories, the price label,
// and the warehouse and stock tools. What it knows and does is in
// useInventory; this draws it.
import { AlertTriangle, Boxes, Globe, Package, RefreshCw, Settings, Wallet, X } from "lucide-react";
import type { ReactNode } from "react";
import { useNavigate } from "react-router";
import { LoadError } from "../../components/loaded";
import { formatKurus } from "../../lib/money";
import { InventoryDialogs } from "./InventoryDialogs";
import { ALL, listCountText, quantityText } from "./inventoryLogic";
import { ProductTable } from "./ProductTable";
import { useInventory } from "./useInventory";

export default function InventoryPage() {
  const navigate = useNavigate();
  const inv = useInventory();
  const { categories, warehouses, summary, perCategory, selection, setSelection, setDialog, multiWarehouse, productList } = inv;
  // The list's length as the core counts it; every active product's while
  // no search or category narrows it (the cards' count otherwise).
  const shown = productList.total;
  const every = inv.filtered ? summary.count : shown;
  // A search's count stops past its cap.
  const shownText = listCountText(shown, inv.searched !== "");

  return (
    <section className="mx-auto max-w-7xl space-y-5" data-testid="inventory-page">
      <header className="flex flex-wrap items-start justify-between gap-4">
        <div>
          <h1 className="text-2xl font-semibold text-zinc-900">Depo & Stok Yönetimi</h1>
          <p className="mt-1 text-sm text-zinc-500">Ürün kartları, stok seviyeleri ve depo hareketleri</p>
        </div>
        <div className="flex flex-wrap items-center gap-2">
          <button
            type="button"
            title="Global Ürün Kataloğu (Ayarlar)"
            onClick={() => navigate("/settings?tab=catalog&type=products")}
            className="flex items-center gap-1.5 rounded-lg border border-zinc-200 bg-white px-3 py-2 text-sm font-medium text-zinc-700 hover:bg-zinc-50"
          >
            <Globe className="size-4" aria-hidden /> Global Katalog
          </button>
          <button
            type="button"
            title="Depo & Sistem Ayarları"
            aria-label="Depo & Sistem Ayarları"
            onClick={() => navigate("/settings?tab=system")}
            className="rounded-lg border border-zinc-200 bg-white p-2 text-zinc-700 hover:bg-zinc-50"
          >
            <Settings className="size-4" aria-hidden />
          </button>
          <button
            type="button"
            title="Yenile"
            aria-label="Yenile"
            onClick={inv.reloadAll}
            className="rounded-lg border border-zinc-200 bg-white p-2 text-zinc-700 hover:bg-zinc-50"
          >
            <RefreshCw className={`size-4 ${inv.loading ? "animate-spin" : ""}`} aria-hidden data-testid="refresh-icon" />
          </button>
          <button
            type="button"
            data-tour="inventory-new"
            onClick={() => setDialog({ kind: "new" })}
            className="rounded-lg bg-zinc-900 px-4 py-2 text-sm font-semibold text-white hover:bg-zinc-800"
          >
            Yeni Ürün Tanımla
          </button>
        </div>
      </header>

      {inv.status !== "" && (
        <div className="flex items-center justify-between gap-3 rounded-lg border border-sky-200 bg-sky-50 px-4 py-2 text-sm text-sky-900" data-testid="inventory-status">
          <span>{inv.status}</span>
          <button type="button" title="Kapat" aria-label="Kapat" onClick={() => inv.setStatus("")} className="rounded p-0.5 hover:bg-sky-100">
            <X className="size-4" aria-hidden />
          </button>
        </div>
      )}

      <LoadError what="Ürün listesi" error={inv.productList.error} onRetry={() => void inv.productList.reload()} />
      <LoadError what="Kategori, birim ve depo listeleri" error={inv.refs.error} onRetry={() => void inv.refs.reload()} />
      <LoadError what="Stok özet rakamları" error={inv.figures.error} onRetry={() => void inv.figures.reload()} />

      {inv.warehouseFilter !== ALL && (
        <p className="text-xs text-zinc-500" data-testid="summary-scope">
          Özet kartları tüm depoların toplamını gösterir; liste seçilen deponun stoklarını gösterir.
        </p>
      )}
      <div className="grid grid-cols-2 gap-3 lg:grid-cols-4" data-testid="summary-cards">
        <SummaryCard icon={<Package className="size-4" />} title="Depodaki Ürün Çeşidi" value={String(summary.count)} badge="Aktif Çeşit" note="Depoda işlem gören ürünler" />
        <SummaryCard icon={<Boxes className="size-4" />} title="Toplam Fiili Stok Adedi" value={quantityText(summary.totalStock)} badge="Depo Stoğu" note="Fiziksel depodaki toplam mevcudat" />
        <SummaryCard
          icon={<AlertTriangle className="size-4" />}
          title="Kritik Stok Uyarısı"
          value={String(summary.critical)}
          badge={summary.critical > 0 ? "Tükeniyor" : "Yeterli"}
          note="Min. seviyenin altındaki ürünler"
          warn={summary.critical > 0}
        />
        <SummaryCard icon={<Wallet className="size-4" />} title="Toplam Depo Maliyeti" value={formatKurus(summary.costKurus)} badge="Alış Maliyeti" note="Depodaki stokların toplam değeri" />
      </div>

      <div className="rounded-2xl border border-[#e8e8e4] bg-white">
        <div className="flex flex-wrap items-center gap-2 border-b border-zinc-100 px-4 py-3">
          <span className="rounded-lg bg-zinc-900 px-3 py-1.5 text-sm font-semibold text-white">Stok Listesi ({every})</span>
          <button type="button" onClick={() => setDialog({ kind: "categories" })} className={toolButton}>
            Kategoriler ({categories.length})
          </button>
          {multiWarehouse && (
            <>
              <button type="button" onClick={() => setDialog({ kind: "transfer" })} className={toolButton}>
                Depo Transferi
              </button>
              <button type="button" onClick={() => setDialog({ kind: "warehouses" })} className={toolButton}>
                Depolar ({warehouses.length})
              </button>
            </>
          )}
          <div className="ml-auto flex gap-2">
            <button type="button" title="Toplu Stok Girişi" onClick={() => setDialog({ kind: "bulk", warehouseId: inv.startWarehouse() })} className={toolButton}>
              Toplu Stok
            </button>
            <button type="button" title="Excel & Gemini AI ile Toplu Aktar" className={toolButton} onClick={() => inv.setImportOpen(true)}>
              Excel / AI
            </button>
          </div>
        </div>
        <div className="flex flex-wrap items-center gap-3 px-4 py-3">
          <input
            type="search"
            value={inv.search}
            onChange={(e) => inv.setSearch(e.target.value)}
            placeholder="Ürün adı, barkod veya stok kodu ile ara..."
            className="min-w-64 flex-1 rounded-lg border border-zinc-200 px-3 py-2 text-sm"
            data-testid="inventory-search"
          />
          {multiWarehouse && (
            <select
              aria-label="Depo"
              value={inv.warehouseFilter}
              onChange={(e) => inv.setWarehouseFilter(e.target.value)}
              className="rounded-lg border border-zinc-200 px-3 py-2 text-sm"
              data-testid="warehouse-filter"
            >
              <option value={ALL}>Tüm Depolar (Konsolide)</option>
              {warehouses.map((w) => (
                <option key={w.id} value={w.id}>
                  {w.is_default ? `${w.name} (Varsayılan)` : w.name}
                </option>
              ))}
            </select>
          )}
          <select
            aria-label="Kategori"
            value={inv.categoryFilter}
            onChange={(e) => inv.setCategoryFilter(e.target.value)}
            className="rounded-lg border border-zinc-200 px-3 py-2 text-sm"
            data-testid="category-filter"
          >
            <option value={ALL}>Tüm Kategoriler ({every})</option>
            {categories.map((c) => (
              <option key={c.id} value={c.id}>
                {c.name} ({perCategory.get(c.id) ?? 0})
              </option>
            ))}
          </select>
          <span className="text-sm text-zinc-500" data-testid="visible-count">
            ({shownText})
          </span>
        </div>

        <div className="flex items-center justify-between border-t border-zinc-100 px-4 py-2">
          <h2 className="text-sm font-semibold text-zinc-900">Depo Stok Listesi ({shownText} Ürün)</h2>
          {selection.length > 0 ? (
            <div className="flex items-center gap-2 text-sm">
              <span className="font-semibold text-zinc-900">{selection.length} Seçildi</span>
              <button type="button" onClick={() => setSelection([])} className={toolButton}>
                Seçimi Temizle
              </button>
              <button
                type="button"
                disabled={inv.bulkDeleting}
                onClick={() => void inv.removeSelected()}
                className="rounded-lg bg-red-600 px-3 py-1.5 text-sm font-semibold text-white hover:bg-red-700 disabled:opacity-60"
              >
                {inv.bulkDeleting ? "Siliniyor..." : `Seçilenleri Sil (${selection.length})`}
              </button>
            </div>
          ) : (
            <span className="text-sm text-zinc-500">Depodaki Ürünler</span>
          )}
        </div>

        <ProductTable inventory={inv} check={inv.check} />
      </div>

      <InventoryDialogs inventory={inv} />
    </section>
  );
}

const toolButton =
  "rounded-lg border border-zinc-200 bg-white px-3 py-1.5 text-sm font-medium text-zinc-700 hover:bg-zinc-50 disabled:opacity-60";

function SummaryCard({
  icon,
  title,
  value,
  badge,
  note,
  warn = false,
}: {
  icon: ReactNode;
  title: string;
  value: string;
  badge: string;
  note: string;
  warn?: boolean;
}) {
  return (
    <div className="rounded-2xl border border-[#e8e8e4] bg-white p-4" data-testid="summary-card">
      <div className="flex items-center justify-between text-zinc-500">
        <span className="text-xs font-semibold">{title}</span>
        {icon}
      </div>
      <p className="mt-2 text-2xl font-bold text-zinc-900" data-testid="summary-value">
        {value}
      </p>
      <div className="mt-1 flex items-center gap-2 text-xs">
        <span className={`rounded px-1.5 py-0.5 font-semibold ${warn ? "bg-red-100 text-red-700" : "bg-zinc-100 text-zinc-700"}`}>{badge}</span>
        <span className="text-zinc-500">{note}</span>
      </div>
    </div>
  );
}
