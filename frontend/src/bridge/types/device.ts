// The program and its updates: system information, the update check and its progress.

export interface SystemInfo {
  status: string;
  core_version: string;
  app_name: string;
  os: string;
  timestamp: number;
}

// The account the local database belongs to (get_local_db_tenant); name is
// empty for a binding made without one.
export interface TenantOwner {
  uid: string;
  name: string;
}

export interface UpdateCheckResult {
  currentVersion: string;
  latestVersion: string;
  updateAvailable: boolean;
  downloadUrl: string;
  sha256: string;
  sizeBytes?: number | null;
  publishedAt?: string | null;
  releaseNotes?: string | null;
  mandatory: boolean;
}

export type UpdateStage = "downloading" | "verifying" | "installing";

export interface UpdateProgress {
  stage: UpdateStage | string;
  downloadedBytes: number;
  totalBytes: number;
  percent: number;
}
