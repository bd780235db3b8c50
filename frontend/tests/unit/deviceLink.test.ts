import { describe, expect, it } from "vitest";
import { clientProof, openSealedToken, randomHex, sameText, sealToken, sha256Hex } from "../../src/cloud/deviceLink";

describe("device sign-in secrets", () => {
  it("draws lower-case hexadecimal digits", () => {
    expect(randomHex(16)).toMatch(/^[0-9a-f]{32}$/);
    expect(randomHex(16)).not.toBe(randomHex(16));
  });

  it("proves with SHA-256 over secret, session and uid", async () => {
    expect(await sha256Hex("abc")).toBe("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    expect(await clientProof("aa", "pv_1", "u")).toBe(await sha256Hex("aa:pv_1:u"));
  });

  it.each<[string, boolean]>([
    ["abc", true],
    ["abd", false],
    ["ab", false],
  ])("sameText(abc, %s) = %s", (b, same) => {
    expect(sameText("abc", b)).toBe(same);
  });

  const secret = "0123456789abcdef0123456789abcdef";
  it("opens a sealed token only with its secret, session and uid", async () => {
    const sealed = await sealToken("custom-token-1", secret, "pv_a", "uid-1");
    expect(await openSealedToken(sealed, secret, "pv_a", "uid-1")).toBe("custom-token-1");
    const cases: [string, string, string, string][] = [
      ["another secret", "f".repeat(32), "pv_a", "uid-1"],
      ["another session", secret, "pv_b", "uid-1"],
      ["another uid", secret, "pv_a", "uid-2"],
      ["a secret that is not hex", "zz", "pv_a", "uid-1"],
    ];
    for (const [what, s, session, uid] of cases) {
      expect(await openSealedToken(sealed, s, session, uid), what).toBeNull();
    }
    expect(await openSealedToken("bm90IHNlYWxlZA==", secret, "pv_a", "uid-1")).toBeNull();
    expect(await openSealedToken("%%%", secret, "pv_a", "uid-1")).toBeNull();
  });
});
