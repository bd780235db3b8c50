import { expect, it } from "vitest";
import { newProductCode, randomInt } from "../../src/lib/ids";

it.each<[number, string]>([
  [0, "URN-1000"],
  [0.5, "URN-5500"],
  [0.99999, "URN-9999"],
])("a new product code from the draw %s is %s", (draw, code) => {
  expect(newProductCode(() => draw)).toBe(code);
});

it("a drawn whole number stays within both ends", () => {
  expect([0, 0.5, 0.999999].map((d) => randomInt(3, 5, () => d))).toEqual([3, 4, 5]);
});
