// The cloud through the Firebase SDK: Authentication for the account,
// Firestore for the documents. Loaded on first use, so pages that never touch
// the cloud never load it.
import { type FirebaseApp, getApps, initializeApp } from "firebase/app";
import {
  type Auth,
  browserLocalPersistence,
  indexedDBLocalPersistence,
  initializeAuth,
  signInWithCustomToken,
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
import { type BatchOp, type Cloud, type CloudData, CloudError, type CloudPath } from "./types";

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

export function connectFirebase(config: CloudProjectConfig): Cloud {
  if (!config.projectId || !config.apiKey) {
    throw new CloudError("unconfigured", "Firebase yapılandırması (Project ID) henüz tanımlanmadı.");
  }
  const existing = getApps().find((a) => a.name === APP_NAME);
  const app: FirebaseApp =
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
    );
  // The account stays signed in across restarts; no pop-up or redirect is
  // ever used (the sign-in happens on the maker's web page).
  const auth: Auth = initializeAuth(app, { persistence: [indexedDBLocalPersistence, browserLocalPersistence] });
  const db: Firestore = initializeFirestore(app, { localCache: memoryLocalCache() });

  return {
    auth: {
      async currentUid() {
        await auth.authStateReady();
        return auth.currentUser?.uid ?? null;
      },
      async signInWithToken(token) {
        const cred = await signInWithCustomToken(auth, token);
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
    store: {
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
    },
  };
}
