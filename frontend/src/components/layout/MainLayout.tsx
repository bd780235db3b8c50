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
