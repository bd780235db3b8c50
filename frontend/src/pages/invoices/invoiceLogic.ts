// The invoice list's type filter and cards, the document's ETTN and the journal
// rows an invoice is expected to post when the core holds no entry for it.
import type { AccountRow, InvoiceItemRow, InvoiceListPage, InvoiceRow, JournalEntry, SellerIdentity } from "../../bridge/types";

export type TypeFilter = "ALL" | "PURCHASE" | "SALE";

export const isSale = (inv: Pick<InvoiceRow, "invoice_type">) => inv.invoice_type === "SALE";
export const typeTitle = (inv: Pick<InvoiceRow, "invoice_type">) => (isSale(inv) ? "SATIŞ FATURASI" : "ALIŞ FATURASI");

export interface InvoiceSummary {
  saleCount: number;
  saleTotal: number;
  purchaseCount: number;
  purchaseTotal: number;
  count: number;
}

// The cards' figures as a page of the core's list tells them (over both
// types, for the search).
export function pageSummary(p: Pick<InvoiceListPage, "sale_count" | "sale_total" | "purchase_count" | "purchase_total">): InvoiceSummary {
  return { saleCount: p.sale_count, saleTotal: p.sale_total, purchaseCount: p.purchase_count, purchaseTotal: p.purchase_total, count: p.sale_count + p.purchase_count };
}

// The ETTN the document shows: the core's UUID once the invoice is approved
// by GİB; none before, never a made-up one.
export function displayUuid(inv: Pick<InvoiceRow, "gib_status" | "gib_uuid">): string | null {
  return isApproved(inv) ? inv.gib_uuid!.toUpperCase() : null;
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

// "Madde No:" of the entry the book holds; without one, the words saying so
// (never a number the book does not hold).
export const NO_ENTRY_TEXT = "Yevmiye kaydı yok";
export function entryNumber(entry: JournalEntry | null): string {
  return entry ? entry.entry_no : NO_ENTRY_TEXT;
}

// The journal footer's totals: the entry's; nothing without an entry.
export function journalTotals(_inv: InvoiceRow, entry: JournalEntry | null): { debit: number; credit: number } {
  return { debit: entry ? entry.total_debit : 0, credit: entry ? entry.total_credit : 0 };
}

// The downloaded XML file's name: "PLV2026000000001_UBL_TR_1_2.xml".
export function xmlFileName(invoiceNo: string): string {
  return `${invoiceNo.replace(/[^A-Za-z0-9_-]/g, "_")}_UBL_TR_1_2.xml`;
}

// The A4 document's totals, each the stored invoice's own figure: the goods
// and services VAT included before any discount, every discount (the lines'
// and a till sale's cart discount), the VAT base, the VAT of each rate (from
// the lines), and the amount payable. gross - discount = base + Σ VAT = payable.
export interface DocumentTotals {
  gross: number;
  discount: number;
  base: number;
  vatByRate: { rate: number; amount: number }[];
  vat: number;
  payable: number;
}

export function documentTotals(
  inv: Pick<InvoiceRow, "gross_total" | "discount_total" | "taxable_total" | "tax_total" | "net_total">,
  lines: Pick<InvoiceItemRow, "tax_amount" | "tax_rate">[],
): DocumentTotals {
  const byRate = new Map<number, number>();
  for (const l of lines) byRate.set(l.tax_rate, (byRate.get(l.tax_rate) ?? 0) + l.tax_amount);
  const vatByRate = [...byRate.entries()].sort(([a], [b]) => a - b).map(([rate, amount]) => ({ rate, amount }));
  return { gross: inv.gross_total, discount: inv.discount_total, base: inv.taxable_total, vatByRate, vat: inv.tax_total, payable: inv.net_total };
}

// What a line gives up of its quantity × unit price (VAT included): its own
// discount and its share of a cart discount, as stored.
export const lineDiscount = (l: Pick<InvoiceItemRow, "unit_price" | "quantity" | "total_amount">) =>
  Math.max(0, Math.round(l.unit_price * l.quantity) - l.total_amount);

// One side of the document: a name and the lines under it, only what is known.
export interface PrintedParty {
  name: string;
  lines: string[];
}

const known = (t: string | null | undefined): t is string => typeof t === "string" && t.trim() !== "";

function partyLines(p: { address?: string | null; district?: string | null; city?: string | null; tax_office?: string | null; tax_number?: string | null; phone?: string | null; email?: string | null; mersis_no?: string | null }): string[] {
  const out: string[] = [];
  const place = [p.district, p.city].filter(known).join(" / ");
  const address = [p.address, place].filter(known).join(", ");
  if (address !== "") out.push(address);
  if (known(p.tax_office)) out.push(`Vergi Dairesi: ${p.tax_office}`);
  if (known(p.tax_number)) out.push(`${p.tax_number.trim().length === 11 ? "TCKN" : "VKN"}: ${p.tax_number}`);
  if (known(p.mersis_no)) out.push(`Mersis No: ${p.mersis_no}`);
  const contact = [known(p.phone) ? `Tel: ${p.phone}` : "", known(p.email) ? `E-Posta: ${p.email}` : ""].filter(known).join(" | ");
  if (contact !== "") out.push(contact);
  return out;
}

// The shop as the core holds it; none while no identity is saved.
export function shopParty(identity: SellerIdentity | null): PrintedParty | null {
  if (!identity || !known(identity.legal_name)) return null;
  return { name: identity.legal_name, lines: partyLines(identity) };
}

// The invoice's current account: its card, or the name the invoice carries.
export function accountParty(inv: Pick<InvoiceRow, "account_name">, account: AccountRow | undefined): PrintedParty {
  return { name: account?.name ?? inv.account_name, lines: account ? partyLines(account) : [] };
}

// Who sells and who buys: on a sale the shop sells to the account, on a
// purchase the supplier's account sells to the shop.
export function documentParties(
  inv: Pick<InvoiceRow, "invoice_type" | "account_name">,
  account: AccountRow | undefined,
  identity: SellerIdentity | null,
): { seller: PrintedParty | null; buyer: PrintedParty | null } {
  const shop = shopParty(identity);
  const other = accountParty(inv, account);
  return isSale(inv) ? { seller: shop, buyer: other } : { seller: other, buyer: shop };
}

// Whether the invoice is a GİB-approved e-Archive invoice with its ETTN.
export const isApproved = (inv: Pick<InvoiceRow, "gib_status" | "gib_uuid">) => inv.gib_status === "APPROVED" && known(inv.gib_uuid);
