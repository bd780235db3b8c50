import { resolve } from "node:path";
import { defineConfig } from "vite";

// The web sign-in page (src/cloud/web-signin), built on its own for the
// cloud project's hosting: `npm run build:web-signin` writes web-signin-dist/,
// whose files go to the address VITE_DEVICE_SIGN_IN_URL names. It reads the
// same VITE_CLOUD_* settings as the program. Never part of dist/.
export default defineConfig({
  root: resolve(import.meta.dirname, "src/cloud/web-signin"),
  envDir: import.meta.dirname,
  base: "./",
  build: {
    outDir: resolve(import.meta.dirname, "web-signin-dist"),
    emptyOutDir: true,
    target: "es2022",
    chunkSizeWarningLimit: 4096,
  },
});
