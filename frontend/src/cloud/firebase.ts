// The cloud through the Firebase SDK: Authentication for the account,
// Firestore for the documents. Loaded on first use, so pages that never touch
// the cloud never load it.
import { type FirebaseApp, getApps, initializeApp } from "firebase/app";
import {
  type Auth,
  browserLocalPersistence,
  browserPopupRedirectResolver,
  GoogleAuthProvider,
  indexedDBLocalPersistence,
  initializeAuth,
  signInWithCredential,
  signInWithCustomToken,
  signInWithEmailAndPassword,
  signInWithPopup,
  signOut,
} from "firebase/auth";
import {
  collection,
  deleteDoc,
  doc,
  type DocumentReference,
  type Firestore,
  getDoc,
  getDocs,
  initializeFirestore,
  memoryLocalCache,
  onSnapshot,
  runTransaction,
  setDoc,
  Timestamp,
  writeBatch,
} from "firebase/firestore";
import type { CloudProjectConfig } from "../services/cloudConfig";
import { deviceTokenText, readDeviceToken } from "./deviceLink";
import {
  type BatchOp,
  type Cloud,
  type CloudData,
  CloudError,
  type CloudPath,
  type CloudStore,
  type WebAccount,
  type WebSignInCloud,
} from "./types";

// Document-store values as plain data: timestamps become ISO 8601 texts.
function plain(value: unknown): unknown {
  if (value instanceof Timestamp) return value.toDate().toISOString();
  if (Array.isArray(value)) return value.map(plain);
  if (value !== null && typeof value === "object" && Object.getPrototypeOf(value) === Object.prototype) {
    const out: CloudData = {};
    for (const [k, v] of Object.entries(value)) out[k] = plain(v);
    return out;
  }
  return value;
}

function plainData(data: CloudData | undefined): CloudData | null {
  return data === undefined ? null : (plain(data) as CloudData);
}

function docRef(db: Firestore, path: CloudPath): DocumentReference {
  const [first, ...rest] = path;
  if (first === undefined || path.length % 2 !== 0) throw new CloudError("invalid-argument", `Geçersiz belge yolu: ${path.join("/")}`);
  return doc(db, first, ...rest);
}

function collectionRef(db: Firestore, path: CloudPath) {
  const [first, ...rest] = path;
  if (first === undefined || path.length % 2 !== 1) {
    throw new CloudError("invalid-argument", `Geçersiz koleksiyon yolu: ${path.join("/")}`);
  }
  return collection(db, first, ...rest);
}

const APP_NAME = "pelvaro";

function firebaseApp(config: CloudProjectConfig): FirebaseApp {
  if (!config.projectId || !config.apiKey) {
    throw new CloudError("unconfigured", "Firebase yapılandırması (Project ID) henüz tanımlanmadı.");
  }
  const existing = getApps().find((a) => a.name === APP_NAME);
  return (
    existing ??
    initializeApp(
      {
        apiKey: config.apiKey,
        authDomain: config.authDomain,
        databaseURL: config.databaseURL,
        projectId: config.projectId,
        storageBucket: config.storageBucket,
        messagingSenderId: config.messagingSenderId,
        appId: config.appId,
      },
      APP_NAME,
    )
  );
}

export function connectFirebase(config: CloudProjectConfig): Cloud {
  const app = firebaseApp(config);
  // The account stays signed in across restarts; no pop-up or redirect is
  // ever used (the sign-in happens on the web sign-in page).
  const auth: Auth = initializeAuth(app, { persistence: [indexedDBLocalPersistence, browserLocalPersistence] });
  const db: Firestore = initializeFirestore(app, { localCache: memoryLocalCache() });

  return {
    auth: {
      async currentUid() {
        await auth.authStateReady();
        return auth.currentUser?.uid ?? null;
      },
      async signInWithToken(token) {
        // The web sign-in page hands over either a custom token of the
        // maker's backend or the Google sign-in it made.
        const device = readDeviceToken(token);
        const cred =
          device?.kind === "google"
            ? await signInWithCredential(auth, GoogleAuthProvider.credential(device.idToken))
            : await signInWithCustomToken(auth, token);
        return cred.user.uid;
      },
      async signOut() {
        await signOut(auth);
      },
      async idToken() {
        await auth.authStateReady();
        return auth.currentUser ? auth.currentUser.getIdToken() : null;
      },
    },
    store: documentStore(db),
  };
}

const NO_TOKEN_SERVICE =
  "E-posta hesabıyla kasa girişi için bulut projesinde cihaz belirteci hizmeti tanımlı değil. Lütfen Google ile giriş yapın.";

// The web sign-in page's cloud: the owner signs in here (Google in a pop-up,
// or e-mail and password when the project has a token service that makes a
// custom token for the signed-in account), and the page writes the approval.
export function connectWebSignIn(config: CloudProjectConfig, tokenServiceUrl: string): WebSignInCloud {
  const app = firebaseApp(config);
  const auth: Auth = initializeAuth(app, {
    persistence: [browserLocalPersistence],
    popupRedirectResolver: browserPopupRedirectResolver,
  });
  const db: Firestore = initializeFirestore(app, { localCache: memoryLocalCache() });
  const customToken = async (idToken: string): Promise<string> => {
    const res = await fetch(tokenServiceUrl, {
      method: "POST",
      headers: { "content-type": "application/json", authorization: `Bearer ${idToken}` },
      body: "{}",
    });
    const body = (await res.json().catch(() => null)) as { token?: unknown } | null;
    if (!res.ok || typeof body?.token !== "string") {
      throw new CloudError("device-token", `Cihaz belirteci alınamadı (HTTP ${res.status}).`);
    }
    return body.token;
  };
  return {
    auth: {
      async signInWithGoogle(): Promise<WebAccount> {
        const result = await signInWithPopup(auth, new GoogleAuthProvider());
        const idToken = GoogleAuthProvider.credentialFromResult(result)?.idToken;
        const u = result.user;
        const deviceToken = tokenServiceUrl
          ? await customToken(await u.getIdToken())
          : idToken
            ? deviceTokenText({ kind: "google", idToken })
            : "";
        if (!deviceToken) throw new CloudError("device-token", "Google oturumu cihaza aktarılamadı.");
        return { uid: u.uid, email: u.email ?? "", displayName: u.displayName ?? "", method: "google", deviceToken };
      },
      async signInWithEmail(email: string, password: string): Promise<WebAccount> {
        if (!tokenServiceUrl) throw new CloudError("device-token", NO_TOKEN_SERVICE);
        const { user: u } = await signInWithEmailAndPassword(auth, email, password);
        const deviceToken = await customToken(await u.getIdToken());
        return { uid: u.uid, email: u.email ?? email, displayName: u.displayName ?? "", method: "email", deviceToken };
      },
    },
    store: documentStore(db),
  };
}

function documentStore(db: Firestore): CloudStore {
  return {
    async getDoc(path) {
      const snap = await getDoc(docRef(db, path));
      return { id: snap.id, exists: snap.exists(), data: plainData(snap.data()) };
    },
    async getCollection(path) {
      const snap = await getDocs(collectionRef(db, path));
      return snap.docs.map((d) => ({ id: d.id, data: plainData(d.data()) ?? {} }));
    },
    async setDoc(path, data, options) {
      await setDoc(docRef(db, path), data, { merge: options?.merge ?? false });
    },
    async deleteDoc(path) {
      await deleteDoc(docRef(db, path));
    },
    async commitBatch(ops: readonly BatchOp[]) {
      const batch = writeBatch(db);
      for (const op of ops) {
        if (op.kind === "set") batch.set(docRef(db, op.path), op.data, { merge: op.merge });
        else batch.delete(docRef(db, op.path));
      }
      await batch.commit();
    },
    async transact(path, decide) {
      const ref = docRef(db, path);
      await runTransaction(db, async (tx) => {
        const snap = await tx.get(ref);
        const patch = decide(snap.exists() ? plainData(snap.data()) : null);
        tx.set(ref, patch, { merge: true });
      });
    },
    watchDoc(path, next, error) {
      return onSnapshot(
        docRef(db, path),
        (snap) => next({ id: snap.id, exists: snap.exists(), data: plainData(snap.data()) }),
        error,
      );
    },
    timestamp(ms) {
      return Timestamp.fromMillis(ms);
    },
  };
}
