// Where the tour's card goes next to the element it points at.
export const CARD_WIDTH = 340;
export const CARD_HEIGHT = 220;
const GAP = 14;
const MARGIN = 16;
const LEFT_EDGE = 280;

export interface Rect {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

const clamp = (v: number, lo: number, hi: number) => Math.min(Math.max(v, lo), Math.max(lo, hi));

export function placeCard(target: Rect, winWidth: number, winHeight: number): { left: number; top: number } {
  const fitsRight = target.right + GAP + CARD_WIDTH <= winWidth;
  const fitsBelow = target.bottom + GAP + CARD_HEIGHT <= winHeight;
  const nearLeft = target.left < LEFT_EDGE;
  const left =
    fitsRight && (!fitsBelow || nearLeft)
      ? target.right + GAP
      : clamp(target.left, MARGIN, winWidth - CARD_WIDTH - MARGIN);
  let top: number;
  if (fitsRight && nearLeft) top = clamp(target.top, MARGIN, winHeight - CARD_HEIGHT - MARGIN);
  else if (fitsBelow) top = target.bottom + GAP;
  else top = Math.max(MARGIN, target.top - GAP - CARD_HEIGHT);
  return { left, top };
}
