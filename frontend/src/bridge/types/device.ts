// The program and its updates: system information, the update check and its progress.

// db_status: whether the core can record (READ_ONLY: the file, its folder or
// its file system cannot be written; read_only_reason says why and what to do).
export interface DbHealthReport {
  status: "ONLINE" | "READ_ONLY" | string;
  wal_mode: boolean;
  active_readers: number;
  schema_ready: boolean;
  total_products: number;
  total_variants: number;
  read_only_reason: string | null;
}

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
