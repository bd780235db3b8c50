import { describe, expect, it } from "vitest";
import {
  clientProof,
  deviceTokenText,
  openSealedToken,
  randomHex,
  readDeviceToken,
  sameText,
  sealToken,
  sha256Hex,
} from "../../src/cloud/deviceLink";
import { readSignInLink } from "../../src/cloud/web-signin/approve";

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

describe("device tokens and sign-in links", () => {
  it.each<[string, unknown]>([
    ['{"kind":"google","idToken":"g-1"}', { kind: "google", idToken: "g-1" }],
    ["eyJhbGciOiJSUzI1NiJ9.e30.sig", null],
    ['{"kind":"google","idToken":""}', null],
    ['{"kind":"other","idToken":"x"}', null],
    ["{not json", null],
  ])("readDeviceToken(%s)", (text, read) => {
    expect(readDeviceToken(text)).toEqual(read);
  });

  it("writes the Google sign-in so that it reads back", () => {
    expect(readDeviceToken(deviceTokenText({ kind: "google", idToken: "abc" }))).toEqual({ kind: "google", idToken: "abc" });
  });

  const id = `pv_${"a".repeat(32)}`;
  const c = "b".repeat(32);
  it.each<[string, unknown]>([
    [`https://x.example/giris?session=${id}&expires=1700000000000#c=${c}`, { sessionId: id, expiresAt: 1700000000000, proofSecret: c }],
    [`https://x.example/giris?session=${id}&expires=1700000000000`, null],
    [`https://x.example/giris?session=pv_1&expires=1700000000000#c=${c}`, null],
    [`https://x.example/giris?session=${id}&expires=soon#c=${c}`, null],
    [`https://x.example/giris?session=${id}&expires=1700000000000#c=${c.toUpperCase()}`, null],
    ["not a url", null],
  ])("readSignInLink(%s)", (href, link) => {
    expect(readSignInLink(href)).toEqual(link);
  });
});
