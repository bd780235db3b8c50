import { actionButton, PagePlaceholder, secondaryButton } from "../../components/PagePlaceholder";

export default function InvoicesPage() {
  return (
    <PagePlaceholder
      title="Alış & Satış Faturaları"
      subtitle="Fatura ve irsaliye evrakları"
      actions={
        <>
          <button type="button" data-tour="invoices-purchase" className={actionButton}>
            Yeni Alış Faturası
          </button>
          <button type="button" className={secondaryButton}>
            Yeni Satış Faturası
          </button>
        </>
      }
    />
  );
}
