// The one way to the cloud: `cloud()` answers the authentication service and
// the document store. Page tests install an in-memory cloud as
// `window.__pelvaroCloud` before the page loads (as they install the bridge);
// otherwise the Firebase SDK is loaded on first use, set up from the
// built-in project configuration of the build.
import { builtInConfig } from "../services/cloudConfig";
import type { Cloud } from "./types";

declare global {
  interface Window {
    __pelvaroCloud?: Cloud;
  }
}

let connecting: Promise<Cloud> | null = null;

export function cloud(): Promise<Cloud> {
  if (!connecting) {
    const installed = typeof window === "undefined" ? undefined : window.__pelvaroCloud;
    connecting = installed
      ? Promise.resolve(installed)
      : import("./firebase").then((m) => m.connectFirebase(builtInConfig()));
    // A failed start (no configuration, no network for the module) is tried
    // again on the next use.
    connecting.catch(() => {
      connecting = null;
    });
  }
  return connecting;
}

// Whether this build can reach a cloud at all: an installed cloud, or a
// built-in project (the VITE_CLOUD_* settings of the build).
export function cloudConfigured(): boolean {
  if (typeof window !== "undefined" && window.__pelvaroCloud) return true;
  const config = builtInConfig();
  return Boolean(config.projectId && config.apiKey);
}

export * from "./types";
