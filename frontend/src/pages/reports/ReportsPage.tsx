import { actionButton, PagePlaceholder } from "../../components/PagePlaceholder";

export default function ReportsPage() {
  return (
    <PagePlaceholder
      title="Finansal Raporlar"
      subtitle="Gelir-gider, kârlılık, KDV"
      actions={
        <button type="button" data-tour="reports-print" className={actionButton}>
          Mali Raporu Yazdır / PDF
        </button>
      }
    />
  );
}
