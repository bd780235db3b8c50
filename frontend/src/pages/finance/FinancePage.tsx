import { actionButton, PagePlaceholder } from "../../components/PagePlaceholder";

export default function FinancePage() {
  return (
    <PagePlaceholder
      title="Kasa & Giderler"
      subtitle="Nakit kasa ve masraf takibi"
      actions={
        <button type="button" data-tour="finance-expense" className={actionButton}>
          Masraf / Gider Ekle
        </button>
      }
    />
  );
}
