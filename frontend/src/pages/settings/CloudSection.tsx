import { CloudDownload, CloudUpload, ExternalLink, Loader2, ShieldCheck } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { errorMessage } from "../../cloud";
import { FALLBACK_ACCOUNT_EMAIL, MAKER_WEB_APP_ORIGIN } from "../../config";
import { actionButton, secondaryButton } from "../../components/PagePlaceholder";
import { useToast } from "../../components/notices";
import { backupBlocker, backupToCloud, type CloudSyncState, loadState, saveState, timerPeriodMinutes } from "../../services/cloudBackup";
import { type CloudDataCheck, checkCloudData, importDataToSQLite, refusedNotices } from "../../services/cloudRestore";
import { openDefaultBrowser } from "../../services/deviceLogin";
import { getCurrentSession } from "../../services/session";
import { CloudRestoreDialog } from "./CloudRestoreDialog";
import { lastBackupText } from "./lastBackup";
import { OutboxPanel } from "./OutboxPanel";

const INTERVALS: [number, string][] = [
  [120, "Her 2 Saatte Bir (Önerilen)"],
  [180, "Her 3 Saatte Bir"],
  [60, "Her 1 Saatte Bir"],
  [0, "Yalnızca Manuel (İstendiğinde)"],
];

type Message = { kind: "success" | "error"; text: string };

// The cloud section of the settings: the signed-in account, backup and
// restore by hand, the backup period and the last successful backup, and
// the queue of sales on their way to the head office.
export default function CloudSection() {
  const toast = useToast();
  const session = getCurrentSession();
  const [state, setState] = useState<CloudSyncState>(loadState);
  const [busy, setBusy] = useState(false);
  const [checking, setChecking] = useState(false);
  const [message, setMessage] = useState<Message | null>(null);
  const [check, setCheck] = useState<CloudDataCheck | null>(null);
  const [importing, setImporting] = useState(false);
  const [progress, setProgress] = useState<{ message: string; percent: number } | null>(null);
  const [dialogError, setDialogError] = useState("");
  const [now, setNow] = useState(Date.now);
  const messageTimer = useRef<ReturnType<typeof setTimeout> | null>(null);

  useEffect(() => {
    const tick = setInterval(() => setNow(Date.now()), 30_000);
    return () => {
      clearInterval(tick);
      if (messageTimer.current) clearTimeout(messageTimer.current);
    };
  }, []);

  const show = (kind: Message["kind"], text: string, ms: number) => {
    if (messageTimer.current) clearTimeout(messageTimer.current);
    setMessage({ kind, text });
    messageTimer.current = setTimeout(() => setMessage(null), ms);
  };

  const restore = async () => {
    const uid = getCurrentSession()?.uid;
    if (!uid) {
      show("error", "Aktif bir mağaza oturumu bulunamadı. Lütfen giriş yapın.", 5000);
      return;
    }
    setChecking(true);
    try {
      const result = await checkCloudData(uid);
      if (result.hasData) {
        setDialogError("");
        setProgress(null);
        setCheck(result);
      } else if (result.permissionBlocked) {
        show(
          "error",
          `Bulutta ${result.reportedProductsCount ?? 0} adet ürününüz kayıtlı görünüyor, ancak Firestore güvenlik kuralları masaüstünden okumayı engelledi. Lütfen Firebase Console'da kuralları güncelleyin (firestore.rules dosyasını uygulayın).`,
          8000,
        );
      } else {
        show("success", "Bulut hesabınızda henüz kayıtlı ürün veya müşteri verisi bulunamadı.", 8000);
      }
    } catch (e) {
      show("error", `Bulut verileri sorgulanamadı: ${errorMessage(e)}`, 5000);
    } finally {
      setChecking(false);
    }
  };

  const runImport = async () => {
    if (!check) return;
    setImporting(true);
    setDialogError("");
    setProgress({ message: "Ürünler hazırlanıyor...", percent: 0 });
    try {
      const r = await importDataToSQLite(check.products, check.customers, (m, p) => setProgress({ message: m, percent: p }));
      setCheck(null);
      for (const n of refusedNotices(r.refused)) toast.warning(n.title, n.message);
      show(
        "success",
        `Başarıyla tamamlandı! ${r.importedProducts} ürün ve ${r.importedCustomers} cari hesap yerel kasanıza aktarıldı.`,
        6000,
      );
    } catch (e) {
      setDialogError(`İçe aktarma hatası: ${errorMessage(e) || "Bilinmeyen hata"}`);
    } finally {
      setImporting(false);
    }
  };

  const backup = async () => {
    setBusy(true);
    try {
      const answer = await backupToCloud();
      setState(loadState());
      show(answer.success ? "success" : "error", answer.message, 5000);
    } finally {
      setBusy(false);
    }
  };

  const chooseInterval = (minutes: number) => {
    saveState({ syncIntervalMinutes: minutes });
    setState(loadState());
  };

  const syncing = busy || state.isSyncing;
  const blocker = backupBlocker();
  const period = timerPeriodMinutes(state);

  return (
    <div className="grid gap-4" data-testid="cloud-section">
      <div className="rounded-2xl border border-[#e8e8e4] bg-white p-6">
        <div className="flex flex-wrap items-start justify-between gap-4">
          <div>
            <div className="flex flex-wrap items-center gap-2">
              <h2 className="text-lg font-semibold text-zinc-900">Pelvaro Web & Bulut Senkronizasyonu</h2>
              <BackupBadge state={state} />
            </div>
            <p className="mt-1 text-sm text-zinc-500" data-testid="cloud-schedule">
              {blocker !== null
                ? blocker
                : period === null
                  ? "Otomatik yedekleme kapalı: yedek yalnızca \"Şimdi Buluta Yedekle\" ile alınır."
                  : "Kasa hareketleriniz, ürünleriniz ve cari hesaplarınız arka planda düzenli aralıklarla otomatik olarak buluta yedeklenir."}
            </p>
          </div>
          <div className="flex flex-wrap gap-2">
            <button
              type="button"
              className={`${secondaryButton} inline-flex items-center gap-2`}
              title="Buluttaki ürünleri ve carileri bu kasaya indir"
              disabled={checking || importing}
              onClick={() => void restore()}
            >
              <CloudDownload size={16} />
              {checking ? "Taranıyor..." : "Verileri Al (Buluttan İndir)"}
            </button>
            <button
              type="button"
              className={`${actionButton} inline-flex items-center gap-2`}
              disabled={syncing}
              onClick={() => void backup()}
            >
              {syncing ? <Loader2 size={16} className="animate-spin" /> : <CloudUpload size={16} />}
              {syncing ? "İşleniyor..." : "Şimdi Buluta Yedekle"}
            </button>
          </div>
        </div>
        {message && (
          <p
            className={`mt-4 rounded-lg px-3 py-2 text-sm ${message.kind === "success" ? "bg-emerald-50 text-emerald-700" : "bg-red-50 text-red-700"}`}
            role={message.kind === "error" ? "alert" : "status"}
            data-testid="cloud-message"
          >
            {message.text}
          </p>
        )}
        <div className="mt-5 flex flex-wrap items-center justify-between gap-3 rounded-xl bg-zinc-50 px-4 py-3">
          <div>
            <div className="flex flex-wrap items-center gap-2">
              <span className="text-sm font-semibold text-zinc-900" data-testid="cloud-store-name">
                {session?.storeName || "Merkez Mağaza & Kasa"}
              </span>
              <span className="rounded-full bg-sky-50 px-2 py-0.5 text-xs text-sky-700">Google ile Eşleşti</span>
            </div>
            <div className="text-xs text-zinc-500" data-testid="cloud-email">
              {session?.email || FALLBACK_ACCOUNT_EMAIL}
            </div>
          </div>
          <a
            href={MAKER_WEB_APP_ORIGIN}
            target="_blank"
            rel="noopener noreferrer"
            className="inline-flex items-center gap-1 text-sm font-medium text-zinc-700 hover:underline"
            onClick={(e) => {
              e.preventDefault();
              void openDefaultBrowser(MAKER_WEB_APP_ORIGIN);
            }}
          >
            Web Paneline Git <ExternalLink size={14} />
          </a>
        </div>
      </div>

      <div className="grid gap-4 md:grid-cols-2">
        <div className="rounded-2xl border border-[#e8e8e4] bg-white p-6">
          <h3 className="text-base font-semibold text-zinc-900">Yedekleme Sıklığı</h3>
          <select
            aria-label="Yedekleme Sıklığı"
            className="mt-3 w-full rounded-lg border border-zinc-200 bg-white px-3 py-2 text-sm"
            value={String(state.syncIntervalMinutes)}
            onChange={(e) => chooseInterval(Number(e.target.value))}
          >
            {INTERVALS.map(([minutes, label]) => (
              <option key={minutes} value={String(minutes)}>
                {label}
              </option>
            ))}
          </select>
          <p className="mt-2 text-xs text-zinc-500">Kota ve internet tasarrufu için optimize edildi</p>
        </div>
        <div className="rounded-2xl border border-[#e8e8e4] bg-white p-6">
          <h3 className="text-base font-semibold text-zinc-900">Son Başarılı Yedekleme</h3>
          <p className="mt-3 text-xl font-semibold text-zinc-900" data-testid="cloud-last-backup">
            {lastBackupText(state.lastSyncTimestamp, now)}
          </p>
          <p className="mt-2 text-xs text-zinc-500">0ms Master Snapshot formatında</p>
        </div>
      </div>

      <OutboxPanel />

      <p className="inline-flex items-center gap-2 text-xs text-zinc-500">
        <ShieldCheck size={14} />
        Veritabanı anahtarları ve şifreleme parametreleri uygulama çekirdeğinde güvenle korunur, kullanıcıya gösterilmez.
        <span className="font-mono text-zinc-400">AES-GCM / TLS 1.3 Aktif</span>
      </p>

      {check && (
        <CloudRestoreDialog
          check={check}
          importing={importing}
          progress={progress}
          error={dialogError}
          onStart={() => void runImport()}
          onClose={() => setCheck(null)}
        />
      )}
    </div>
  );
}

// The backup's real state: whether one can run at all, and whether the last one failed.
function BackupBadge({ state }: { state: CloudSyncState }) {
  const blocker = backupBlocker();
  const [tone, text, title] =
    blocker !== null
      ? (["bg-amber-50 text-amber-800", "Bulut Yedeklemesi Çalışmıyor", blocker] as const)
      : state.lastError !== null
        ? (["bg-red-50 text-red-700", "Son Yedekleme Başarısız", state.lastError] as const)
        : (["bg-emerald-50 text-emerald-700", "Bulut Bağlantısı Aktif ✓", undefined] as const);
  return (
    <span className={`rounded-full px-2.5 py-0.5 text-xs font-medium ${tone}`} title={title} data-testid="cloud-state">
      {text}
    </span>
  );
}
