// The pages' side of the updater: the installed version, the check, the
// installation and its progress events.
import { commands, isDesktopShell, listen } from "../bridge";
import type { UpdateCheckResult, UpdateProgress } from "../bridge/types";
import { MAKER_WEB_ORIGIN } from "../config";
import { CORE_EVENTS } from "./keys";

let cachedVersion = "1.0.0";

export async function getCurrentVersion(): Promise<string> {
  if (!isDesktopShell()) return cachedVersion;
  try {
    const info = await commands.ping();
    if (info && typeof info.core_version === "string" && info.core_version !== "") cachedVersion = info.core_version;
  } catch {
    // The last known version stands.
  }
  return cachedVersion;
}

export async function checkForUpdates(): Promise<UpdateCheckResult> {
  const current = await getCurrentVersion();
  if (isDesktopShell()) return commands.checkAppUpdate();
  return {
    currentVersion: current,
    latestVersion: current,
    updateAvailable: false,
    downloadUrl: `${MAKER_WEB_ORIGIN}/downloads/Pelvaro-POS-Full-Setup.exe`,
    sha256: "",
    mandatory: false,
  };
}

export async function downloadAndInstallUpdate(): Promise<boolean> {
  if (isDesktopShell()) return commands.downloadAndInstallUpdate();
  window.open(`${MAKER_WEB_ORIGIN}/downloads/Pelvaro-Setup.exe`, "_blank", "noopener,noreferrer");
  return true;
}

export async function onProgress(cb: (p: UpdateProgress) => void): Promise<() => void> {
  if (!isDesktopShell()) return () => {};
  return listen(CORE_EVENTS.updateProgress, (payload) => {
    if (payload != null) cb(payload as UpdateProgress);
  });
}

export const UpdateService = { getCurrentVersion, checkForUpdates, downloadAndInstallUpdate, onProgress };
