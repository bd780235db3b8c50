// An account's space in the cloud: its paths, the artifact ids to try, and
// the cloud only as that account — every read and write of account data
// runs as the signed-in account, never as anyone else.
import { type Cloud, cloud, CloudError, type CloudPath } from "../cloud";
import { CLOUD_ARTIFACT_CANDIDATES } from "../config";
import { addSignOutStep } from "./session";

export const NOT_SIGNED_IN_TEXT = "Bulut hesabı bu oturumla açık değil. Lütfen hesabınızla yeniden giriş yapın.";

// The cloud, when its signed-in account is `uid`.
export async function cloudAs(uid: string): Promise<Cloud> {
  const c = await cloud();
  const current = await c.auth.currentUid();
  if (!uid || current !== uid) throw new CloudError("permission-denied", NOT_SIGNED_IN_TEXT);
  return c;
}

export function userPath(artifact: string, uid: string, ...rest: string[]): CloudPath {
  return ["artifacts", artifact, "users", uid, ...rest];
}

// The given artifact id first, then the others of the build, each once.
export function artifactCandidates(first: string): string[] {
  const out: string[] = [];
  for (const a of [first, ...CLOUD_ARTIFACT_CANDIDATES]) if (a && !out.includes(a)) out.push(a);
  return out;
}

// Sign-out leaves the cloud account too; a failure there is ignored.
addSignOutStep(async () => {
  try {
    await (await cloud()).auth.signOut();
  } catch (e) {
    console.warn("Bulut oturumu kapatılamadı:", e);
  }
});
