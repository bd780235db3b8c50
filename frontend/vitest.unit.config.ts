import { defineConfig } from "vitest/config";

// Pure functions and services: tables of cases in a small DOM (local storage,
// window events) without a browser.
export default defineConfig({
  test: {
    include: ["tests/unit/**/*.test.ts"],
    environment: "happy-dom",
    restoreMocks: true,
    testTimeout: 20_000,
  },
});
