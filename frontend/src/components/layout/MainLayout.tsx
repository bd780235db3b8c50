import { useCallback, useEffect, useState } from "react";
import { Outlet, useLocation, useNavigate } from "react-router";
import { logout, getCurrentSession } from "../../services/session";
import { OnboardingTour } from "../tour/OnboardingTour";
import { UpdateNotice } from "../update/UpdateNotice";
import { Header } from "./Header";
import { Sidebar } from "./Sidebar";
import { useWindowControls } from "./windowControls";

export function MainLayout() {
  const navigate = useNavigate();
  const { pathname } = useLocation();
  const [collapsed, setCollapsed] = useState(false);
  const controls = useWindowControls();
  const onPos = pathname.startsWith("/pos");
  const uid = getCurrentSession()?.uid ?? null;

  const { toggleKiosk, toggleCustomerWindow } = controls;
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      // The window's keys act only on their own, never with Ctrl, Alt or Super.
      if (e.ctrlKey || e.altKey || e.metaKey) return;
      if (e.code === "F5") {
        e.preventDefault();
        navigate("/pos");
      } else if (e.code === "F4") {
        // The till handles F4 itself; read the route as it is at this moment.
        if (window.location.hash.replace(/^#/, "").startsWith("/pos")) return;
        e.preventDefault();
        void toggleCustomerWindow();
      } else if (e.code === "F11") {
        e.preventDefault();
        void toggleKiosk();
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [navigate, toggleKiosk, toggleCustomerWindow]);

  // Locked to the till, a key with Super held reaches nothing on the page
  // (Super+D would type "d" into the barcode field and spoil the next scan).
  const kiosk = controls.kiosk;
  useEffect(() => {
    if (!kiosk) return;
    const onSuper = (e: KeyboardEvent) => {
      if (!e.metaKey && e.key !== "Meta" && e.key !== "OS") return;
      e.preventDefault();
      e.stopImmediatePropagation();
    };
    window.addEventListener("keydown", onSuper, true);
    window.addEventListener("keypress", onSuper, true);
    return () => {
      window.removeEventListener("keydown", onSuper, true);
      window.removeEventListener("keypress", onSuper, true);
    };
  }, [kiosk]);

  const expand = useCallback(() => setCollapsed(false), []);

  return (
    <div className="flex h-full w-full">
      <Sidebar collapsed={collapsed} onToggle={() => setCollapsed((c) => !c)} onSignOut={() => void logout()} />
      <div className="flex min-w-0 flex-1 flex-col">
        <Header
          sidebarCollapsed={collapsed}
          online={controls.online}
          kiosk={controls.kiosk}
          onToggleOnline={() => void controls.toggleOnline()}
          onToggleCustomerWindow={() => void toggleCustomerWindow()}
          onToggleKiosk={() => void toggleKiosk()}
        />
        <UpdateNotice />
        <main
          data-testid="page-area"
          className={onPos ? "relative min-h-0 flex-1 overflow-hidden" : "relative min-h-0 flex-1 overflow-auto p-6"}
        >
          <Outlet />
        </main>
      </div>
      <OnboardingTour uid={uid} onStart={expand} />
    </div>
  );
}
