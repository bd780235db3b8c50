import { actionButton, PagePlaceholder } from "../../components/PagePlaceholder";

export default function AccountsPage() {
  return (
    <PagePlaceholder
      title="Cari Hesaplar"
      subtitle="Müşteri & tedarikçi ekstreleri"
      actions={
        <button type="button" data-tour="accounts-new" className={actionButton}>
          Yeni Cari Kart
        </button>
      }
    />
  );
}
