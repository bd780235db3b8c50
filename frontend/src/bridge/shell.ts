// What the desktop program puts into each of its web views before the page
// loads: a message handler with reply for commands, and `window.__pelvaro`
// with the view's label and the function through which core events arrive.

export type WindowLabel = "main" | "customer";

export interface PelvaroViewObject {
  label?: string;
  emit?: (event: string, payload: unknown) => void;
}

export interface BridgeMessage {
  cmd: string;
  args: Record<string, unknown>;
}

export interface ScriptMessageHandler {
  postMessage(message: BridgeMessage): Promise<unknown>;
}

declare global {
  interface Window {
    __pelvaro?: PelvaroViewObject;
    webkit?: { messageHandlers?: { pelvaro?: ScriptMessageHandler } };
  }
}

export function commandHandler(): ScriptMessageHandler | null {
  if (typeof window === "undefined") return null;
  return window.webkit?.messageHandlers?.pelvaro ?? null;
}

// True inside the desktop program (or a test host that stands in for it).
export function isDesktopShell(): boolean {
  return typeof window !== "undefined" && window.__pelvaro != null && commandHandler() != null;
}

// The label of the view this page runs in, or null outside the desktop program.
export function windowLabel(): WindowLabel | null {
  const label = typeof window === "undefined" ? undefined : window.__pelvaro?.label;
  return label === "main" || label === "customer" ? label : null;
}
