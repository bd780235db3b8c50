import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { App } from "./App";
import { WEB_FONT_STYLESHEET } from "./config";
import "./index.css";

// The web fonts load beside the page; without network the system fonts stand.
// Automated sessions (the window tests) keep to the system fonts.
function loadWebFonts(): void {
  if (navigator.webdriver) return;
  const link = document.createElement("link");
  link.rel = "stylesheet";
  link.href = WEB_FONT_STYLESHEET;
  link.crossOrigin = "anonymous";
  document.head.appendChild(link);
}

const root = document.getElementById("root");
if (root) {
  createRoot(root).render(
    <StrictMode>
      <App />
    </StrictMode>,
  );
  loadWebFonts();
}
