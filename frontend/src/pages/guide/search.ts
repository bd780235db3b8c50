import { foldKey, searchKey } from "../../lib/turkish";
import type { GuideSection } from "./sections";

function sectionText(section: GuideSection): string {
  return foldKey(
    [section.title, section.intro, ...section.steps.flatMap((st) => [st.title, st.text])].join(" "),
  );
}

// The sections that hold the query (the pages' search key); all of them for
// an empty query.
export function searchGuide(sections: readonly GuideSection[], query: string): GuideSection[] {
  const q = searchKey(query);
  if (q === "") return [...sections];
  return sections.filter((sec) => sectionText(sec).includes(q));
}

// The section on display: the chosen one if shown, else the first shown one.
export function displayedSection(shown: readonly GuideSection[], chosenId: string): GuideSection | null {
  return shown.find((sec) => sec.id === chosenId) ?? shown[0] ?? null;
}
