import { describe, expect, it } from "vitest";
import { formatKurus, formatKurusTrailing, kurusDigits, kurusInputText, kurusPointMoney, kurusPointText, liraToKurus, parseLira } from "../../src/lib/money";

describe("formatKurus", () => {
  it.each([
    [0, "₺0,00"],
    [5, "₺0,05"],
    [100, "₺1,00"],
    [123456, "₺1.234,56"],
    [100000000, "₺1.000.000,00"],
    [-123456, "-₺1.234,56"],
    [-5, "-₺0,05"],
    [99999999999, "₺999.999.999,99"],
  ])("%d kuruş → %s", (k, text) => {
    expect(formatKurus(k)).toBe(text);
  });

  it("writes the trailing form of notices", () => {
    expect(formatKurusTrailing(123456)).toBe("1.234,56 ₺");
    expect(kurusDigits(Number.NaN)).toBe("0,00");
  });
});

describe("parseLira", () => {
  it.each<[string, number | null]>([
    ["12", 1200],
    ["12,5", 1250],
    ["12,50", 1250],
    ["12.50", 1250],
    ["12.5", 1250],
    ["1.234,56", 123456],
    ["1.234", 123400],
    ["1.234.567", 123456700],
    ["₺ 1.234,56", 123456],
    ["0,005", 1],
    ["0,004", 0],
    ["19,995", 2000],
    ["-3,10", -310],
    [",5", 50],
    ["", null],
    ["abc", null],
    ["1,2,3", null],
    ["12.34.5", null],
    ["1.23,4", null],
    ["12,3a", null],
  ])("%j → %j", (text, kurus) => {
    expect(parseLira(text)).toBe(kurus);
  });

  it.each([
    [1.005, 101],
    [19.99, 1999],
    [0.1 + 0.2, 30],
    [-2.5, -250],
    [Number.POSITIVE_INFINITY, 0],
  ])("liraToKurus(%d) = %d", (lira, kurus) => {
    expect(liraToKurus(lira)).toBe(kurus);
  });
});

describe("kurusInputText", () => {
  it.each([
    [20000, "200"],
    [45990, "459,9"],
    [125050, "1250,5"],
    [123456, "1234,56"],
    [5, "0,05"],
    [-5, "-0,05"],
    [0, "0"],
  ])("%d kuruş is edited as %s, which reads back the same", (kurus, text) => {
    expect(kurusInputText(kurus)).toBe(text);
    expect(parseLira(text)).toBe(kurus);
  });
});

describe("kurusPointText", () => {
  it.each([
    [0, "0.00"],
    [5, "0.05"],
    [123450, "1234.50"],
    [-5, "-0.05"],
    [15050, "150.50"],
  ])("%d kuruş → %s", (k, text) => {
    expect(kurusPointText(k)).toBe(text);
  });
  it.each([
    [0, "₺0.00"],
    [123450, "₺1234.50"],
    [-5, "₺-0.05"],
  ])("with the lira sign: %d kuruş → %s", (k, text) => {
    expect(kurusPointMoney(k)).toBe(text);
  });
});
