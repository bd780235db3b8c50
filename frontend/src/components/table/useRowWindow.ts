// The rows of a long list that a scrolling box shows, for rows of one
// height: the first and the one after the last to draw (with `overscan`
// rows either side) and the heights that stand in for the rows above and
// below. The work per draw does not grow with the list.
import { type RefObject, useLayoutEffect, useState } from "react";

export interface RowWindow {
  first: number;
  end: number;
  before: number;
  after: number;
}

export function rowWindow(count: number, rowHeight: number, scrollTop: number, height: number, overscan: number): RowWindow {
  // A list that shrank under a box scrolled down shows its last screenful
  // until the box's own scroll position follows.
  const top = Math.min(scrollTop, Math.max(0, count * rowHeight - height));
  const first = Math.min(count, Math.max(0, Math.floor(top / rowHeight) - overscan));
  const end = Math.min(count, Math.max(first, Math.ceil((top + height) / rowHeight) + overscan));
  return { first, end, before: first * rowHeight, after: (count - end) * rowHeight };
}

// Until the box is laid out, a screenful is taken as this tall.
const FIRST_HEIGHT = 800;

export function useRowWindow(box: RefObject<HTMLElement | null>, count: number, rowHeight: number, overscan = 8): RowWindow {
  const [view, setView] = useState({ top: 0, height: FIRST_HEIGHT });
  useLayoutEffect(() => {
    const el = box.current;
    if (!el) return;
    const read = () =>
      setView((v) => (v.top === el.scrollTop && v.height === (el.clientHeight || FIRST_HEIGHT) ? v : { top: el.scrollTop, height: el.clientHeight || FIRST_HEIGHT }));
    read();
    el.addEventListener("scroll", read, { passive: true });
    const sized = new ResizeObserver(read);
    sized.observe(el);
    return () => {
      el.removeEventListener("scroll", read);
      sized.disconnect();
    };
  }, [box]);
  return rowWindow(count, rowHeight, view.top, view.height, overscan);
}
