import { expect, it } from "vitest";
import { displayedSection, searchGuide } from "../../src/pages/guide/search";
import { GUIDE_SECTIONS } from "../../src/pages/guide/sections";

const ids = (q: string) => searchGuide(GUIDE_SECTIONS, q).map((s) => s.id);

it.each<[string, string[]]>([
  ["KDV", ["reports"]],
  ["kdv", ["reports"]],
  ["İKİNCİ", ["second-screen", "settings", "shortcuts"]],
  ["ikinci", ["second-screen", "settings", "shortcuts"]],
  ["F12", ["pos", "shortcuts"]],
  ["  F12  ", ["pos", "shortcuts"]],
  ["zzzz", []],
])("query %j shows %j", (q, expected) => {
  expect(ids(q)).toEqual(expected);
});

it("shows every section for an empty query, in order", () => {
  expect(ids("")).toEqual([
    "start", "inventory", "accounts", "invoices", "finance", "reports", "pos", "second-screen", "settings", "shortcuts",
  ]);
});

it("displays the chosen section when shown, else the first shown one", () => {
  expect(displayedSection(searchGuide(GUIDE_SECTIONS, "F12"), "start")?.id).toBe("pos");
  expect(displayedSection(searchGuide(GUIDE_SECTIONS, "F12"), "shortcuts")?.id).toBe("shortcuts");
  expect(displayedSection(searchGuide(GUIDE_SECTIONS, "zzzz"), "start")).toBeNull();
});

it("keeps the sections' shape: ten sections, only shortcuts without an image", () => {
  expect(GUIDE_SECTIONS).toHaveLength(10);
  expect(GUIDE_SECTIONS.filter((s) => !s.image).map((s) => s.id)).toEqual(["shortcuts"]);
});
