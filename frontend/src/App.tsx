import { useCallback, useEffect, useMemo, useState } from "react";
import { createHashRouter, RouterProvider } from "react-router";
import { windowLabel } from "./bridge";
import { ConfirmProvider } from "./components/confirm";
import { ToastProvider } from "./components/notices";
import CustomerDisplayPage from "./pages/customer-display/CustomerDisplayPage";
import SignInPage from "./pages/signin/SignInPage";
import { mainRoutes } from "./routes";
import { clearInterruptedBackup, startPeriodicSync, stopPeriodicSync } from "./services/cloudBackup";
import { EVENTS } from "./services/keys";
import { errorMessage } from "./cloud";
import { getCurrentSession, logout, requireTenantBinding, type SessionRecord } from "./services/session";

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

  // The local database belongs to the signed-in account, and its backup
  // runs while it is signed in. The pages open only once the core has bound
  // the database to the account: a refused binding (the file belongs to
  // another shop and cannot be set aside) signs this device out with the
  // core's text, so nothing of that file is shown, imported or backed up
  // under this account.
  const uid = session?.uid ?? "";
  const [boundUid, setBoundUid] = useState("");
  const [bindError, setBindError] = useState("");
  useEffect(() => {
    if (!uid) {
      stopPeriodicSync();
      return;
    }
    let current = true;
    requireTenantBinding(uid).then(
      () => {
        if (!current) return;
        setBindError("");
        setBoundUid(uid);
        startPeriodicSync();
      },
      (e: unknown) => {
        if (!current) return;
        console.error("Kiracı veritabanı bağlanamadı:", e);
        stopPeriodicSync();
        setBindError(errorMessage(e) || "Yerel veritabanı bu hesaba bağlanamadı.");
        void logout();
      },
    );
    return () => {
      current = false;
      stopPeriodicSync();
    };
  }, [uid]);

  const handOver = useCallback((s: SessionRecord) => setSession(getCurrentSession() ?? s), []);

  return (
    <ToastProvider>
      <ConfirmProvider>{session ? (
          boundUid === session.uid && <SignedIn />
        ) : (
          <SignInPage onLoginSuccess={handOver} initialError={bindError} />
        )}</ConfirmProvider>
    </ToastProvider>
  );
}

function CustomerWindow() {
  useEffect(() => stopPeriodicSync(), []);
  return <CustomerDisplayPage />;
}

export function App() {
  const [customer] = useState(isCustomerWindow);
  return customer ? <CustomerWindow /> : <MainWindow />;
}
