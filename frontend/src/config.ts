// Settings of the build: where the maker's web site and the web fonts live,
// and the built-in cloud project. Values come from VITE_* variables at build
// time, with these defaults.
const env = import.meta.env;

function setting(value: string | undefined, fallback: string): string {
  return value != null && value !== "" ? value : fallback;
}

export const MAKER_WEB_ORIGIN = setting(env.VITE_MAKER_WEB_ORIGIN, "https://pelvaro.com");

// The maker's web application (the panel the cloud section links to).
export const MAKER_WEB_APP_ORIGIN = setting(env.VITE_MAKER_WEB_APP_ORIGIN, "https://app.pelvaro.com");

// The web sign-in page that approves a device sign-in.
export const DEVICE_SIGN_IN_URL = setting(env.VITE_DEVICE_SIGN_IN_URL, `${MAKER_WEB_ORIGIN}/cihaz-giris`);

// The cloud project's service that makes a custom sign-in token for the
// account signed in on the web sign-in page (POST with the account's ID
// token). Without one the web sign-in page hands over Google sign-ins only.
export const DEVICE_TOKEN_SERVICE_URL = setting(env.VITE_DEVICE_TOKEN_SERVICE_URL, "");

// The backup endpoint's hosts, tried in this order.
export const SYNC_ENDPOINT_HOSTS: readonly string[] = [MAKER_WEB_ORIGIN, MAKER_WEB_APP_ORIGIN];

// The address a session or the cloud section shows when the account gives none.
export const FALLBACK_ACCOUNT_EMAIL = setting(env.VITE_FALLBACK_ACCOUNT_EMAIL, "kasa@pelvaro.com");

// Loaded after start, so no page waits for it; without network the system
// fonts stand in.
export const WEB_FONT_STYLESHEET = setting(
  env.VITE_WEB_FONT_STYLESHEET,
  "https://fonts.googleapis.com/css2?family=Inter:wght@400;500;600;700&family=JetBrains+Mono:wght@400;500;600&display=swap",
);

// The maker's spreadsheet conversion service (its path is fixed) and the AI
// provider's page where a user gets a key of their own.
export const AI_CONVERTER_ORIGIN = setting(env.VITE_AI_CONVERTER_ORIGIN, "https://europe-west1-pelvaro-pos.cloudfunctions.net");
export const AI_CONVERTER_URL = `${AI_CONVERTER_ORIGIN.replace(/\/+$/, "")}/convertExcelWithVertex`;
export const AI_KEY_PAGE_URL = setting(env.VITE_AI_KEY_PAGE_URL, "https://aistudio.google.com/app/apikey");

export const BUILT_IN_CLOUD = {
  apiKey: setting(env.VITE_CLOUD_API_KEY, ""),
  authDomain: setting(env.VITE_CLOUD_AUTH_DOMAIN, ""),
  databaseURL: setting(env.VITE_CLOUD_DATABASE_URL, ""),
  projectId: setting(env.VITE_CLOUD_PROJECT_ID, ""),
  storageBucket: setting(env.VITE_CLOUD_STORAGE_BUCKET, ""),
  messagingSenderId: setting(env.VITE_CLOUD_MESSAGING_SENDER_ID, ""),
  appId: setting(env.VITE_CLOUD_APP_ID, ""),
  measurementId: setting(env.VITE_CLOUD_MEASUREMENT_ID, ""),
  artifactDocId: setting(env.VITE_CLOUD_ARTIFACT_DOC_ID, "pelvaro-pos"),
  uid: "default-owner",
};

// Artifact ids under which an account's cloud data may live: the built-in one
// first, then the one the web application writes.
export const CLOUD_ARTIFACT_CANDIDATES: readonly string[] = [
  BUILT_IN_CLOUD.artifactDocId,
  setting(env.VITE_CLOUD_ARTIFACT_DOC_ID_2, "pelvaro-web"),
];
