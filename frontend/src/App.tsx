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
import { bindTenantDatabase, getCurrentSession, type SessionRecord } from "./services/session";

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
  // runs while it is signed in.
  const uid = session?.uid ?? "";
  useEffect(() => {
    if (!uid) {
      stopPeriodicSync();
      return;
    }
    void bindTenantDatabase(uid);
    startPeriodicSync();
    return () => stopPeriodicSync();
  }, [uid]);

  const handOver = useCallback((s: SessionRecord) => setSession(getCurrentSession() ?? s), []);

  return (
    <ToastProvider>
      <ConfirmProvider>{session ? <SignedIn /> : <SignInPage onLoginSuccess={handOver} />}</ConfirmProvider>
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
