// The settings page: the list of sections and, when the route's `tab` names
// one, that section as a full-window overlay. The page keeps a working copy
// of the store settings; edits live there until a save stores it whole.
import { ArrowLeft, ChevronRight, RotateCcw, Save } from "lucide-react";
import { type ReactNode, useCallback, useEffect, useRef, useState } from "react";
import { useNavigate, useSearchParams } from "react-router";
import { commands, errorText, isDesktopShell } from "../../bridge";
import type { WarehouseRow } from "../../bridge/types";
import { LoadError, useLoaded } from "../../components/loaded";
import { useConfirm } from "../../components/confirm";
import { useToast } from "../../components/notices";
import { storageFailureText } from "../../services/storage";
import { defaultSettings, getSettings, saveSettings, type StoreSettings } from "../../services/storeSettings";
import { UpdateService } from "../../services/update";
import { BusinessSection, saveSellerIdentity, sellerChanged, withSellerOf } from "./BusinessSection";
import { CatalogSection } from "./CatalogSection";
import CloudSection from "./CloudSection";
import { FiscalSection } from "./FiscalSection";
import { HardwareSection } from "./HardwareSection";
import { PromosSection } from "./PromosSection";
import { type SectionInfo, SECTIONS, sectionOf } from "./sections";
import { SystemSection } from "./SystemSection";
import { testReceiptJob, testReceiptNo } from "./testPrint";
import { iconAction, iconSecondary } from "./ui";
import { useAppUpdate } from "./useAppUpdate";

export const SAVED_BANNER_MS = 4000;

// The warehouses shown outside the desktop program.
const SAMPLE_WAREHOUSES: WarehouseRow[] = [
  { id: "wh-01", branch_id: "branch-01", code: "D-01", name: "Ana Merkez Depo", is_default: true, is_active: true },
  { id: "wh-02", branch_id: "branch-01", code: "D-02", name: "Hızlı Satış Ön Rafı", is_default: false, is_active: true },
  { id: "wh-03", branch_id: "branch-01", code: "D-03", name: "Kadıköy Mağaza Depo", is_default: false, is_active: true },
];

function Overlay({ section, banner, onBack, onSave, children }: { section: SectionInfo; banner: boolean; onBack: () => void; onSave: () => void; children: ReactNode }) {
  return (
    <div className="fixed inset-0 z-[700] overflow-auto bg-[#f7f7f5]" data-testid="settings-overlay" data-section={section.id}>
      <div className="sticky top-0 z-10 flex items-center justify-between gap-4 border-b border-[#e8e8e4] bg-white/95 px-6 py-3 backdrop-blur">
        <div className="flex min-w-0 items-center gap-4">
          <button type="button" className={iconSecondary} onClick={onBack}>
            <ArrowLeft className="size-4" aria-hidden />
            Ayarlar
          </button>
          <div className="min-w-0">
            <h1 className="truncate text-lg font-semibold text-zinc-900">{section.label}</h1>
            <p className="truncate text-xs text-zinc-500">{section.subtitle}</p>
          </div>
        </div>
        {section.sharedSave && (
          <button type="button" className={iconAction} onClick={onSave}>
            <Save className="size-4" aria-hidden />
            Kaydet
          </button>
        )}
      </div>
      <div className="mx-auto max-w-7xl p-6">
        {banner && section.sharedSave && (
          <div className="mb-4 rounded-xl border border-emerald-200 bg-emerald-50 p-3 text-sm text-emerald-800" data-testid="settings-saved">
            Ayarlar kaydedildi.
          </div>
        )}
        {children}
      </div>
    </div>
  );
}

const NO_WAREHOUSES: WarehouseRow[] = [];
const loadWarehouses = async (): Promise<WarehouseRow[]> => (isDesktopShell() ? ((await commands.erpListWarehouses()) ?? []) : SAMPLE_WAREHOUSES);
// The printers the system lists (none outside the desktop program).
const NO_PRINTERS: string[] = [];
const loadPrinters = async (): Promise<string[]> =>
  isDesktopShell() ? ((await commands.getInstalledPrinters()) ?? []).filter((n) => typeof n === "string" && n !== "") : NO_PRINTERS;

export default function SettingsPage() {
  const toast = useToast();
  const { confirm } = useConfirm();
  const navigate = useNavigate();
  const [params] = useSearchParams();
  const section = sectionOf(params.get("tab"));
  const [draft, setDraft] = useState<StoreSettings>(getSettings);
  const version = useLoaded(UpdateService.getCurrentVersion, "1.0.0").data;
  const warehouseList = useLoaded(loadWarehouses, NO_WAREHOUSES);
  const warehouses = warehouseList.data;
  const printerList = useLoaded(loadPrinters, NO_PRINTERS);
  const printers = printerList.data;
  const [banner, setBanner] = useState(false);
  const bannerTimer = useRef<number | undefined>(undefined);
  const update = useAppUpdate();

  useEffect(() => () => window.clearTimeout(bannerTimer.current), []);

  const edit = useCallback(<K extends keyof StoreSettings>(key: K, value: StoreSettings[K]) => setDraft((d) => ({ ...d, [key]: value })), []);

  // Stores next whole. A refusal is told and the form keeps what was typed,
  // so that it can be saved again; the answer says whether it was stored.
  const write = (next: StoreSettings): boolean => {
    const saved = saveSettings(next);
    if (!saved.ok) {
      toast.error("Ayarlar Kaydedilemedi", `${storageFailureText(saved.error)} Önceki ayarlar geçerliliğini koruyor.`);
      return false;
    }
    return true;
  };
  const store = (next: StoreSettings): boolean => {
    if (!write(next)) return false;
    setDraft(next);
    return true;
  };

  // In the desktop program the seller identity is the core's: the browser
  // keeps the typed one (which the invoices print) only once the core has
  // accepted it. Until then the rest is stored with the seller last kept,
  // and a refusal leaves the typing in the form. A save that leaves the
  // seller as it was sends nothing: the core keeps the one it accepted.
  const sharedSave = async () => {
    const typed = draft;
    if (isDesktopShell() && sellerChanged(typed, getSettings())) {
      if (!write(withSellerOf(typed, getSettings()))) return;
      const refused = await saveSellerIdentity(typed);
      if (refused) {
        toast.error("Fatura Satıcı Bilgileri Kaydedilemedi", refused);
        return;
      }
    }
    if (!write(typed)) return;
    toast.success("Ayarlar Başarıyla Kaydedildi!", "İşletme profili, fiş tasarımı ve donanım parametreleri başarıyla güncellendi.");
    setBanner(true);
    window.clearTimeout(bannerTimer.current);
    bannerTimer.current = window.setTimeout(() => setBanner(false), SAVED_BANNER_MS);
  };

  const factoryReset = async () => {
    const yes = await confirm({
      title: "Fabrika Ayarlarına Sıfırla",
      message: "Tüm işletme ve fiş ayarlarını varsayılan fabrika değerlerine döndürmek istediğinize emin misiniz?",
      confirmText: "Sıfırla",
      cancelText: "Vazgeç",
      type: "warning",
    });
    if (!yes) return;
    if (store(defaultSettings())) toast.info("Sıfırlandı", "Ayarlar varsayılan değerlere sıfırlandı.");
  };

  const switchMultiWarehouse = (on: boolean) => {
    if (!store({ ...draft, multiWarehouseEnabled: on })) return;
    if (on) toast.success("Çoklu Depo Aktifleştirildi", "Stok ekranında depolar, transfer ve depo filtreleri açıldı.");
    else toast.success("Çoklu Depo Kapatıldı", "Sistem varsayılan tek depo moduna alındı.");
  };

  const testPrint = async () => {
    const settings = draft;
    if (settings.printerName.trim() === "") {
      toast.warning("Yazıcı Seçilmedi", "Deneme fişi için önce bir fiş yazıcısı seçin.");
      return;
    }
    if (!isDesktopShell()) {
      toast.info("Tarayıcı Modu", `"${settings.printerName}" yazıcısına sanal test fişi gönderildi.`);
      return;
    }
    try {
      await commands.printReceipt(testReceiptJob(settings, testReceiptNo()));
      toast.success("Test Fişi Gönderildi", `"${settings.printerName}" yazıcısına deneme fişi basıldı.`);
    } catch (e) {
      toast.error("Test Baskı Hatası", errorText(e));
    }
  };

  const body = (s: SectionInfo) => {
    switch (s.id) {
      case "business":
        return <BusinessSection draft={draft} edit={edit} onTestPrint={() => void testPrint()} />;
      case "hardware":
        return (
          <>
            <LoadError what="Yazıcı listesi" error={printerList.error} onRetry={() => void printerList.reload()} />
            <HardwareSection draft={draft} edit={edit} printers={printers} onTestPrint={() => void testPrint()} />
          </>
        );
      case "promos":
        return <PromosSection />;
      case "cloud":
        return <CloudSection />;
      case "fiscal":
        return <FiscalSection draft={draft} edit={edit} />;
      case "system":
        return (
          <>
            <LoadError what="Depo listesi" error={warehouseList.error} onRetry={() => void warehouseList.reload()} />
            <SystemSection version={version} update={update} multiWarehouse={draft.multiWarehouseEnabled} onMultiWarehouse={switchMultiWarehouse} warehouses={warehouses} />
          </>
        );
      case "catalog":
        return <CatalogSection />;
    }
  };

  if (section) {
    return (
      <Overlay section={section} banner={banner} onBack={() => navigate("/settings")} onSave={() => void sharedSave()}>
        {body(section)}
      </Overlay>
    );
  }

  return (
    <section className="mx-auto max-w-5xl" data-testid="settings-page">
      <div className="flex flex-wrap items-start justify-between gap-4 rounded-2xl border border-[#e8e8e4] bg-white p-6">
        <div>
          <div className="flex flex-wrap items-center gap-2">
            <h1 className="text-2xl font-semibold text-zinc-900">Ayarlar & Yapılandırma Merkezi</h1>
            <span className="rounded-full bg-zinc-100 px-2.5 py-0.5 font-mono text-xs text-zinc-600" data-testid="settings-version">
              Pelvaro v{version}
            </span>
          </div>
          <p className="mt-1 text-sm text-zinc-500">İşletme kimliği, logo, termal fiş tasarımı, yazıcı, bulut ve global katalog</p>
        </div>
        <div className="flex gap-2">
          <button type="button" className={iconSecondary} title="Tüm ayarları varsayılanlara sıfırlar" onClick={() => void factoryReset()}>
            <RotateCcw className="size-4" aria-hidden />
            Sıfırla
          </button>
          <button type="button" className={iconAction} onClick={() => void sharedSave()}>
            <Save className="size-4" aria-hidden />
            Yapılandırmayı Kaydet
          </button>
        </div>
      </div>
      {banner && (
        <div className="mt-4 rounded-xl border border-emerald-200 bg-emerald-50 p-3 text-sm text-emerald-800" data-testid="settings-saved">
          Tüm işletme, fiş ve donanım yapılandırması başarıyla yerel SQLite ve sistem belleğine kaydedildi.
        </div>
      )}
      <div className="mt-6 grid gap-3 md:grid-cols-2">
        {SECTIONS.map((s) => {
          const Icon = s.icon;
          return (
            <button
              key={s.id}
              type="button"
              data-section-link={s.id}
              onClick={() => navigate(`/settings?tab=${s.id}`)}
              className="flex items-center gap-4 rounded-2xl border border-[#e8e8e4] bg-white p-4 text-left hover:border-zinc-300 hover:shadow-sm"
            >
              <span className="flex size-11 shrink-0 items-center justify-center rounded-xl bg-zinc-100 text-zinc-700">
                <Icon className="size-5" aria-hidden />
              </span>
              <span className="min-w-0 flex-1">
                <span className="block font-semibold text-zinc-900">{s.label}</span>
                <span className="block truncate text-sm text-zinc-500">{s.subtitle}</span>
              </span>
              <ChevronRight className="size-5 text-zinc-400" aria-hidden />
            </button>
          );
        })}
      </div>
    </section>
  );
}
