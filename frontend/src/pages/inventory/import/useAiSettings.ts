// The import's AI settings: the switch (on at first), the user's own key
// (kept in session storage only, while "Anahtarı kaydet" is ticked) and the
// extra instruction.
import { useEffect, useState } from "react";
import { KEYS } from "../../../services/keys";
import { removeKey } from "../../../services/storage";

function readSessionKey(): string {
  removeKey(KEYS.aiApiKey);
  try {
    return window.sessionStorage.getItem(KEYS.aiApiKey) ?? "";
  } catch {
    return "";
  }
}

function storeSessionKey(key: string, keep: boolean) {
  try {
    if (keep && key !== "") window.sessionStorage.setItem(KEYS.aiApiKey, key);
    else window.sessionStorage.removeItem(KEYS.aiApiKey);
  } catch {
    // The key then lives only in this dialog.
  }
}

export function useAiSettings() {
  const [useAi, setUseAi] = useState(true);
  const [apiKey, setApiKey] = useState(readSessionKey);
  const [keepKey, setKeepKey] = useState(true);
  const [instruction, setInstruction] = useState("");
  useEffect(() => storeSessionKey(apiKey.trim(), keepKey), [apiKey, keepKey]);
  return { useAi, setUseAi, apiKey, setApiKey, keepKey, setKeepKey, instruction, setInstruction };
}
