import { Loader2 } from "lucide-react";
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { createHashRouter, RouterProvider } from "react-router";
import { windowLabel } from "./bridge";
import { ConfirmProvider, useConfirm } from "./components/confirm";
import { actionButton } from "./components/PagePlaceholder";
import { ToastProvider } from "./components/notices";
import CustomerDisplayPage from "./pages/customer-display/CustomerDisplayPage";
import { ownerChangeQuestion } from "./pages/signin/ownerChange";
import SignInPage from "./pages/signin/SignInPage";
import { mainRoutes } from "./routes";
import { clearInterruptedBackup, startPeriodicSync, stopPeriodicSync } from "./services/cloudBackup";
import { EVENTS } from "./services/keys";
import { errorMessage } from "./cloud";
import { bindTenant, getCurrentSession, logout, type SessionRecord, TenantRefused, tenantAccountOf } from "./services/session";

// The customer window: "?window=customer", a fragment naming "customer", or
// the view labelled so by the desktop program.
export function isCustomerWindow(): boolean {
  const params = new URLSearchParams(window.location.search);
  return (
    params.get("window") === "customer" ||
    window.location.hash.includes("customer") ||
    windowLabel() === "customer"
  );
}

function SignedIn() {
  const router = useMemo(() => createHashRouter(mainRoutes), []);
  return <RouterProvider router={router} />;
}

function MainWindow() {
  const [session, setSession] = useState<SessionRecord | null>(() => {
    // A backup cut short by closing the program leaves nothing disabled.
    clearInterruptedBackup();
    return getCurrentSession();
  });
  useEffect(() => {
    // Signing out shows the sign-in page at once; a new session waits for
    // the sign-in page to hand it over (after its cloud-data step).
    const reread = () => {
      const next = getCurrentSession();
      setSession((prev) => (prev === null && next !== null ? prev : next));
    };
    window.addEventListener(EVENTS.authChange, reread);
    window.addEventListener("storage", reread);
    return () => {
      window.removeEventListener(EVENTS.authChange, reread);
      window.removeEventListener("storage", reread);
    };
  }, []);

  const handOver = useCallback((s: SessionRecord) => setSession(getCurrentSession() ?? s), []);
  // A refusal that signed this device out, shown on the sign-in page.
  const [bindError, setBindError] = useState("");

  return (
    <ToastProvider>
      <ConfirmProvider>{session ? (
          <TenantGate session={session} onRefused={setBindError} />
        ) : (
          <SignInPage onLoginSuccess={handOver} initialError={bindError} />
        )}</ConfirmProvider>
    </ToastProvider>
  );
}

type Binding = { state: "binding" } | { state: "bound" } | { state: "failed"; error: string };

// The local database belongs to the signed-in account, and its backup runs
// while it is signed in. The pages open only once the core has bound the
// database to the account. Another account's data are emptied only when the
// user says so; kept (or impossible to set aside), they sign this device out
// with the reason, so nothing of that file is shown, imported or backed up
// under this account. A passing failure (a busy, read-only or failing file)
// keeps the session and offers the binding again.
function TenantGate({ session, onRefused }: { session: SessionRecord; onRefused: (text: string) => void }) {
  const { confirm } = useConfirm();
  const [binding, setBinding] = useState<Binding>({ state: "binding" });
  const [attempt, setAttempt] = useState(0);
  const account = useRef(tenantAccountOf(session));
  account.current = tenantAccountOf(session);
  const uid = session.uid;
  useEffect(() => {
    if (!uid) {
      stopPeriodicSync();
      return;
    }
    let current = true;
    setBinding({ state: "binding" });
    bindTenant(account.current, (owner, a) => confirm(ownerChangeQuestion(owner, a))).then(
      () => {
        if (!current) return;
        setBinding({ state: "bound" });
        startPeriodicSync();
      },
      (e: unknown) => {
        if (!current) return;
        console.error("Kiracı veritabanı bağlanamadı:", e);
        stopPeriodicSync();
        const text = errorMessage(e) || "Yerel veritabanı bu hesaba bağlanamadı.";
        if (e instanceof TenantRefused) {
          onRefused(text);
          void logout();
        } else {
          setBinding({ state: "failed", error: text });
        }
      },
    );
    return () => {
      current = false;
      stopPeriodicSync();
    };
  }, [uid, attempt, confirm, onRefused]);

  if (binding.state === "bound" || !uid) return <SignedIn />;
  return (
    <div className="flex h-full flex-col items-center justify-center bg-[#18181b]" data-testid="tenant-gate">
      <div className="w-[440px] rounded-2xl bg-white p-8 text-center shadow-2xl">
        {binding.state === "binding" ? (
          <p className="inline-flex items-center gap-2 text-sm text-zinc-600" data-testid="tenant-binding">
            <Loader2 size={16} className="animate-spin" /> Kasa verileri açılıyor...
          </p>
        ) : (
          <>
            <h1 className="text-lg font-semibold text-zinc-900">Kasa Verileri Açılamadı</h1>
            <p className="mt-3 rounded-lg bg-red-50 px-3 py-2 text-left text-sm text-red-700 [overflow-wrap:anywhere]" role="alert" data-testid="tenant-error">
              {binding.error}
            </p>
            <p className="mt-3 text-sm text-zinc-600">Oturumunuz açık kaldı. Sorun giderildiğinde yeniden deneyin.</p>
            <button
              type="button"
              className={`${actionButton} mt-5 w-full py-3`}
              onClick={() => setAttempt((n) => n + 1)}
              data-testid="tenant-retry"
            >
              Tekrar Dene
            </button>
          </>
        )}
      </div>
    </div>
  );
}

function CustomerWindow() {
  useEffect(() => stopPeriodicSync(), []);
  // The display's type follows its monitor's size (index.css), so that the
  // total is as large a share of a 4K screen as of a 1080p one.
  useEffect(() => {
    document.documentElement.classList.add("customer-display-scale");
    return () => document.documentElement.classList.remove("customer-display-scale");
  }, []);
  return <CustomerDisplayPage />;
}

export function App() {
  const [customer] = useState(isCustomerWindow);
  return customer ? <CustomerWindow /> : <MainWindow />;
}
