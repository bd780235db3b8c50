import tailwindcss from "@tailwindcss/vite";
import react from "@vitejs/plugin-react";
import { resolve } from "node:path";
import { defineConfig } from "vite";

// A page for the page tests alone: the shared widgets (notices, confirmation)
// mounted with buttons that drive them. Never part of dist/.
export default defineConfig({
  root: resolve(import.meta.dirname, "tests/pages/harness"),
  plugins: [react(), tailwindcss()],
  build: {
    outDir: resolve(import.meta.dirname, "node_modules/.harness-dist"),
    emptyOutDir: true,
    target: "es2022",
    modulePreload: { polyfill: false },
  },
});
