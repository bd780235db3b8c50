// A long list read from the core a page at a time: the pages the table's
// window touches are read (each once, PAGE rows), the rest stay unread. The
// list's query (filters, search) is part of `fetchPage`; a new one starts
// afresh. `reload` reads again only the pages already read, so a change
// shows without reading the whole list; `patch` changes rows in place.
import { useCallback, useEffect, useRef, useState } from "react";
import { errorText } from "../../bridge";

export const PAGE = 200;

export interface Paged<T, S> {
  total: number;
  // What the core said of the whole list beside the page (counts, totals).
  summary: S | null;
  rowAt: (index: number) => T | undefined;
  // The rows from `first` to before `end` are wanted (those drawn).
  want: (first: number, end: number) => void;
  error: string | null;
  loading: boolean;
  // Whether the first page has arrived for the current query.
  ready: boolean;
  reload: () => Promise<boolean>;
  patch: (change: (row: T) => T) => void;
  // The rows read so far, in list order (those of the pages read).
  loaded: () => T[];
  // A row new at the head of the list: put first, the pages after the
  // first let go (read again, shifted, when they come into view).
  insertFirst: (row: T) => void;
}

export interface PageAnswer<T, S> {
  total: number;
  rows: T[];
  summary: S;
}

interface State<T, S> {
  pages: Map<number, T[]>;
  total: number;
  summary: S | null;
  error: string | null;
  loading: boolean;
  ready: boolean;
}

export function usePagedRows<T, S>(fetchPage: (offset: number, limit: number) => Promise<PageAnswer<T, S>>): Paged<T, S> {
  const [state, setState] = useState<State<T, S>>(() => ({ pages: new Map(), total: 0, summary: null, error: null, loading: true, ready: false }));
  // Each query has its generation: an answer of an older one is dropped.
  const generation = useRef(0);
  const asked = useRef(new Set<number>());
  const wanted = useRef({ first: 0, end: PAGE });
  // The query whose first read has been sent (a table's first wish comes
  // before it, as children's effects run first: it is only noted then).
  const started = useRef<typeof fetchPage | null>(null);

  const read = useCallback(
    async (pageNos: number[], fresh: boolean): Promise<boolean> => {
      const mine = generation.current;
      setState((s) => (s.loading ? s : { ...s, loading: true }));
      try {
        const answers = await Promise.all(pageNos.map((n) => fetchPage(n * PAGE, PAGE)));
        if (generation.current !== mine) return true;
        setState((s) => {
          const pages = fresh ? new Map<number, T[]>() : new Map(s.pages);
          pageNos.forEach((n, i) => pages.set(n, answers[i]!.rows));
          const last = answers[answers.length - 1];
          return { pages, total: last ? last.total : s.total, summary: last ? last.summary : s.summary, error: null, loading: false, ready: true };
        });
        return true;
      } catch (e) {
        if (generation.current === mine) {
          for (const n of pageNos) asked.current.delete(n);
          setState((s) => ({ ...s, error: errorText(e), loading: false }));
        }
        return false;
      }
    },
    [fetchPage],
  );

  const pagesOf = (first: number, end: number) => {
    const out: number[] = [];
    for (let n = Math.floor(first / PAGE); n * PAGE < Math.max(end, first + 1); n++) out.push(n);
    return out;
  };

  // A new query: from its first page (and the pages in view), afresh.
  useEffect(() => {
    generation.current++;
    started.current = fetchPage;
    const nos = pagesOf(0, Math.max(PAGE, wanted.current.end - wanted.current.first));
    asked.current = new Set(nos);
    setState((s) => ({ ...s, ready: false }));
    void read(nos, true);
  }, [read, fetchPage]);

  const want = useCallback(
    (first: number, end: number) => {
      wanted.current = { first, end };
      if (started.current !== fetchPage) return;
      const missing = pagesOf(first, end).filter((n) => !asked.current.has(n));
      if (missing.length === 0) return;
      for (const n of missing) asked.current.add(n);
      void read(missing, false);
    },
    [read, fetchPage],
  );

  const reload = useCallback(async () => {
    const nos = [...asked.current].sort((a, b) => a - b);
    return read(nos.length > 0 ? nos : [0], true);
  }, [read]);

  const patch = useCallback((change: (row: T) => T) => {
    setState((s) => ({ ...s, pages: new Map([...s.pages].map(([n, rows]) => [n, rows.map(change)])) }));
  }, []);

  const insertFirst = useCallback((row: T) => {
    asked.current = new Set([0]);
    setState((s) => ({ ...s, total: s.total + 1, pages: new Map([[0, [row, ...(s.pages.get(0) ?? [])]]]) }));
  }, []);

  const rowAt = (index: number) => state.pages.get(Math.floor(index / PAGE))?.[index % PAGE];
  const loaded = () => [...state.pages].sort(([a], [b]) => a - b).flatMap(([, rows]) => rows);
  return { total: state.total, summary: state.summary, rowAt, want, error: state.error, loading: state.loading, ready: state.ready, reload, patch, loaded, insertFirst };
}
