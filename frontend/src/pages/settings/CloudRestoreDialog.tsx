import { CloudCounts } from "../../components/cloud/CloudCounts";
import { actionButton, secondaryButton } from "../../components/PagePlaceholder";
import { Modal } from "../../components/modal/Modal";
import { ImportProgress } from "../../components/progress/ImportProgress";
import type { CloudDataCheck } from "../../services/cloudRestore";

// The cloud section's question before a restore, with the running import's
// progress. Both buttons wait while the import runs.
export function CloudRestoreDialog({
  check,
  importing,
  progress,
  error,
  onStart,
  onClose,
}: {
  check: CloudDataCheck;
  importing: boolean;
  progress: { message: string; percent: number } | null;
  error: string;
  onStart: () => void;
  onClose: () => void;
}) {
  return (
    <Modal
      title="Buluttaki Verileri Kasaya Al"
      subtitle="Bulut hesabınızdaki kayıtlar bu cihazın SQLite veritabanına aktarılacak"
      onClose={() => {
        if (!importing) onClose();
      }}
      testId="cloud-restore-dialog"
    >
      <CloudCounts products={check.productCount} accounts={check.customerCount} testIdPrefix="restore" />
      <p className="mt-4 rounded-lg bg-sky-50 p-3 text-sm text-sky-800">
        <b>Bilgi:</b> İçe aktarma işlemi mevcut ürünlerinizi ve barkodlarınızı günceller, eksik ürün ve carileri ekler.
        Hiçbir yerel satış hareketiniz silinmez.
      </p>
      {importing && progress && <ImportProgress message={progress.message} percent={progress.percent} />}
      {error && (
        <p className="mt-4 rounded-lg bg-red-50 px-3 py-2 text-sm text-red-700" role="alert" data-testid="restore-error">
          {error}
        </p>
      )}
      <div className="mt-5 flex justify-end gap-2">
        <button type="button" className={secondaryButton} disabled={importing} onClick={onClose}>
          Vazgeç
        </button>
        <button type="button" className={actionButton} disabled={importing} onClick={onStart}>
          {importing ? "Aktarılıyor..." : "İçe Aktarmayı Başlat"}
        </button>
      </div>
    </Modal>
  );
}
