import { expect, it } from "vitest";
import { rowWindow } from "../../src/pages/inventory/useRowWindow";

// rows of 40 px, a box 400 px tall, 2 rows either side
it.each<[string, number, number, { first: number; end: number; before: number; after: number }]>([
  ["the top of a long list", 100_000, 0, { first: 0, end: 12, before: 0, after: (100_000 - 12) * 40 }],
  ["halfway down", 100_000, 40 * 50_000 + 10, { first: 49_998, end: 50_013, before: 49_998 * 40, after: (100_000 - 50_013) * 40 }],
  ["a list shorter than the box", 3, 0, { first: 0, end: 3, before: 0, after: 0 }],
  ["scrolled past a list that shrank", 5, 4_000, { first: 0, end: 5, before: 0, after: 0 }],
  ["scrolled past a longer list that shrank", 30, 4_000, { first: 18, end: 30, before: 18 * 40, after: 0 }],
  ["an empty list", 0, 0, { first: 0, end: 0, before: 0, after: 0 }],
])("%s", (_what, count, top, want) => {
  expect(rowWindow(count, 40, top, 400, 2)).toEqual(want);
});
