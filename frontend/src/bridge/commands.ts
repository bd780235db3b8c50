// One typed wrapper per core command: pages call these and never spell a
// command name or build its argument object themselves. Add a command here,
// next to its neighbours, when a page first needs it.
import { invoke } from "./invoke";
import type { SystemInfo, UpdateCheckResult } from "./types";

// ---- core ----
export const ping = () => invoke<SystemInfo>("ping");
export const bindLocalDbTenant = (uid: string) => invoke<boolean>("bind_local_db_tenant", { uid });

// ---- sync ----
export const setSyncOnlineStatus = (online: boolean) => invoke<boolean>("set_sync_online_status", { online });

// ---- windows ----
export const toggleCustomerDisplayWindow = () => invoke<null>("toggle_customer_display_window");
export const toggleKioskMode = () => invoke<boolean>("toggle_kiosk_mode");
export const focusMainWindow = () => invoke<null>("focus_main_window");
export const openInBrowser = (url: string) => invoke<null>("open_in_browser", { url });

// ---- updates ----
export const checkAppUpdate = () => invoke<UpdateCheckResult>("check_app_update");
export const downloadAndInstallUpdate = () => invoke<boolean>("download_and_install_update");
