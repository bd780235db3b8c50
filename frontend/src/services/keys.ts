// Every local-storage key and window event of the front-end, in one place.
export const KEYS = {
  authSession: "pelvaro_auth_session",
  lastUserEmail: "pelvaro_last_user_email",
  activeStoreName: "pelvaro_active_store_name",
  cloudConfig: "pelvaro_firebase_config",
  cloudSyncState: "pelvaro_cloud_sync_state",
  storeSettings: "pelvaro_store_settings",
  onboardingDonePrefix: "pelvaro_onboarding_done_",
  deletedProductTombstones: "pelvaro_deleted_product_tombstones",
  deletedCustomerTombstones: "pelvaro_deleted_customer_tombstones",
  // Session storage: the user's own AI key, gone with the window.
  aiApiKey: "pelvaro_gemini_api_key",
  customerCart: "pelvaro_customer_cart",
  customerPromos: "pelvaro_customer_promos",
  customerPromoSpeed: "pelvaro_customer_promo_speed",
} as const;

// Broadcast channels between the pages of one origin.
export const CHANNELS = {
  customerCart: "pelvaro_customer_cart",
  promosSync: "pelvaro_promos_sync",
} as const;

export const EVENTS = {
  authChange: "pelvaro_auth_change",
  settingsChanged: "pelvaro_settings_changed",
  startTour: "pelvaro_start_tour",
} as const;

export const CORE_EVENTS = {
  updateProgress: "app-update-progress",
  customerCartUpdate: "customer_cart_update",
  bootstrapProgress: "bootstrap_progress",
  importProgress: "product_import_progress",
  // An import that a kill or a power cut left unfinished was taken out
  // before this one: its Turkish sentence.
  importNotice: "product_import_notice",
} as const;

export function raise(name: string, detail?: unknown): void {
  window.dispatchEvent(detail === undefined ? new Event(name) : new CustomEvent(name, { detail }));
}
