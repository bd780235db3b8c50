import { expect, it } from "vitest";
import { placeCard } from "../../src/lib/tourPlacement";

const W = 1366;
const H = 820;

it.each([
  // a sidebar item near the left edge: to its right, top-aligned
  [{ left: 12, top: 100, right: 244, bottom: 150 }, { left: 258, top: 100 }],
  // near the left edge and low on the screen: top clamped to window − 220 − 16
  [{ left: 12, top: 780, right: 244, bottom: 810 }, { left: 258, top: 584 }],
  // a page button in the middle with room below: under it, left edge kept
  [{ left: 600, top: 100, right: 700, bottom: 140 }, { left: 600, top: 154 }],
  // a header button at the right edge: left clamped to window − 340 − 16
  [{ left: 1300, top: 14, right: 1340, bottom: 50 }, { left: 1010, top: 64 }],
  // no room below, room to the right, far from the left edge: to the right, above
  [{ left: 600, top: 700, right: 700, bottom: 760 }, { left: 714, top: 466 }],
  // no room below nor right: above, clamped
  [{ left: 1200, top: 700, right: 1300, bottom: 760 }, { left: 1010, top: 466 }],
  // no room above either: at the margin
  [{ left: 1200, top: 100, right: 1300, bottom: 700 }, { left: 1010, top: 16 }],
])("%j → %j", (rect, pos) => {
  expect(placeCard(rect, W, H)).toEqual(pos);
});
