import { expect, it } from "vitest";
import { turkishLower } from "../../src/lib/turkish";

it.each([
  ["İKİNCİ", "ikinci"],
  ["IŞIK", "ışık"],
  ["KDV", "kdv"],
  ["Çİçek ÖĞÜŞ", "çiçek öğüş"],
  ["F12", "f12"],
])("%s → %s", (input, lower) => {
  expect(turkishLower(input)).toBe(lower);
});
