// The system section's update card: the check, the installation and its
// progress. Lives with the settings page, so it outlasts the section's
// overlay; the progress subscription ends with the page.
import { useCallback, useEffect, useState } from "react";
import { errorText, isDesktopShell } from "../../bridge";
import type { UpdateCheckResult } from "../../bridge/types";
import { useToast } from "../../components/notices";
import { UpdateService } from "../../services/update";

export interface AppUpdate {
  checking: boolean;
  installing: boolean;
  found: UpdateCheckResult | null;
  percent: number;
  check(): Promise<void>;
  install(): Promise<void>;
}

export function useAppUpdate(): AppUpdate {
  const toast = useToast();
  const [checking, setChecking] = useState(false);
  const [installing, setInstalling] = useState(false);
  const [found, setFound] = useState<UpdateCheckResult | null>(null);
  const [percent, setPercent] = useState(0);

  useEffect(() => {
    let alive = true;
    let stop: (() => void) | null = null;
    void UpdateService.onProgress((p) => {
      if (alive && Number.isFinite(p.percent)) setPercent(p.percent);
    }).then((unsubscribe) => {
      if (alive) stop = unsubscribe;
      else unsubscribe();
    });
    return () => {
      alive = false;
      stop?.();
    };
  }, []);

  const check = useCallback(async () => {
    setChecking(true);
    try {
      const result = await UpdateService.checkForUpdates();
      if (result.updateAvailable) {
        setFound(result);
        toast.info("Yeni Sürüm Bulundu", `Pelvaro v${result.latestVersion} kuruluma hazır.`);
      } else {
        setFound(null);
        toast.success("Sürüm Güncel", `Pelvaro v${result.currentVersion} en güncel sürümdür.`);
      }
    } catch (e) {
      toast.error("Güncelleme Denetimi Başarısız", errorText(e));
    } finally {
      setChecking(false);
    }
  }, [toast]);

  const install = useCallback(async () => {
    setInstalling(true);
    setPercent(0);
    try {
      await UpdateService.downloadAndInstallUpdate();
      // Inside the desktop program the installer takes over and the
      // program ends; a browser only opened the download.
      if (!isDesktopShell()) setInstalling(false);
    } catch (e) {
      setInstalling(false);
      toast.error("Güncelleme Hatası", errorText(e));
    }
  }, [toast]);

  return { checking, installing, found, percent, check, install };
}
