// The in-memory cloud of the page tests: an authentication service and a
// document store held in the test process, shared by every page of one
// browser context (as one origin's sign-in state and one cloud project would
// be), reached from the pages through a Playwright binding — never the
// network. It enforces the access rules of src/cloud/firestore.rules, records
// every operation with the account it ran as, and lets a test act as the web
// sign-in page or as the server itself.
import type { BrowserContext, Page } from "playwright-core";
import { clientProof, sealToken } from "../../../src/cloud/deviceLink";

export type Data = Record<string, unknown>;
type Op = "get" | "list" | "create" | "update" | "delete";

export interface LoggedOp {
  op: Op;
  path: string;
  as: string | null;
  ok: boolean;
}

interface Stored {
  data: Data;
  version: number;
}

interface Watch {
  page: Page;
  id: number;
  path: string;
}

interface FakeError {
  code: string;
  message: string;
}

const DENIED: FakeError = { code: "permission-denied", message: "Missing or insufficient permissions." };

function key(path: readonly string[]): string {
  return path.join("/");
}

function changedKeys(before: Data, after: Data): string[] {
  const keys = new Set([...Object.keys(before), ...Object.keys(after)]);
  return [...keys].filter((k) => JSON.stringify(before[k]) !== JSON.stringify(after[k]));
}

function only(keys: string[], allowed: string[]): boolean {
  return keys.every((k) => allowed.includes(k));
}

const PENDING_FIELDS = ["sessionId", "clientSecret", "status", "createdAt", "expiresAt", "ttl", "platform", "appVersion"];
const APPROVAL_FIELDS = [
  "status",
  "uid",
  "clientProof",
  "sealedToken",
  "clientSecret",
  "storeName",
  "displayName",
  "email",
  "terminalKeyHash",
  "authMethod",
  "products",
  "customers",
  "authorizedAt",
];

// The rules of firestore.rules, over one operation.
export function allowed(op: Op, path: readonly string[], as: string | null, before: Data | null, after: Data | null): boolean {
  const now = Date.now();
  if (path[0] === "device_sessions" && path.length === 2) {
    const id = path[1] ?? "";
    if (op === "get") return true;
    if (op === "list") return false;
    if (op === "create") {
      return (
        after !== null &&
        /^pv_[0-9a-f]{32}$/.test(id) &&
        after.sessionId === id &&
        after.status === "pending" &&
        only(Object.keys(after), PENDING_FIELDS) &&
        Number.isInteger(after.expiresAt) &&
        (after.expiresAt as number) <= now + 660_000
      );
    }
    if (op === "update" && before && after) {
      const changed = changedKeys(before, after);
      const approve =
        before.status === "pending" &&
        after.status === "authorized" &&
        as !== null &&
        after.uid === as &&
        now < Number(before.expiresAt) &&
        typeof after.clientProof === "string" &&
        typeof after.sealedToken === "string" &&
        !("terminalKey" in after) &&
        only(changed, APPROVAL_FIELDS);
      const consume =
        before.status === "authorized" &&
        after.status === "consumed" &&
        as !== null &&
        before.uid === as &&
        only(changed, ["status", "consumedAt"]);
      const withdraw = before.status === "pending" && after.status === "consumed" && only(changed, ["status", "consumedAt"]);
      return approve || consume || withdraw;
    }
    if (op === "delete") return before !== null && as !== null && before.uid === as;
    return false;
  }
  if (path[0] === "artifacts" && path[2] === "users" && path.length >= 4) return as !== null && as === path[3];
  return false;
}

// Who a context's operations run as.
interface Signed {
  uid: string | null;
}

export class CloudFake {
  readonly log: LoggedOp[] = [];
  private docs = new Map<string, Stored>();
  private tokens = new Map<string, string>();
  private watches: Watch[] = [];
  private nextToken = 1;
  // The account the desktop pages of the context are signed in as.
  authUid: string | null = null;
  // A failure answered to the next operations of that kind whose path starts so.
  private failures: { op: Op | "any"; prefix: string; error: FakeError; times: number }[] = [];
  // Changes are delivered to watching pages only while this is true.
  private delivering = true;
  private held = new Set<string>();

  // ---- the server's own view ----

  seed(path: readonly string[], data: Data): void {
    this.put(key(path), data);
  }

  read(path: readonly string[]): Data | null {
    return this.docs.get(key(path))?.data ?? null;
  }

  // Documents directly under a collection path.
  list(path: readonly string[]): { id: string; data: Data }[] {
    const prefix = `${key(path)}/`;
    return [...this.docs.entries()]
      .filter(([k]) => k.startsWith(prefix) && !k.slice(prefix.length).includes("/"))
      .map(([k, v]) => ({ id: k.slice(prefix.length), data: v.data }));
  }

  // A write that bypasses the rules: a document as a store without them (or a
  // late delivery) would hold it.
  adminWrite(path: readonly string[], data: Data, merge = true): void {
    const k = key(path);
    const before = this.docs.get(k)?.data ?? {};
    this.put(k, merge ? { ...before, ...data } : data);
  }

  failNext(op: Op | "any", prefix: string, error: FakeError = DENIED, times = 1): void {
    this.failures.push({ op, prefix, error, times });
  }

  // Holds back change deliveries to pages until resumed.
  pauseDelivery(): void {
    this.delivering = false;
  }

  async resumeDelivery(): Promise<void> {
    this.delivering = true;
    const paths = [...this.held];
    this.held.clear();
    for (const p of paths) await this.deliver(p);
  }

  mintToken(uid: string): string {
    const token = `fake-token-${this.nextToken++}-${uid}`;
    this.tokens.set(token, uid);
    return token;
  }

  opsAs(prefix: string): LoggedOp[] {
    return this.log.filter((l) => l.path.startsWith(prefix));
  }

  // ---- acting as someone ----

  // One rule-checked operation as the given account (null: not signed in).
  apply(as: string | null, op: "set" | "delete", path: readonly string[], data: Data = {}, merge = true): void {
    const k = key(path);
    const before = this.docs.get(k)?.data ?? null;
    this.check(op === "delete" ? "delete" : before ? "update" : "create", k, as);
    if (op === "delete") {
      if (!allowed("delete", path, as, before, null)) this.deny("delete", k, as);
      this.log.push({ op: "delete", path: k, as, ok: true });
      this.docs.delete(k);
      void this.deliver(k);
      return;
    }
    const after = merge && before ? { ...before, ...data } : data;
    const kind: Op = before ? "update" : "create";
    if (!allowed(kind, path, as, before, after)) this.deny(kind, k, as);
    this.log.push({ op: kind, path: k, as, ok: true });
    this.put(k, after);
  }

  // The web sign-in page: signed in as `uid`, it approves the attempt whose
  // address the desktop opened. `proof` chooses what it sends as clientProof.
  // `proof` chooses the clientProof sent ("none" sends none); `admin` writes
  // past the rules, as a document the rules would refuse reaches a store
  // without them.
  async approveAsWeb(
    authUrl: string,
    uid: string,
    options: { proof?: "right" | "wrong" | "none"; fields?: Data; admin?: boolean } = {},
  ): Promise<{ sessionId: string; approval: Data }> {
    const url = new URL(authUrl);
    const sessionId = url.searchParams.get("session") ?? "";
    const proofSecret = new URLSearchParams(url.hash.slice(1)).get("c") ?? "";
    const secret = options.proof === "wrong" ? "0".repeat(32) : proofSecret;
    const token = this.mintToken(uid);
    const approval: Data = {
      status: "authorized",
      uid,
      sealedToken: await sealToken(token, secret, sessionId, uid),
      authorizedAt: new Date().toISOString(),
      ...(options.proof === "none" ? {} : { clientProof: await clientProof(secret, sessionId, uid) }),
      ...(options.fields ?? {}),
    };
    if (options.admin) this.adminWrite(["device_sessions", sessionId], approval);
    else this.apply(uid, "set", ["device_sessions", sessionId], approval);
    return { sessionId, approval };
  }

  // Delivers a snapshot that is not the stored document (a stale copy from a
  // cache) to the pages watching that path.
  async deliverSnapshot(path: readonly string[], data: Data): Promise<void> {
    const k = key(path);
    for (const w of this.watches.filter((x) => x.path === k)) {
      await w.page.evaluate(
        ([id, snap]) =>
          (window as unknown as { __pelvaroCloudFakeDeliver(i: number, s: unknown): void }).__pelvaroCloudFakeDeliver(id, snap),
        [w.id, { id: path[path.length - 1], exists: true, data }] as const,
      );
    }
  }

  // ---- the pages' side ----

  async install(context: BrowserContext): Promise<void> {
    const self = this;
    const desk: Signed = {
      get uid() {
        return self.authUid;
      },
      set uid(v) {
        self.authUid = v;
      },
    };
    await this.bind(context, "__pelvaroCloudFakeCall", desk);
    await context.addInitScript(pageAdapter, { web: false });
  }

  // The web sign-in page's side in its own context: the owner `account`
  // signs in there (Google or e-mail alike) and gets a device token this
  // cloud accepts; its store operations run as that account, apart from the
  // desktop's.
  async installWeb(context: BrowserContext, account: { uid: string; email?: string; displayName?: string }): Promise<void> {
    const web: Signed & { account: typeof account } = { uid: null, account };
    await this.bind(context, "__pelvaroWebCloudFakeCall", web);
    await context.addInitScript(pageAdapter, { web: true });
  }

  private async bind(context: BrowserContext, name: string, who: Signed & { account?: { uid: string; email?: string; displayName?: string } }) {
    await context.exposeBinding(name, async (source, op: string, args: Data) => {
      try {
        if (op === "webSignIn" && who.account) {
          who.uid = who.account.uid;
          return {
            ok: {
              uid: who.account.uid,
              email: who.account.email ?? "",
              displayName: who.account.displayName ?? "",
              method: args.method === "email" ? "email" : "google",
              deviceToken: this.mintToken(who.account.uid),
            },
          };
        }
        return { ok: await this.serve(source.page, op, args, who) };
      } catch (e) {
        const err = e as FakeError;
        return { err: { code: err.code ?? "internal", message: err.message ?? String(e) } };
      }
    });
  }

  private async serve(page: Page, op: string, args: Data, who: Signed): Promise<unknown> {
    const path = (args.path as string[] | undefined) ?? [];
    const k = key(path);
    switch (op) {
      case "currentUid":
        return who.uid;
      case "signInWithToken": {
        const uid = this.tokens.get(String(args.token));
        if (!uid) throw { code: "auth/invalid-custom-token", message: "The custom token format is incorrect." };
        who.uid = uid;
        return uid;
      }
      case "signOut":
        who.uid = null;
        return null;
      case "idToken":
        return who.uid ? `fake-id-token-${who.uid}` : null;
      case "getDoc": {
        this.check("get", k, who.uid);
        const stored = this.docs.get(k);
        if (!allowed("get", path, who.uid, stored?.data ?? null, null)) this.deny("get", k, who.uid);
        this.log.push({ op: "get", path: k, as: who.uid, ok: true });
        return { id: path[path.length - 1], exists: !!stored, data: stored?.data ?? null, version: stored?.version ?? 0 };
      }
      case "getCollection": {
        this.check("list", k, who.uid);
        if (!allowed("list", [...path, "x"], who.uid, null, null)) this.deny("list", k, who.uid);
        this.log.push({ op: "list", path: k, as: who.uid, ok: true });
        return this.list(path);
      }
      case "setDoc":
        this.apply(who.uid, "set", path, args.data as Data, args.merge === true);
        return null;
      case "deleteDoc":
        this.apply(who.uid, "delete", path);
        return null;
      case "commitBatch": {
        const ops = args.ops as { kind: "set" | "delete"; path: string[]; data?: Data; merge?: boolean }[];
        const saved = new Map(this.docs);
        const logged = this.log.length;
        try {
          for (const o of ops) this.apply(who.uid, o.kind, o.path, o.data ?? {}, o.merge === true);
        } catch (e) {
          this.docs = saved;
          this.log.splice(logged);
          this.log.push({ op: "update", path: k || "batch", as: who.uid, ok: false });
          throw e;
        }
        return null;
      }
      case "commitIfVersion": {
        const current = this.docs.get(k)?.version ?? 0;
        if (current !== args.version) return false;
        this.apply(who.uid, "set", path, args.data as Data, true);
        return true;
      }
      case "watch": {
        this.check("get", k, who.uid);
        if (!allowed("get", path, who.uid, this.docs.get(k)?.data ?? null, null)) this.deny("get", k, who.uid);
        const id = Number(args.id);
        this.watches.push({ page, id, path: k });
        setTimeout(() => void this.deliverTo({ page, id, path: k }), 0);
        return null;
      }
      case "unwatch":
        this.watches = this.watches.filter((w) => !(w.page === page && w.id === Number(args.id)));
        return null;
      default:
        throw { code: "unimplemented", message: op };
    }
  }

  private check(op: Op, k: string, as: string | null): void {
    const i = this.failures.findIndex((f) => (f.op === op || f.op === "any") && k.startsWith(f.prefix));
    if (i < 0) return;
    const f = this.failures[i]!;
    if (--f.times <= 0) this.failures.splice(i, 1);
    this.log.push({ op, path: k, as, ok: false });
    throw f.error;
  }

  private deny(op: Op, k: string, as: string | null): never {
    this.log.push({ op, path: k, as, ok: false });
    throw DENIED;
  }

  private put(k: string, data: Data): void {
    const version = (this.docs.get(k)?.version ?? 0) + 1;
    this.docs.set(k, { data: structuredClone(data), version });
    void this.deliver(k);
  }

  private async deliver(k: string): Promise<void> {
    if (!this.delivering) {
      this.held.add(k);
      return;
    }
    for (const w of this.watches.filter((x) => x.path === k)) await this.deliverTo(w);
  }

  private async deliverTo(w: Watch): Promise<void> {
    if (!this.delivering) {
      this.held.add(w.path);
      return;
    }
    const stored = this.docs.get(w.path);
    const snapshot = { id: w.path.split("/").pop(), exists: !!stored, data: stored?.data ?? null };
    try {
      await w.page.evaluate(
        ([id, snap]) => (window as unknown as { __pelvaroCloudFakeDeliver(i: number, s: unknown): void }).__pelvaroCloudFakeDeliver(id, snap),
        [w.id, snapshot] as const,
      );
    } catch {
      // The page went away.
    }
  }
}

// Runs in every page of the context before its scripts: the cloud interfaces
// of src/cloud/types.ts over the binding (the desktop's Cloud, or the web
// sign-in page's WebSignInCloud).
function pageAdapter({ web }: { web: boolean }): void {
  type Reply = { ok: unknown } | { err: { code: string; message: string } };
  type Binding = (op: string, args: unknown) => Promise<Reply>;
  const w = window as unknown as {
    __pelvaroCloudFakeCall: Binding;
    __pelvaroWebCloudFakeCall: Binding;
    __pelvaroCloudFakeDeliver(id: number, snap: unknown): void;
    __pelvaroCloud: unknown;
    __pelvaroWebCloud: unknown;
  };
  const call = async (op: string, args: unknown = {}): Promise<unknown> => {
    const reply = await (web ? w.__pelvaroWebCloudFakeCall : w.__pelvaroCloudFakeCall)(op, args);
    if ("err" in reply) throw Object.assign(new Error(reply.err.message), { code: reply.err.code, name: "FirebaseError" });
    return reply.ok;
  };
  const subs = new Map<number, { next(d: unknown): void; error(e: unknown): void }>();
  let nextId = 1;
  w.__pelvaroCloudFakeDeliver = (id, snap) => {
    subs.get(id)?.next(snap);
  };
  type Doc = { id: string; exists: boolean; data: Record<string, unknown> | null; version: number };
  const auth = web
    ? {
        signInWithGoogle: () => call("webSignIn", { method: "google" }),
        signInWithEmail: (email: string) => call("webSignIn", { method: "email", email }),
      }
    : {
        currentUid: () => call("currentUid"),
        signInWithToken: (token: string) => call("signInWithToken", { token }),
        signOut: () => call("signOut"),
        idToken: () => call("idToken"),
      };
  const cloud = {
    auth,
    store: {
      async getDoc(path: string[]) {
        const d = (await call("getDoc", { path })) as Doc;
        return { id: d.id, exists: d.exists, data: d.data };
      },
      getCollection: (path: string[]) => call("getCollection", { path }),
      setDoc: (path: string[], data: unknown, options?: { merge?: boolean }) =>
        call("setDoc", { path, data, merge: options?.merge === true }),
      deleteDoc: (path: string[]) => call("deleteDoc", { path }),
      commitBatch: (ops: unknown[]) => call("commitBatch", { ops }),
      async transact(path: string[], decide: (current: unknown) => unknown) {
        for (let attempt = 0; attempt < 5; attempt++) {
          const d = (await call("getDoc", { path })) as Doc;
          const patch = decide(d.exists ? d.data : null);
          if (await call("commitIfVersion", { path, version: d.version, data: patch })) return;
        }
        throw Object.assign(new Error("Transaction failed after 5 attempts."), { code: "aborted" });
      },
      watchDoc(path: string[], next: (d: unknown) => void, error: (e: unknown) => void) {
        const id = nextId++;
        subs.set(id, { next, error });
        call("watch", { path, id }).catch((e) => {
          subs.delete(id);
          error(e);
        });
        return () => {
          subs.delete(id);
          void call("unwatch", { id }).catch(() => {});
        };
      },
      timestamp: (ms: number) => ({ __timestamp: ms }),
    },
  };
  if (web) w.__pelvaroWebCloud = cloud;
  else w.__pelvaroCloud = cloud;
}
