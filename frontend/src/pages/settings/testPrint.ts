// The printer test: a fixed two-line receipt carrying the shop's own texts
// and switches from the settings being edited, saved or not.
import type { ReceiptPrintJob } from "../../bridge/types";
import type { StoreSettings } from "../../services/storeSettings";

export const TEST_RECEIPT_TITLE = "*** YAZICI TEST VE DENEME FİŞİ ***";

// "TEST-" and a whole number from 10000 to 99999.
export function testReceiptNo(random: () => number = Math.random): string {
  return `TEST-${10000 + Math.floor(random() * 90000)}`;
}

const orNull = (text: string) => (text === "" ? null : text);

export function testReceiptJob(settings: StoreSettings, receiptNo: string): ReceiptPrintJob {
  return {
    target: { type: "usb", config: { printer_name: settings.printerName } },
    store_name: settings.storeName || "PELVARO",
    title: TEST_RECEIPT_TITLE,
    receipt_no: receiptNo,
    cashier: "Kasa #01 (Test)",
    items: [
      { name: "Test Kalemi 1 (ESC/POS)", quantity: 1, unit_price_kurus: 10000, total_kurus: 10000, vat_rate: 1000 },
      { name: "Deneme Satış Ürünü 2", quantity: 2, unit_price_kurus: 5000, total_kurus: 10000, vat_rate: 2000 },
    ],
    gross_total_kurus: 20000,
    discount_total_kurus: 0,
    vat_total_kurus: 2576,
    net_total_kurus: 20000,
    vat_breakdown: [
      { rate_percent: "%10", taxable_kurus: 9091, tax_kurus: 909 },
      { rate_percent: "%20", taxable_kurus: 8333, tax_kurus: 1667 },
    ],
    cut_paper: settings.autoCutReceipt,
    open_drawer: settings.drawerKickEnabled,
    header_note: orNull(settings.receiptHeaderNote),
    footer_note: orNull(settings.receiptFooterNote),
    address: orNull(settings.address),
    phone: orNull(settings.phone),
    tax_id: orNull(settings.taxNumber),
  };
}
