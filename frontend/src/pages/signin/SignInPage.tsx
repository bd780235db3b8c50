import { Loader2, ShieldCheck } from "lucide-react";
import { useCallback, useEffect, useRef, useState } from "react";
import { commands, isDesktopShell } from "../../bridge";
import { cloudConfigured, errorCode, errorMessage } from "../../cloud";
import { actionButton } from "../../components/PagePlaceholder";
import { useConfirm } from "../../components/confirm";
import { useToast } from "../../components/notices";
import { type CloudDataCheck, checkCloudData, importDataToSQLite, refusedNotices } from "../../services/cloudRestore";
import { createDeviceSession, listenToSession, openDefaultBrowser, TEXTS } from "../../services/deviceLogin";
import type { SessionRecord } from "../../services/session";
import { CloudDataStep } from "./CloudDataStep";
import { ownerChangeQuestion } from "./ownerChange";

type Phase = "rest" | "opening" | "awaiting" | "checking" | "cloudData" | "importing";

const PERMISSION_TEXT =
  "Firebase İzin Hatası: Firestore kurallarınızda 'device_sessions' koleksiyonu için okuma/yazma iznini yayınlayınız.";
// Shown at once by a build without a cloud project: no sign-in can succeed,
// so the till cannot open; said for the shop owner, who can only ask whoever
// set the program up.
export const NO_CLOUD_TEXT =
  "Bu kasa kurulumunda bulut hesabı bağlantısı ayarlanmamış. Bu yüzden giriş yapılamıyor ve kasa açılamıyor. " +
  "Programı kuran kişiye ya da satıcınıza başvurun; bağlantı ayarlandığında bu sayfadan giriş yapabilirsiniz.";
const BROWSER_FAILED_TEXT = "Tarayıcı açılamadı veya ağ bağlantısı kurulamadı. Lütfen tekrar deneyiniz.";

function startFailureText(e: unknown): string {
  const message = errorMessage(e);
  if (
    errorCode(e) === "permission-denied" ||
    message.includes("permission") ||
    message.includes("Missing or insufficient permissions")
  ) {
    return PERMISSION_TEXT;
  }
  return message || BROWSER_FAILED_TEXT;
}

// Shown in the main window while no account is signed in on this device: the
// device sign-in through the web sign-in page, then the cloud-data step.
export default function SignInPage({
  onLoginSuccess,
  initialError = "",
}: {
  onLoginSuccess: (session: SessionRecord) => void;
  // A refusal that signed this device out (shown until the next attempt).
  initialError?: string;
}) {
  const toast = useToast();
  const { confirm } = useConfirm();
  const [phase, setPhase] = useState<Phase>("rest");
  const [hasCloud] = useState(cloudConfigured);
  const [error, setError] = useState(initialError);
  const [success, setSuccess] = useState("");
  const [session, setSession] = useState<SessionRecord | null>(null);
  const [check, setCheck] = useState<CloudDataCheck | null>(null);
  const [progress, setProgress] = useState<{ message: string; percent: number } | null>(null);
  const unsubscribe = useRef<(() => void) | null>(null);
  const timers = useRef<ReturnType<typeof setTimeout>[]>([]);

  useEffect(
    () => () => {
      unsubscribe.current?.();
      for (const t of timers.current) clearTimeout(t);
    },
    [],
  );

  const handOverAfter = useCallback(
    (s: SessionRecord, ms: number) => {
      if (ms <= 0) onLoginSuccess(s);
      else timers.current.push(setTimeout(() => onLoginSuccess(s), ms));
    },
    [onLoginSuccess],
  );

  const onAuthorized = useCallback(
    async (s: SessionRecord) => {
      if (isDesktopShell()) {
        commands.focusMainWindow().catch(() => {});
      }
      setSession(s);
      setError("");
      setSuccess("Giriş onaylandı! Bulut verileriniz kontrol ediliyor...");
      setPhase("checking");
      try {
        const result = await checkCloudData(s.uid);
        if (result.hasData) {
          setCheck(result);
          setPhase("cloudData");
          return;
        }
        setSuccess(`Hoş geldiniz! ${s.storeName} kasası açılıyor...`);
        handOverAfter(s, 600);
      } catch (e) {
        console.error("Bulut veri kontrolü başarısız:", e);
        handOverAfter(s, 0);
      }
    },
    [handOverAfter],
  );

  const onFailed = useCallback((e: Error) => {
    setSuccess("");
    setError(e.message || TEXTS.failed);
    setPhase("rest");
  }, []);

  const start = async () => {
    setError("");
    setSuccess("");
    unsubscribe.current?.();
    unsubscribe.current = null;
    setPhase("opening");
    try {
      const attempt = await createDeviceSession();
      unsubscribe.current = listenToSession(attempt.sessionId, (s) => void onAuthorized(s), onFailed, (owner, account) =>
        confirm(ownerChangeQuestion(owner, account)),
      );
      setPhase("awaiting");
      await openDefaultBrowser(attempt.authUrl);
    } catch (e) {
      setError(startFailureText(e));
      setPhase("rest");
    }
  };

  const runImport = async () => {
    if (!check || !session) return;
    setError("");
    setPhase("importing");
    setProgress({ message: "Ürünler hazırlanıyor...", percent: 0 });
    try {
      const result = await importDataToSQLite(check.products, check.customers, (message, percent) =>
        setProgress({ message, percent }),
      );
      for (const n of refusedNotices(result.refused)) toast.warning(n.title, n.message);
      setSuccess("Tüm ürün ve müşteri verileri başarıyla aktarıldı! Kasa açılıyor...");
      handOverAfter(session, 700);
    } catch (e) {
      setError(`Veriler içe aktarılırken hata oluştu: ${errorMessage(e) || "Bilinmeyen hata"}`);
      setProgress(null);
      setPhase("cloudData");
    }
  };

  const inCloudStep = (phase === "cloudData" || phase === "importing") && check && session;
  const busy = phase === "opening" || phase === "checking" || !hasCloud;

  return (
    <div className="flex h-full flex-col items-center justify-center bg-[#18181b]" data-testid="signin-page">
      <div className="w-[440px] rounded-2xl bg-white p-8 text-center shadow-2xl">
        <img src="/HeaderName.png" alt="Pelvaro" className="mx-auto h-10 object-contain" />
        {inCloudStep ? (
          <CloudDataStep
            storeName={session.storeName}
            check={check}
            importing={phase === "importing"}
            progress={progress}
            onImport={() => void runImport()}
            onCleanStart={() => handOverAfter(session, 500)}
          />
        ) : (
          <>
            <h1 className="mt-6 text-xl font-semibold text-zinc-900">Kasaya Giriş Yapın</h1>
            <p className="mt-2 text-sm text-zinc-600">
              Masaüstü kasa terminalinizi başlatmak için web hesabınızla oturum açın.
            </p>
          </>
        )}
        {!hasCloud && (
          <p className="mt-5 rounded-lg bg-amber-50 px-3 py-2 text-left text-sm text-amber-800" role="alert" data-testid="signin-no-cloud">
            {NO_CLOUD_TEXT}
          </p>
        )}
        {success && (
          <p className="mt-5 rounded-lg bg-emerald-50 px-3 py-2 text-sm text-emerald-700" data-testid="signin-success">
            {success}
          </p>
        )}
        {error && (
          <p className="mt-5 rounded-lg bg-red-50 px-3 py-2 text-sm text-red-700" role="alert" data-testid="signin-error">
            {error}
          </p>
        )}
        {phase === "awaiting" && (
          <div className="mt-5 rounded-lg border border-amber-200 bg-amber-50 px-3 py-3 text-left" data-testid="signin-waiting">
            <p className="text-sm font-semibold text-amber-800">Tarayıcıda onay bekleniyor...</p>
            <p className="mt-1 text-xs text-amber-700">
              Açılan tarayıcı sekmesinde Google ile giriş yaptığınızda kasa otomatik olarak açılacaktır.
            </p>
          </div>
        )}
        {!inCloudStep && (
          <button
            type="button"
            className={`${actionButton} mt-6 inline-flex w-full items-center justify-center gap-2 py-3`}
            disabled={busy}
            onClick={() => void start()}
            data-testid="signin-button"
          >
            {phase === "opening" && <Loader2 size={16} className="animate-spin" />}
            {phase === "opening" ? "Tarayıcı Açılıyor..." : phase === "awaiting" ? "Tarayıcıyı Yeniden Aç" : "Giriş Yap"}
          </button>
        )}
      </div>
      <p className="mt-4 inline-flex items-center gap-1.5 text-xs text-zinc-400">
        <ShieldCheck size={14} /> Güvenli Web Oturumu • 256-Bit SSL
      </p>
    </div>
  );
}
