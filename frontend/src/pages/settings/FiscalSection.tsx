// The e-document settings: the integrator's environment and user name,
// stored with the shared save.
import type { StoreSettings } from "../../services/storeSettings";
import { Card, SelectField, TextField } from "./ui";

type Edit = <K extends keyof StoreSettings>(key: K, value: StoreSettings[K]) => void;

export function FiscalSection({ draft, edit }: { draft: StoreSettings; edit: Edit }) {
  return (
    <Card title="GİB e-Arşiv / e-Fatura Entegratör Portalı" line="VUK 509 tebliği ve UBL-TR 1.2 standartları" chip="UBL-TR 1.2 Hazır ✓">
      <div className="grid gap-4 md:grid-cols-2">
        <SelectField
          label="Çalışma Ortamı"
          name="gibEnvironment"
          value={draft.gibEnvironment}
          options={[
            { value: "TEST", text: "GİB Test Entegrasyon Ortamı (Sandbox)" },
            { value: "PRODUCTION", text: "GİB Canlı Üretim Ortamı (Resmi)" },
          ]}
          onChange={(v) => edit("gibEnvironment", v)}
        />
        <TextField label="Entegratör Kullanıcı Adı" name="gibUsername" value={draft.gibUsername} onChange={(v) => edit("gibUsername", v)} />
      </div>
    </Card>
  );
}
