import { hoursMinutes } from "../../lib/dates";

// The last successful backup as the cloud section's card tells it: whole
// minutes since (rounded), then hours with the local time of the backup.
export function lastBackupText(timestamp: number | null | undefined, nowMs: number): string {
  if (timestamp == null || !Number.isFinite(timestamp)) return "Henüz senkronize edilmedi";
  const minutes = Math.round((nowMs - timestamp) / 60_000);
  if (minutes < 1) return "Az önce";
  if (minutes < 60) return `${minutes} dakika önce`;
  return `${Math.round(minutes / 60)} saat önce (${hoursMinutes(new Date(timestamp))})`;
}
