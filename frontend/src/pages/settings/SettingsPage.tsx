import { useState } from "react";
import { actionButton } from "../../components/PagePlaceholder";
import { useToast } from "../../components/notices";
import { storageFailureText } from "../../services/storage";
import { getSettings, saveSettings, type StoreSettings } from "../../services/storeSettings";

// The business identity with the shared save; the other sections follow.
export default function SettingsPage() {
  const toast = useToast();
  const [draft, setDraft] = useState<StoreSettings>(getSettings);

  const save = () => {
    const saved = saveSettings(draft);
    if (saved.ok) {
      toast.success(
        "Ayarlar Başarıyla Kaydedildi!",
        "İşletme profili, fiş tasarımı ve donanım parametreleri başarıyla güncellendi.",
      );
    } else {
      toast.error("Ayarlar Kaydedilemedi", `${storageFailureText(saved.error)} Önceki ayarlar geçerliliğini koruyor.`);
      setDraft(getSettings());
    }
  };

  const field = (key: "storeName" | "slogan" | "phone" | "logoUrl", label: string) => (
    <label className="block">
      <span className="text-sm font-medium text-zinc-700">{label}</span>
      <input
        name={key}
        className="mt-1 w-full rounded-lg border border-zinc-200 px-3 py-2 text-sm select-text"
        value={draft[key]}
        onChange={(e) => setDraft({ ...draft, [key]: e.target.value })}
      />
    </label>
  );

  return (
    <section className="mx-auto max-w-3xl">
      <div className="flex items-start justify-between">
        <div>
          <h1 className="text-2xl font-semibold text-zinc-900">Sistem & Ayarlar</h1>
          <p className="mt-1 text-sm text-zinc-500">İşletme & Fiş Tasarımı</p>
        </div>
        <button type="button" className={actionButton} onClick={save}>
          Kaydet
        </button>
      </div>
      <div className="mt-6 grid gap-4 rounded-2xl border border-[#e8e8e4] bg-white p-6">
        {field("storeName", "Mağaza Adı")}
        {field("slogan", "Slogan")}
        {field("phone", "Telefon")}
        {field("logoUrl", "Logo Adresi")}
      </div>
    </section>
  );
}
