// One write of a form at a time, and never the same write twice. From the
// press until the answer the form is busy: a second click or Enter does
// nothing. When no answer came back (the call may have gone through), the
// form re-reads what the write would have changed before it is offered
// again; a write found there is shown as done, so a second press cannot
// repeat it.
import { useCallback, useEffect, useRef, useState } from "react";
import { refusedByCore } from "../../bridge/invoke";

export interface WriteSteps<T> {
  write: () => Promise<T>;
  // After an answer that never came: re-reads what the write would have
  // changed and answers whether the write is there.
  landed?: () => Promise<boolean>;
  // The write went through (afterLoss: its answer was lost and the re-read
  // found it, so there is no result).
  done: (result: T | undefined, afterLoss: boolean) => void | Promise<void>;
  // The write was refused, or it cannot be found after a lost answer.
  failed: (error: unknown) => void | Promise<void>;
}

// A re-read that fails itself is tried again, after a pause that grows to
// a few seconds, for as long as the form is open: the form is not offered
// again before the core has said whether the write is there.
const FIRST_PAUSE_MS = 250;
const LONGEST_PAUSE_MS = 4000;

async function foundAfterLoss(landed: () => Promise<boolean>, open: () => boolean): Promise<boolean> {
  for (let pause = FIRST_PAUSE_MS; open(); pause = Math.min(pause * 2, LONGEST_PAUSE_MS)) {
    try {
      return await landed();
    } catch {
      await new Promise((r) => setTimeout(r, pause));
    }
  }
  return false;
}

export function useWriteOnce() {
  const running = useRef(false);
  const [busy, setBusy] = useState(false);
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);
  // Answers whether the write went through; false at once while another runs.
  const run = useCallback(async <T>(steps: WriteSteps<T>): Promise<boolean> => {
    if (running.current) return false;
    running.current = true;
    setBusy(true);
    try {
      let result: T;
      try {
        result = await steps.write();
      } catch (e) {
        if (!refusedByCore(e) && steps.landed && (await foundAfterLoss(steps.landed, () => mounted.current))) {
          await steps.done(undefined, true);
          return true;
        }
        await steps.failed(e);
        return false;
      }
      await steps.done(result, false);
      return true;
    } finally {
      running.current = false;
      setBusy(false);
    }
  }, []);
  return { busy, run };
}

export type WriteOnce = ReturnType<typeof useWriteOnce>;
