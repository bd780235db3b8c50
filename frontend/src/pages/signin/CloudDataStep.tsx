import { useState } from "react";
import { actionButton, secondaryButton } from "../../components/PagePlaceholder";
import { Modal } from "../../components/modal/Modal";
import type { CloudDataCheck } from "../../services/cloudRestore";
import { ImportProgress } from "../../components/progress/ImportProgress";
import { CloudCounts } from "../../components/cloud/CloudCounts";

// After a sign-in that found data in the account's cloud space: import it,
// or start with an empty till after a question.
export function CloudDataStep({
  storeName,
  check,
  importing,
  progress,
  onImport,
  onCleanStart,
}: {
  storeName: string;
  check: CloudDataCheck;
  importing: boolean;
  progress: { message: string; percent: number } | null;
  onImport: () => void;
  onCleanStart: () => void;
}) {
  const [asking, setAsking] = useState(false);
  return (
    <div data-testid="cloud-data-step">
      <h1 className="mt-6 text-xl font-semibold text-zinc-900">Bulut Verileriniz Bulundu!</h1>
      <p className="mt-2 text-sm text-zinc-600">{`${storeName} hesabınızda kayıtlı mevcut veriler tespit edildi:`}</p>
      <div className="mt-4">
        <CloudCounts products={check.productCount} accounts={check.customerCount} testIdPrefix="cloud" />
      </div>
      {importing && progress && <ImportProgress message={progress.message} percent={progress.percent} />}
      <div className="mt-5 grid gap-2">
        <button type="button" className={`${actionButton} py-3`} disabled={importing} onClick={onImport}>
          {importing ? "Veriler Aktarılıyor..." : "Bulut Verilerini İçe Aktar (Önerilen)"}
        </button>
        <button type="button" className={secondaryButton} disabled={importing} onClick={() => setAsking(true)}>
          Verileri Aktarmadan Devam Et (Temiz Kasa)
        </button>
      </div>
      {asking && (
        <Modal title="Verileri Aktarmadan Devam Etmek İstiyor Musunuz?" onClose={() => setAsking(false)} testId="clean-start-dialog">
          <p className="text-sm text-zinc-700">
            {`Bulut hesabınızda ${check.productCount} ürün ve ${check.customerCount} cari müşteri kaydı bulunuyor.`}
          </p>
          <p className="mt-3 rounded-lg bg-amber-50 p-3 text-sm text-amber-800">
            ⚠️ İçe aktarmayı atlarsanız bu cihazda sıfırdan, boş bir kasa ile başlarsınız. (Daha sonra dilediğiniz
            zaman Sistem &amp; Ayarlar &gt; Bulut Senkronizasyon sayfasından aktarabilirsiniz).
          </p>
          <div className="mt-5 flex justify-end gap-2">
            <button type="button" className={secondaryButton} onClick={() => setAsking(false)}>
              Vazgeç, Geri Dön
            </button>
            <button
              type="button"
              className={actionButton}
              onClick={() => {
                setAsking(false);
                onCleanStart();
              }}
            >
              Evet, Sıfırdan Başla
            </button>
          </div>
        </Modal>
      )}
    </div>
  );
}
