// The invoice list's filters and cards, the document's ETTN and the journal
// rows an invoice is expected to post when the core holds no entry for it.
import type { InvoiceItemRow, InvoiceRow, JournalEntry } from "../../bridge/types";
import { holdsKey, searchKey } from "../../lib/turkish";

export type TypeFilter = "ALL" | "PURCHASE" | "SALE";

export const isSale = (inv: Pick<InvoiceRow, "invoice_type">) => inv.invoice_type === "SALE";
export const typeTitle = (inv: Pick<InvoiceRow, "invoice_type">) => (isSale(inv) ? "SATIŞ FATURASI" : "ALIŞ FATURASI");

export function visibleInvoices(rows: InvoiceRow[], filter: TypeFilter, search: string): InvoiceRow[] {
  const needle = searchKey(search);
  return rows.filter((r) => (filter === "ALL" || r.invoice_type === filter) && holdsKey(needle, r.invoice_no, r.account_name, r.warehouse_name));
}

export interface InvoiceSummary {
  saleCount: number;
  saleTotal: number;
  purchaseCount: number;
  purchaseTotal: number;
  count: number;
}

export function summarize(rows: InvoiceRow[]): InvoiceSummary {
  const s: InvoiceSummary = { saleCount: 0, saleTotal: 0, purchaseCount: 0, purchaseTotal: 0, count: rows.length };
  for (const r of rows) {
    if (r.invoice_type === "SALE") {
      s.saleCount++;
      s.saleTotal += r.net_total;
    } else if (r.invoice_type === "PURCHASE") {
      s.purchaseCount++;
      s.purchaseTotal += r.net_total;
    }
  }
  return s;
}

const UUID_FILLER = "b8f2c0194e7a53d6a9081234ef018234";

// The ETTN shown on the document: the core's UUID once it has one, else one
// made from the invoice id so that a local invoice shows a stable value.
export function displayUuid(inv: Pick<InvoiceRow, "id" | "gib_uuid">): string {
  if (inv.gib_uuid && inv.gib_uuid.includes("-")) return inv.gib_uuid.toUpperCase();
  const s = (inv.id.replace(/[^A-Za-z0-9]/g, "") + UUID_FILLER).slice(0, 32);
  return `${s.slice(0, 8)}-${s.slice(8, 12)}-${s.slice(12, 16)}-${s.slice(16, 20)}-${s.slice(20)}`.toUpperCase();
}

export interface JournalViewLine {
  key: string;
  account_code: string;
  account_name: string;
  description: string;
  debit: number;
  credit: number;
}

// The lines of the invoice's entry as the core posted it. The page keeps no
// chart of accounts of its own: an invoice the book holds no entry for shows
// none, rather than a posting the journal does not have.
export function journalLines(inv: InvoiceRow, entry: JournalEntry | null): JournalViewLine[] {
  if (!entry) return [];
  return entry.lines.map((l) => ({
    key: l.id,
    account_code: l.account_code,
    account_name: l.account_name,
    description: l.description && l.description.trim() !== "" ? l.description : `${inv.invoice_no} Fatura Kaydı`,
    debit: l.debit,
    credit: l.credit,
  }));
}

// "Madde No:" of the entry, or the number an entry of this invoice would take.
export function entryNumber(inv: InvoiceRow, entry: JournalEntry | null): string {
  if (entry) return entry.entry_no;
  return `YEV-${new Date(inv.issue_date * 1000).getFullYear()}-${inv.invoice_no}`;
}

// The journal footer's totals: the entry's; nothing without an entry.
export function journalTotals(_inv: InvoiceRow, entry: JournalEntry | null): { debit: number; credit: number } {
  return { debit: entry ? entry.total_debit : 0, credit: entry ? entry.total_credit : 0 };
}

// The downloaded XML file's name: "PLV2026000000001_UBL_TR_1_2.xml".
export function xmlFileName(invoiceNo: string): string {
  return `${invoiceNo.replace(/[^A-Za-z0-9_-]/g, "_")}_UBL_TR_1_2.xml`;
}

// The A4 document's totals, every figure VAT excluded until the VAT is
// added: the lines' goods and services, the discount the lines do not carry
// yet (a cart discount of a till sale), the VAT base, the VAT of each rate,
// and the amount payable. goods - discount = base; base + Σ VAT = payable.
export interface DocumentTotals {
  goods: number;
  discount: number;
  base: number;
  vatByRate: { rate: number; amount: number }[];
  withVat: number;
  payable: number;
}

export function documentTotals(
  inv: Pick<InvoiceRow, "taxable_total" | "tax_total" | "net_total">,
  lines: Pick<InvoiceItemRow, "taxable_amount" | "tax_amount" | "tax_rate">[],
): DocumentTotals {
  const goods = lines.length === 0 ? inv.taxable_total : lines.reduce((sum, l) => sum + l.taxable_amount, 0);
  const byRate = new Map<number, number>();
  for (const l of lines) byRate.set(l.tax_rate, (byRate.get(l.tax_rate) ?? 0) + l.tax_amount);
  const vatByRate = [...byRate.entries()].sort(([a], [b]) => a - b).map(([rate, amount]) => ({ rate, amount }));
  const vat = lines.length === 0 ? inv.tax_total : vatByRate.reduce((sum, r) => sum + r.amount, 0);
  return {
    goods,
    discount: goods - inv.taxable_total,
    base: inv.taxable_total,
    vatByRate,
    withVat: inv.taxable_total + vat,
    payable: inv.net_total,
  };
}

// The VAT-exclusive unit price of a line after its discount, to the kuruş.
export const netUnitPrice = (l: Pick<InvoiceItemRow, "taxable_amount" | "quantity">) =>
  l.quantity > 0 ? Math.round(l.taxable_amount / l.quantity) : 0;
