import { defineConfig } from "vitest/config";

// Page benchmarks: the built pages against the real core at catalog sizes the
// tests do not use. Not part of `make test`; run with `npm run bench:pages`.
export default defineConfig({
  test: {
    include: ["bench/**/*.bench.ts"],
    environment: "node",
    globalSetup: ["tests/pages/support/global-setup.ts"],
    testTimeout: 900_000,
    hookTimeout: 900_000,
    fileParallelism: false,
  },
});
