// The receipt printer choice, the label printer and the drawer and cutter
// switches, bound to the working copy.
import { Printer } from "lucide-react";
import { normalizeRegisterCode } from "../../lib/registerCode";
import type { StoreSettings } from "../../services/storeSettings";
import { printerChoices, printerOptionText } from "./printers";
import { Card, CheckField, iconAction, TextField } from "./ui";

export const NO_PRINTER = "Yazıcı seçilmedi (fiş basılmaz)";

type Edit = <K extends keyof StoreSettings>(key: K, value: StoreSettings[K]) => void;

function PrinterChoice({ label, name, value, printers, onChange }: { label: string; name: string; value: string; printers: readonly string[]; onChange: (v: string) => void }) {
  if (printers.length === 0) return <TextField label={label} name={name} value={value} onChange={onChange} />;
  return (
    <label className="block">
      <span className="text-sm font-medium text-zinc-700">{label}</span>
      <select name={name} className="mt-1 w-full rounded-lg border border-zinc-200 bg-white px-3 py-2 text-sm" value={value} onChange={(e) => onChange(e.target.value)}>
        <option value="">{NO_PRINTER}</option>
        {printerChoices(value, printers).map((p) => (
          <option key={p} value={p}>
            {printerOptionText(p)}
          </option>
        ))}
      </select>
    </label>
  );
}

export function HardwareSection({ draft, edit, printers, onTestPrint }: { draft: StoreSettings; edit: Edit; printers: readonly string[]; onTestPrint: () => void }) {
  return (
    <div className="grid gap-6">
      <Card
        title="ESC/POS Fiş Yazıcı & Para Çekmecesi"
        line="Windows RAW Spooler ve doğrudan port yönlendirmesi"
        action={
          <button type="button" className={iconAction} onClick={onTestPrint}>
            <Printer className="size-4" aria-hidden />
            Yazıcıyı Test Et
          </button>
        }
      >
        <div className="grid gap-4 md:grid-cols-2">
          <div>
            <PrinterChoice label="Windows RAW Yazıcı Seçimi" name="printerName" value={draft.printerName} printers={printers} onChange={(v) => edit("printerName", v)} />
            {printers.length > 0 && (
              <p className="mt-1 text-xs text-zinc-500" data-testid="printer-count">
                Sistemde algılanan {printers.length} yazıcı listelendi.
              </p>
            )}
          </div>
          <PrinterChoice label="Etiket Yazıcısı (ZPL / TSPL)" name="labelPrinterName" value={draft.labelPrinterName} printers={printers} onChange={(v) => edit("labelPrinterName", v)} />
        </div>
      </Card>
      <Card title="Kasa" line="Bu bilgisayardaki kasanın kodu: fiş numaraları bu kodla başlar">
        <div className="grid gap-4 md:grid-cols-2">
          <div>
            <TextField label="Kasa Kodu" name="registerCode" value={draft.registerCode} onChange={(v) => edit("registerCode", v)} />
            <p className="mt-1 text-xs text-zinc-500" data-testid="register-code-note">
              Üç harf veya rakam (örn. K01, K02). Aynı mağazadaki her kasaya ayrı kod verin; kaydedilecek kod: {normalizeRegisterCode(draft.registerCode)}
            </p>
          </div>
        </div>
      </Card>
      <Card title="Otomatik Donanım Tetikleyicileri">
        <div className="grid gap-3 md:grid-cols-2">
          <CheckField
            label="Nakit satışta para çekmecesini otomatik aç"
            name="drawerKickEnabled"
            note="ESC/POS pin 2/5 darbe komutu gönderilir."
            checked={draft.drawerKickEnabled}
            onChange={(v) => edit("drawerKickEnabled", v)}
          />
          <CheckField
            label="Fiş sonunda otomatik kağıt kes (GS V 0)"
            name="autoCutReceipt"
            note="Yazıcının kısmi veya tam bıçak mekanizmasını çalıştırır."
            checked={draft.autoCutReceipt}
            onChange={(v) => edit("autoCutReceipt", v)}
          />
        </div>
      </Card>
    </div>
  );
}
