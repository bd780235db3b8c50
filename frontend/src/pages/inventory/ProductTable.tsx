// The stock list, drawn by the pages' table in its windowed form: only the
// rows in view (and a few around them), so a list of any length costs the
// same to draw. Rows are one line high (long texts are cut with an ellipsis
// and shown whole on hover).
import { ArrowLeftRight, ClipboardCheck, Grid3x3, Pencil, Tag, Trash2 } from "lucide-react";
import type { ReactNode } from "react";
import type { ProductListRow } from "../../bridge";
import { formatKurus } from "../../lib/money";
import { type HeaderCheck, isCritical, isModel, quantityText, toggleOne, toggleVisible, unitText, vatText } from "./inventoryLogic";
import type { Inventory } from "./useInventory";
import { type Column, DataTable } from "../../components/table/DataTable";

const ROW_HEIGHT = 45;

export function ProductTable({ inventory: inv, check }: { inventory: Inventory; check: HeaderCheck }) {
  const { selection, setSelection, productList: list } = inv;
  const columns: Column<ProductListRow>[] = [
    {
      key: "select",
      header: (
        <input
          type="checkbox"
          aria-label="Tümünü Seç"
          title={check === "all" ? "Tümünü Kaldır" : "Tümünü Seç"}
          checked={check === "all"}
          ref={(el) => {
            if (el) el.indeterminate = check === "some";
          }}
          onChange={() => setSelection(toggleVisible(inv.loadedRows, selection))}
          data-testid="select-all"
        />
      ),
      cell: (p) => <input type="checkbox" aria-label={`${p.name} seç`} checked={selection.includes(p.id)} onChange={() => setSelection((s) => toggleOne(s, p.id))} />,
    },
    { key: "barcode", header: "Barkod", cell: (p) => p.barcode || "Barkod yok", className: "font-mono text-xs" },
    { key: "code", header: "Kod", cell: (p) => p.code, className: "font-mono text-xs" },
    {
      key: "name",
      header: "Ürün Adı",
      className: "max-w-72 truncate font-medium text-zinc-900",
      title: (p) => p.name,
      cell: (p) => (
        <>
          {p.name}
          {isModel(p) && <span className="ml-2 rounded bg-violet-100 px-1.5 py-0.5 text-[10px] font-semibold text-violet-700">Varyantlı</span>}
        </>
      ),
    },
    { key: "category", header: "Kategori", cell: (p) => p.category_name || "Genel" },
    { key: "unit", header: "Birim", cell: (p) => unitText(p) },
    { key: "vat", header: "KDV", numeric: true, cell: (p) => vatText(p.vat_rate) },
    { key: "purchase", header: "Alış", numeric: true, cell: (p) => formatKurus(p.purchase_price ?? 0) },
    { key: "sale", header: "Satış", numeric: true, cell: (p) => formatKurus(p.sale_price) },
    { key: "stock", header: "Stok", numeric: true, cell: (p) => <StockCell product={p} /> },
    { key: "actions", header: "İşlemler", actions: true, cell: (p) => <RowActions product={p} inventory={inv} /> },
  ];
  return (
    <DataTable<ProductListRow>
      columns={columns}
      rowHeight={ROW_HEIGHT}
      count={list.total}
      rowAt={list.rowAt}
      onWindow={list.want}
      rowKey={(p) => p.id}
      rowData={(p) => ({ "data-id": p.id })}
      testId="product-table"
      rowTestId="product-row"
      scrollerTestId="product-scroller"
      empty={
        list.error !== null
          ? "Ürün listesi yüklenemedi; yukarıdaki hatayı giderip yeniden deneyin."
          : !list.ready
            ? "Ürün listesi yükleniyor…"
            : !inv.filtered
              ? 'Henüz kayıtlı ürün bulunmuyor. "Yeni Ürün Ekle" butonuna basarak ilk ürününüzü ekleyin.'
              : "Arama veya kategori kriterine uygun ürün bulunamadı."
      }
    />
  );
}

function StockCell({ product: p }: { product: ProductListRow }) {
  const critical = isCritical(p);
  return (
    <span className={critical ? "font-semibold text-red-600" : ""} data-testid="stock-cell">
      {quantityText(p.total_stock)} {unitText(p)}
      {critical && <span className="ml-2 rounded bg-red-100 px-1.5 py-0.5 text-[10px] font-semibold text-red-700">Kritik Stok!</span>}
    </span>
  );
}

function RowActions({ product: p, inventory: inv }: { product: ProductListRow; inventory: Inventory }) {
  return (
    <div className="flex justify-end gap-1">
      <RowButton title="Ürün Kimlik Kartını Düzenle" onClick={() => inv.openEdit(p)}>
        <Pencil className="size-4" aria-hidden />
      </RowButton>
      {isModel(p) && (
        <RowButton title="Renk × Beden Matrisi" onClick={() => inv.setDialog({ kind: "matrix", product: p })}>
          <Grid3x3 className="size-4" aria-hidden />
        </RowButton>
      )}
      <RowButton title="Depo Fiili Stok Sayımı / Düzeltme" onClick={() => inv.setDialog({ kind: "count", product: p, warehouseId: inv.startWarehouse() })}>
        <ClipboardCheck className="size-4" aria-hidden />
      </RowButton>
      {inv.multiWarehouse && (
        <RowButton title="Depolar Arası Transfer Yap" onClick={() => inv.setDialog({ kind: "transfer", product: p })}>
          <ArrowLeftRight className="size-4" aria-hidden />
        </RowButton>
      )}
      <RowButton title="Fiyat & Barkod Etiketi Bas" onClick={() => inv.setDialog({ kind: "label", product: p })}>
        <Tag className="size-4" aria-hidden />
      </RowButton>
      <RowButton title="Ürünü Kaldır (geçmişi olan pasifleştirilir, olmayan silinir)" danger onClick={() => inv.setDialog({ kind: "delete", product: p })}>
        <Trash2 className="size-4" aria-hidden />
      </RowButton>
    </div>
  );
}

function RowButton({ title, onClick, danger = false, children }: { title: string; onClick: () => void; danger?: boolean; children: ReactNode }) {
  return (
    <button
      type="button"
      title={title}
      aria-label={title}
      onClick={onClick}
      className={`rounded p-1.5 ${danger ? "text-red-600 hover:bg-red-50" : "text-zinc-600 hover:bg-zinc-100"}`}
    >
      {children}
    </button>
  );
}
