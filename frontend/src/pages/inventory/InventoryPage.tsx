import { actionButton, PagePlaceholder } from "../../components/PagePlaceholder";

export default function InventoryPage() {
  return (
    <PagePlaceholder
      title="Stok & Ürünler"
      subtitle="Ürün kartları, barkod, sayım"
      actions={
        <button type="button" data-tour="inventory-new" className={actionButton}>
          Yeni Ürün Tanımla
        </button>
      }
    />
  );
}
