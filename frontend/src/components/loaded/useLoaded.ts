// The one way a page loads what it shows: the load runs when the page opens
// and whenever the load function changes (a filter's load is made with
// useCallback over the filter), and again on reload(). Only the latest run's
// answer is taken. A failure keeps what was shown and gives the core's text
// as the error, which the page shows with LoadError instead of an empty list.
import { useCallback, useEffect, useRef, useState } from "react";
import { errorText } from "../../bridge";

export interface Loaded<T> {
  data: T;
  error: string | null;
  loading: boolean;
  // Runs the load again; answers whether it succeeded.
  reload: () => Promise<boolean>;
  // Changes what is shown without a load (a row just added, one removed).
  update: (change: (data: T) => T) => void;
}

interface State<T> {
  data: T;
  error: string | null;
  loading: boolean;
}

export function useLoaded<T>(load: () => Promise<T>, initial: T): Loaded<T> {
  const [state, setState] = useState<State<T>>(() => ({ data: initial, error: null, loading: true }));
  const run = useRef(0);

  const reload = useCallback(async () => {
    const mine = ++run.current;
    setState((s) => (s.loading ? s : { ...s, loading: true }));
    try {
      const data = await load();
      if (run.current === mine) setState({ data, error: null, loading: false });
      return true;
    } catch (e) {
      if (run.current === mine) setState((s) => ({ ...s, error: errorText(e), loading: false }));
      return false;
    }
  }, [load]);

  useEffect(() => {
    void reload();
    return () => {
      // An answer that arrives after the page left, or after the load
      // changed, is not taken.
      run.current++;
    };
  }, [reload]);

  const update = useCallback((change: (data: T) => T) => setState((s) => ({ ...s, data: change(s.data) })), []);

  return { ...state, reload, update };
}
