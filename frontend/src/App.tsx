import { useEffect, useMemo, useState } from "react";
import { createHashRouter, RouterProvider } from "react-router";
import { windowLabel } from "./bridge";
import { ConfirmProvider } from "./components/confirm";
import { ToastProvider } from "./components/notices";
import CustomerDisplayPage from "./pages/customer-display/CustomerDisplayPage";
import SignInPage from "./pages/signin/SignInPage";
import { mainRoutes } from "./routes";
import { EVENTS } from "./services/keys";
import { getCurrentSession, type SessionRecord } from "./services/session";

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
  const [session, setSession] = useState<SessionRecord | null>(getCurrentSession);
  useEffect(() => {
    const reread = () => setSession(getCurrentSession());
    window.addEventListener(EVENTS.authChange, reread);
    window.addEventListener("storage", reread);
    return () => {
      window.removeEventListener(EVENTS.authChange, reread);
      window.removeEventListener("storage", reread);
    };
  }, []);
  return (
    <ToastProvider>
      <ConfirmProvider>{session ? <SignedIn /> : <SignInPage />}</ConfirmProvider>
    </ToastProvider>
  );
}

export function App() {
  const [customer] = useState(isCustomerWindow);
  return customer ? <CustomerDisplayPage /> : <MainWindow />;
}
