// The catalog section's searches, filters and counts over the product and
// account rows of the core (inactive ones included).
import type { AccountRow, ProductListRow } from "../../bridge/types";
import { holdsKey, searchKey } from "../../lib/turkish";

export type StatusFilter = "ALL" | "ACTIVE" | "ARCHIVED";
export type AccountTypeFilter = "ALL" | "CUSTOMER" | "SUPPLIER";

export const RETAIL_ACCOUNT_ID = "acc-retail-generic";

// is_active is sent by the core; a row without it counts as active.
export const isActiveRow = (row: { is_active?: boolean }) => row.is_active !== false;

function byStatus<T extends { is_active?: boolean }>(rows: readonly T[], status: StatusFilter): T[] {
  if (status === "ALL") return [...rows];
  const active = status === "ACTIVE";
  return rows.filter((r) => isActiveRow(r) === active);
}

export function statusCounts(rows: readonly { is_active?: boolean }[]) {
  const active = rows.filter(isActiveRow).length;
  return { all: rows.length, active, archived: rows.length - active };
}

// A part of the name, the code or the barcode, without regard to case.
export function filterProducts(rows: readonly ProductListRow[], query: string, status: StatusFilter): ProductListRow[] {
  const q = searchKey(query);
  const shown = byStatus(rows, status);
  if (q === "") return shown;
  return shown.filter((p) => holdsKey(q, p.name, p.code, p.barcode));
}

// A part of the name or the code without regard to case, or a part of the
// phone or the tax number exactly as typed.
export function filterAccounts(
  rows: readonly AccountRow[],
  query: string,
  status: StatusFilter,
  type: AccountTypeFilter,
): AccountRow[] {
  const raw = query.trim();
  const q = searchKey(raw);
  return byStatus(rows, status).filter(
    (a) =>
      (type === "ALL" || a.account_type === type) &&
      (raw === "" ||
        holdsKey(q, a.name, a.code) ||
        (a.phone ?? "").includes(raw) ||
        (a.tax_number ?? "").includes(raw)),
  );
}
