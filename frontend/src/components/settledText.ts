// Text typed into a search box, passed on once the typing pauses: a page
// asks the core for the last of quick key presses only. An emptied box is
// passed on at once.
import { useEffect, useState } from "react";

// How long typing waits after the last key before it asks the core.
export const TYPING_PAUSE_MS = 120;

export function useSettledText(text: string, pauseMs: number = TYPING_PAUSE_MS): string {
  const [settled, setSettled] = useState(text);
  useEffect(() => {
    if (text === settled) return;
    const t = window.setTimeout(() => setSettled(text), text.trim() === "" ? 0 : pauseMs);
    return () => window.clearTimeout(t);
  }, [text, settled, pauseMs]);
  return settled;
}
