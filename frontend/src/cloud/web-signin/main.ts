// The web sign-in page: the owner signs in with the cloud's authentication
// and approves the sign-in that the till started.
import { BUILT_IN_CLOUD, DEVICE_TOKEN_SERVICE_URL } from "../../config";
import { errorMessage, type WebAccount, type WebSignInCloud } from "../types";
import { approveDeviceSession, readSignInLink, WEB_TEXTS } from "./approve";

declare global {
  interface Window {
    __pelvaroWebCloud?: WebSignInCloud;
  }
}

const byId = <T extends HTMLElement>(id: string) => document.getElementById(id) as T;
const status = byId<HTMLParagraphElement>("status");
const error = byId<HTMLParagraphElement>("error");
const google = byId<HTMLButtonElement>("google");
const form = byId<HTMLFormElement>("email-form");
const controls = [google, ...Array.from(form.elements)] as (HTMLButtonElement | HTMLInputElement)[];

function show(message: string, failed: boolean): void {
  status.textContent = failed ? "" : message;
  error.textContent = failed ? message : "";
  error.hidden = !failed;
}

function enable(on: boolean): void {
  for (const c of controls) c.disabled = !on;
}

async function connect(): Promise<WebSignInCloud | null> {
  if (window.__pelvaroWebCloud) return window.__pelvaroWebCloud;
  if (!BUILT_IN_CLOUD.projectId || !BUILT_IN_CLOUD.apiKey) return null;
  const { connectWebSignIn } = await import("../firebase");
  return connectWebSignIn(BUILT_IN_CLOUD, DEVICE_TOKEN_SERVICE_URL);
}

async function start(): Promise<void> {
  enable(false);
  const link = readSignInLink(location.href);
  if (!link) return show(WEB_TEXTS.badLink, true);
  const cloud = await connect().catch((e: unknown) => {
    show(errorMessage(e) || WEB_TEXTS.noCloud, true);
    return null;
  });
  if (!cloud) {
    if (!error.textContent) show(WEB_TEXTS.noCloud, true);
    return;
  }
  const run = async (signIn: () => Promise<WebAccount>) => {
    enable(false);
    show("Giriş yapılıyor...", false);
    try {
      const account = await signIn();
      await approveDeviceSession(cloud.store, link, account, BUILT_IN_CLOUD.artifactDocId);
      show(WEB_TEXTS.approved, false);
    } catch (e) {
      show(errorMessage(e) || "Giriş onaylanamadı.", true);
      enable(true);
    }
  };
  google.addEventListener("click", () => void run(() => cloud.auth.signInWithGoogle()));
  form.addEventListener("submit", (e) => {
    e.preventDefault();
    const data = new FormData(form);
    void run(() => cloud.auth.signInWithEmail(String(data.get("email") ?? ""), String(data.get("password") ?? "")));
  });
  enable(true);
}

void start();
