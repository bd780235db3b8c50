// The header's switches: customer window, kiosk mode and the online switch,
// each with its fallback outside the desktop program or when the command fails.
import { useCallback, useEffect, useState } from "react";
import { commands, isDesktopShell } from "../../bridge";

export function openCustomerWindowInBrowser(): void {
  window.open("?window=customer", "CustomerDisplay", "width=1024,height=768");
}

export async function toggleCustomerWindow(): Promise<void> {
  if (isDesktopShell()) {
    try {
      await commands.toggleCustomerDisplayWindow();
      return;
    } catch (e) {
      console.warn("Müşteri ekranı açılamadı, tarayıcı penceresi açılıyor:", e);
    }
  }
  openCustomerWindowInBrowser();
}

export function useWindowControls() {
  const [kiosk, setKiosk] = useState(false);
  const [online, setOnline] = useState(true);

  // Inside the desktop program the switches show the sync worker's own state
  // from the start (its transport may begin offline) and the window's (it
  // may start locked), not an assumed one.
  useEffect(() => {
    if (!isDesktopShell()) return;
    let live = true;
    commands.getSyncOnlineStatus().then(
      (on) => {
        if (live) setOnline(Boolean(on));
      },
      (e: unknown) => console.warn("Çevrimiçi durumu okunamadı:", e),
    );
    commands.isWindowFullscreen().then(
      (on) => {
        if (live) setKiosk(Boolean(on));
      },
      (e: unknown) => console.warn("Kiosk durumu okunamadı:", e),
    );
    return () => {
      live = false;
    };
  }, []);

  const toggleKiosk = useCallback(async () => {
    if (isDesktopShell()) {
      try {
        const on = await commands.toggleKioskMode();
        setKiosk(Boolean(on));
        return;
      } catch (e) {
        console.warn("Kiosk modu değiştirilemedi:", e);
      }
    }
    setKiosk((k) => !k);
  }, []);

  const toggleOnline = useCallback(async () => {
    const wanted = !online;
    if (isDesktopShell()) {
      try {
        setOnline(Boolean(await commands.setSyncOnlineStatus(wanted)));
        return;
      } catch (e) {
        console.warn("Çevrimiçi durumu değiştirilemedi:", e);
      }
    }
    setOnline(wanted);
  }, [online]);

  return { kiosk, online, toggleKiosk, toggleOnline, toggleCustomerWindow };
}
