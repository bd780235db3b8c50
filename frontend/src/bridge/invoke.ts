// Page → core: one call by name with one object of named arguments. Resolves
// with the command's result or rejects with a CommandError holding the core's
// Turkish message unchanged.
import { type BridgeMessage, commandHandler } from "./shell";

export class CommandError extends Error {
  readonly command: string;
  // The core answered with this refusal; false when no answer came (the
  // call may or may not have taken effect).
  readonly answered: boolean;
  constructor(command: string, message: string, answered = false) {
    super(message);
    this.name = "CommandError";
    this.command = command;
    this.answered = answered;
  }
}

// Whether a failed call was refused by the core, so that it surely changed nothing.
export const refusedByCore = (e: unknown): boolean => e instanceof CommandError && e.answered;

export const NO_SHELL_TEXT = "Bu işlem yalnızca masaüstü uygulamasında yapılabilir.";

type Answer = { ok: unknown } | { err: unknown };

function readAnswer(raw: unknown): Answer | null {
  let value = raw;
  if (typeof value === "string") {
    try {
      value = JSON.parse(value);
    } catch {
      return null;
    }
  }
  if (value === null || typeof value !== "object") return null;
  if ("err" in value) return { err: (value as { err: unknown }).err };
  if ("ok" in value) return { ok: (value as { ok: unknown }).ok };
  return null;
}

export async function invoke<T>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  const handler = commandHandler();
  if (!handler) throw new CommandError(cmd, NO_SHELL_TEXT);
  const message: BridgeMessage = { cmd, args };
  let raw: unknown;
  try {
    raw = await handler.postMessage(message);
  } catch (e) {
    throw new CommandError(cmd, errorText(e));
  }
  const answer = readAnswer(raw);
  if (answer === null) throw new CommandError(cmd, `Komut yanıtı okunamadı: ${cmd}`);
  if ("err" in answer) throw new CommandError(cmd, String(answer.err), true);
  return (answer.ok ?? null) as T;
}

// The text of a rejection: an Error's message, a plain text as it is, else fallback.
export function errorText(e: unknown, fallback = "Bilinmeyen hata"): string {
  if (e instanceof Error && e.message) return e.message;
  if (typeof e === "string" && e) return e;
  if (e != null && typeof e === "object" && "message" in e) {
    const m = (e as { message: unknown }).message;
    if (typeof m === "string" && m) return m;
  }
  return e == null ? fallback : String(e) || fallback;
}
