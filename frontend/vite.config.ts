import tailwindcss from "@tailwindcss/vite";
import react from "@vitejs/plugin-react";
import { defineConfig } from "vite";

// The desktop program embeds dist/ and serves it at pelvaro://localhost/ under a
// policy that allows no inline script, so the build must not inline any:
// module preloads stay external and no script is written into index.html.
export default defineConfig({
  plugins: [react(), tailwindcss()],
  base: "/",
  build: {
    outDir: "dist",
    emptyOutDir: true,
    target: "es2022",
    modulePreload: { polyfill: false },
    assetsInlineLimit: 0,
    chunkSizeWarningLimit: 4096,
  },
  server: { port: 5173, strictPort: true, host: "127.0.0.1" },
});
