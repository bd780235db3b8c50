import { describe, expect, it } from "vitest";
import { decimalText, parseDecimal, parseWhole } from "../../src/lib/numbers";
import { parseLira } from "../../src/lib/money";

describe("parseDecimal", () => {
  it.each<[string, number | null]>([
    ["12", 12],
    ["12,5", 12.5],
    ["12.5", 12.5],
    ["12.50", 12.5],
    ["1.234,56", 1234.56],
    ["1234,56", 1234.56],
    ["1.234", 1234],
    ["1.234.567,8", 1234567.8],
    ["0,125", 0.125],
    [",5", 0.5],
    [" 7 ", 7],
    ["-3,5", -3.5],
    ["+2", 2],
    ["-0", 0],
    ["", null],
    ["   ", null],
    ["abc", null],
    ["12,3a", null],
    ["1,2,3", null],
    ["12.34.5", null],
    ["1.23,4", null],
    ["0.125", null],
    ["1.2345", null],
    ["12.", null],
    ["125.670000000135", null],
    ["1e3", null],
    ["Infinity", null],
    ["-", null],
  ])("%j → %j", (text, value) => {
    expect(parseDecimal(text)).toBe(value);
  });

  it("reads the same texts as amounts do", () => {
    for (const text of ["12,5", "1.234,56", "1234,56", "12.5", "0,05", "1.234", "0.125", "abc"]) {
      const d = parseDecimal(text);
      const k = parseLira(text);
      expect(k === null ? null : k / 100).toBe(d === null ? null : Math.round(d * 100) / 100);
    }
  });
});

describe("parseWhole", () => {
  it.each<[string, number | null]>([
    ["3", 3],
    ["1.000", 1000],
    ["3,0", 3],
    ["2,5", null],
    ["x", null],
    ["", null],
  ])("%j → %j", (text, value) => {
    expect(parseWhole(text)).toBe(value);
  });
});

describe("decimalText", () => {
  it.each<[number, string]>([
    [12.5, "12,5"],
    [12, "12"],
    [0, "0"],
    [1234.56, "1234,56"],
    [0.125, "0,13"],
    [-0.001, "0"],
  ])("%d → %j", (value, text) => {
    expect(decimalText(value)).toBe(text);
  });
  // With a least number of decimals, as a refusal writes quantities.
  it.each<[number, number, number, string]>([
    [2, 3, 2, "2,00"],
    [20, 3, 2, "20,00"],
    [12.5, 3, 2, "12,50"],
    [12.125, 3, 2, "12,125"],
    [-0.0001, 3, 2, "0,00"],
    [-1.5, 2, 2, "-1,50"],
  ])("%d with %d to %d decimals → %j", (value, most, least, text) => {
    expect(decimalText(value, most, least)).toBe(text);
  });
});
