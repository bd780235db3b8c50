import { describe, expect, it } from "vitest";
import { hoursMinutes, monthLabel, monthPeriodText, turkishDate } from "../../src/lib/dates";

describe("dates", () => {
  it.each<[Date, string, string]>([
    [new Date(2026, 11, 15, 9, 5), "Aralık 2026", "01.12.2026 - 31.12.2026"],
    [new Date(2028, 1, 29), "Şubat 2028", "01.02.2028 - 29.02.2028"],
    [new Date(2027, 1, 1), "Şubat 2027", "01.02.2027 - 28.02.2027"],
    [new Date(2026, 0, 31, 23, 59), "Ocak 2026", "01.01.2026 - 31.01.2026"],
  ])("%s", (date, label, period) => {
    expect(monthLabel(date)).toBe(label);
    expect(monthPeriodText(date)).toBe(period);
  });

  it("writes a day and a time of day", () => {
    expect(turkishDate(new Date(2026, 2, 5))).toBe("05.03.2026");
    expect(hoursMinutes(new Date(2026, 2, 5, 7, 3))).toBe("07:03");
  });
});
