import { defineConfig } from "vitest/config";

// Page tests: the built pages in headless Chromium, with the bridge fake or the
// test-only host. Two files at a time keep the run light on small machines.
export default defineConfig({
  test: {
    include: ["tests/pages/**/*.test.ts"],
    environment: "node",
    globalSetup: ["tests/pages/support/global-setup.ts"],
    testTimeout: 30_000,
    // A loaded machine answers slowly; a poll waits up to this long.
    expect: { poll: { timeout: 10_000 } },
    hookTimeout: 60_000,
    fileParallelism: true,
    maxWorkers: 2,
  },
});
