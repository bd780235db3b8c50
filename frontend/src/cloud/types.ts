// The cloud as the pages see it: an authentication service and a document
// store. Two implementations stand behind these: the cloud SDK (firebase.ts)
// and the in-memory fake that page tests install before the page loads.
// Access rules of the cloud project: firestore.rules beside this file.

// A document's or a collection's path, segment by segment:
// ["artifacts", A, "users", U] is a document, [..., "products"] a collection.
export type CloudPath = readonly string[];

export type CloudData = Record<string, unknown>;

export interface CloudDoc {
  id: string;
  exists: boolean;
  data: CloudData | null;
}

export interface CloudRecord {
  id: string;
  data: CloudData;
}

export type BatchOp =
  | { kind: "set"; path: CloudPath; data: CloudData; merge: boolean }
  | { kind: "delete"; path: CloudPath };

export interface CloudStore {
  getDoc(path: CloudPath): Promise<CloudDoc>;
  getCollection(path: CloudPath): Promise<CloudRecord[]>;
  setDoc(path: CloudPath, data: CloudData, options?: { merge?: boolean }): Promise<void>;
  deleteDoc(path: CloudPath): Promise<void>;
  // Commits the operations at once (all or none).
  commitBatch(ops: readonly BatchOp[]): Promise<void>;
  // Reads the document's current stored copy and writes the fields that
  // `decide` answers, only if the document did not change in between; a
  // `decide` that throws leaves the document as it is and the error goes on.
  transact(path: CloudPath, decide: (current: CloudData | null) => CloudData): Promise<void>;
  // Calls `next` with the document now and after every change; answers the
  // function that ends the subscription.
  watchDoc(path: CloudPath, next: (doc: CloudDoc) => void, error: (e: unknown) => void): () => void;
  // The store's own timestamp value for an instant.
  timestamp(ms: number): unknown;
}

export interface CloudAuth {
  // The signed-in account's uid, once the stored sign-in state is known.
  currentUid(): Promise<string | null>;
  // Signs in with the device token the web sign-in page handed over (a
  // custom token of the maker's backend, or the page's Google sign-in, see
  // deviceLink.ts); answers that account's uid.
  signInWithToken(token: string): Promise<string>;
  signOut(): Promise<void>;
  // A fresh ID token of the signed-in account, or null without one.
  idToken(): Promise<string | null>;
}

export interface Cloud {
  auth: CloudAuth;
  store: CloudStore;
}

// The owner as the web sign-in page signed them in, with the device token
// that lets the desktop sign in as the same account.
export interface WebAccount {
  uid: string;
  email: string;
  displayName: string;
  method: "google" | "email";
  deviceToken: string;
}

// The web sign-in page's side of the cloud (web-signin/): the owner's sign-in
// and the same document store. Page tests install an in-memory one as
// `window.__pelvaroWebCloud`.
export interface WebSignInCloud {
  auth: {
    signInWithGoogle(): Promise<WebAccount>;
    signInWithEmail(email: string, password: string): Promise<WebAccount>;
  };
  store: CloudStore;
}

// A failure of the cloud with the service's code ("permission-denied",
// "unavailable", "auth/invalid-custom-token", …).
export class CloudError extends Error {
  readonly code: string;
  constructor(code: string, message: string) {
    super(message);
    this.name = "CloudError";
    this.code = code;
  }
}

export function errorCode(e: unknown): string {
  if (e != null && typeof e === "object" && "code" in e) {
    const c = (e as { code: unknown }).code;
    if (typeof c === "string") return c;
  }
  return "";
}

export function errorMessage(e: unknown): string {
  if (e instanceof Error) return e.message;
  if (typeof e === "string") return e;
  if (e != null && typeof e === "object" && "message" in e) {
    const m = (e as { message: unknown }).message;
    if (typeof m === "string") return m;
  }
  return "";
}

// The store refused for lack of permission.
export function isPermissionError(e: unknown): boolean {
  const code = errorCode(e);
  const message = errorMessage(e);
  return (
    code === "permission-denied" ||
    code === "firestore/permission-denied" ||
    message.toLowerCase().includes("permission")
  );
}
