// Once per page-test run: the built pages and the component harness, each
// served on 127.0.0.1.
import { existsSync } from "node:fs";
import { resolve } from "node:path";
import { build } from "vite";
import type { TestProject } from "vitest/node";
import { serveFolder } from "./static-server";

const frontend = resolve(import.meta.dirname, "../../..");
export const HARNESS_OUT = resolve(frontend, "node_modules/.harness-dist");
const WEB_SIGN_IN_OUT = resolve(frontend, "node_modules/.web-signin-dist");

declare module "vitest" {
  export interface ProvidedContext {
    appUrl: string;
    harnessUrl: string;
    // The web sign-in page (src/cloud/web-signin), built for the tests.
    webSignInUrl: string;
    distDir: string;
  }
}

export default async function setup(project: TestProject) {
  const dist = resolve(frontend, "dist");
  if (!existsSync(resolve(dist, "index.html"))) {
    throw new Error("frontend/dist is missing: run `scripts/frontend.sh build` (or `make build`) first");
  }
  await build({ configFile: resolve(frontend, "vite.harness.config.ts"), logLevel: "warn" });
  await build({
    configFile: resolve(frontend, "vite.web-signin.config.ts"),
    logLevel: "warn",
    build: { outDir: WEB_SIGN_IN_OUT },
  });
  const app = await serveFolder(dist);
  const harness = await serveFolder(HARNESS_OUT);
  const webSignIn = await serveFolder(WEB_SIGN_IN_OUT);
  project.provide("appUrl", app.url);
  project.provide("harnessUrl", harness.url);
  project.provide("webSignInUrl", webSignIn.url);
  project.provide("distDir", dist);
  return async () => {
    await app.close();
    await harness.close();
    await webSignIn.close();
  };
}
