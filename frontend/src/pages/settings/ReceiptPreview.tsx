// The receipt as the settings make it, on fixed sample lines. The printed
// layout is the core's own; paper width, logo, tracking barcode and VAT
// table change only this preview.
import type { StoreSettings } from "../../services/storeSettings";

const SAMPLE_NO = "REC-2026-00042";
const SAMPLE_LINES = [
  { name: "Keten Gömlek (Beyaz / L)", qty: "1 x 450.00", total: "450.00" },
  { name: "Slim Fit Kot Pantolon (32)", qty: "1 x 320.00", total: "320.00" },
];

const Row = ({ left, right, bold }: { left: string; right: string; bold?: boolean }) => (
  <div className={`flex justify-between gap-2 ${bold ? "font-bold" : ""}`}>
    <span>{left}</span>
    <span>{right}</span>
  </div>
);

export function ReceiptPreview({ settings: s }: { settings: StoreSettings }) {
  const taxLine = s.taxNumber ? `${s.taxOffice ? `${s.taxOffice} - ` : ""}VKN: ${s.taxNumber}` : "";
  return (
    <div className="w-full">
      <div className="mb-2 text-center text-sm font-medium text-zinc-700">Canlı Fiş Simülasyonu ({s.paperWidth})</div>
      <div
        data-testid="receipt-preview"
        className="mx-auto border border-zinc-200 bg-white p-4 font-mono text-[11px] leading-relaxed text-zinc-800 shadow-sm"
        style={{ width: s.paperWidth === "58mm" ? 240 : 320 }}
      >
        <div className="text-center">
          {s.showLogoOnReceipt && s.logoUrl && <img src={s.logoUrl} alt="" data-testid="preview-logo" className="mx-auto mb-2 h-12 object-contain" />}
          <div className="text-sm font-bold">{s.storeName || "PELVARO MAĞAZACILIK"}</div>
          {s.slogan && <div>{s.slogan}</div>}
          {s.address && <div className="whitespace-pre-line">{s.address}</div>}
          {s.phone && <div>Tel: {s.phone}</div>}
          {taxLine && <div>{taxLine}</div>}
          {s.receiptHeaderNote && <div className="mt-2">{s.receiptHeaderNote}</div>}
          <div className="mt-2 font-bold">{s.receiptTitle || "PERAKENDE SATIŞ FİŞİ"}</div>
        </div>
        <div className="my-2 border-t border-dashed border-zinc-400" />
        <Row left="Fiş No:" right={SAMPLE_NO} />
        <div className="my-2 border-t border-dashed border-zinc-400" />
        {SAMPLE_LINES.map((l) => (
          <div key={l.name}>
            <div>{l.name}</div>
            <Row left={`  ${l.qty}`} right={l.total} />
          </div>
        ))}
        <div className="my-2 border-t border-dashed border-zinc-400" />
        <Row left="ARA TOPLAM" right="770.00 TL" />
        <Row left="İNDİRİM (%10)" right="-77.00 TL" />
        <Row left="GENEL TOPLAM" right="693.00 TL" bold />
        <Row left="ÖDEME" right="KREDİ KARTI" />
        {s.showVatBreakdown && <Row left="KDV %10 (Matrah 630.00)" right="63.00 TL" />}
        {s.receiptFooterNote && (
          <>
            <div className="my-2 border-t border-dashed border-zinc-400" />
            <div className="text-center whitespace-pre-line">{s.receiptFooterNote}</div>
          </>
        )}
        {s.showBarcodeOnReceipt && <div className="mt-2 text-center tracking-widest">* {SAMPLE_NO} *</div>}
      </div>
    </div>
  );
}
