// Printing: receipts, labels and printer targets.

export type PrinterTarget =
  | { type: "usb"; config: { printer_name: string } }
  | { type: "network"; config: { host: string; port: number } };

export interface ReceiptItemLine {
  name: string;
  quantity: number;
  unit_price_kurus: number;
  total_kurus: number;
  vat_rate: number;
}

export interface ReceiptVatSummary {
  rate_percent: string;
  taxable_kurus: number;
  tax_kurus: number;
}

export interface ReceiptPrintJob {
  target: PrinterTarget;
  store_name: string;
  title: string;
  receipt_no: string;
  cashier: string;
  items: ReceiptItemLine[];
  gross_total_kurus: number;
  discount_total_kurus: number;
  vat_total_kurus: number;
  net_total_kurus: number;
  vat_breakdown: ReceiptVatSummary[];
  cut_paper: boolean;
  open_drawer: boolean;
  header_note: string | null;
  footer_note: string | null;
  address: string | null;
  phone: string | null;
  tax_id: string | null;
}

export interface LabelData {
  product_name: string;
  model_code: string;
  color: string;
  size: string;
  price_tl: string;
  barcode: string;
  quantity: number;
}

export interface PrintResult {
  success: boolean;
  bytes_sent: number;
  target_description: string;
  duration_ms: number;
}
