// The shop's identity, logo and receipt texts, bound to the working copy,
// with a live preview of the receipt.
import { ImagePlus, Printer, Trash2 } from "lucide-react";
import { useRef } from "react";
import { commands, errorText } from "../../bridge";
import type { SellerIdentity } from "../../bridge/types";
import { useToast } from "../../components/notices";
import { SELLER_FIELDS, type StoreSettings } from "../../services/storeSettings";
import { ReceiptPreview } from "./ReceiptPreview";
import { Card, CheckField, iconAction, iconSecondary, SelectField, TextArea, TextField } from "./ui";

export const MAX_LOGO_BYTES = 2_097_152;

// The shop as the seller of its invoices, as the core keeps it.
export function sellerIdentityOf(s: StoreSettings): SellerIdentity {
  return {
    legal_name: s.legalName,
    tax_number: s.taxNumber,
    tax_office: s.taxOffice,
    address: s.address,
    district: s.district,
    city: s.city,
    country: "Türkiye",
    phone: s.phone,
    email: s.email,
    mersis_no: s.mersisNo,
  };
}

// Whether s names another seller than stored does.
export const sellerChanged = (s: StoreSettings, stored: StoreSettings) => SELLER_FIELDS.some((key) => s[key] !== stored[key]);

// s with the seller identity of stored: what may be kept in the browser
// before the core has accepted s's own.
export function withSellerOf(s: StoreSettings, stored: StoreSettings): StoreSettings {
  const next = { ...s };
  for (const key of SELLER_FIELDS) next[key] = stored[key];
  return next;
}

// Hands the saved settings' seller identity to the core, which names it on
// every invoice; the answer is the core's refusal text, or null.
export async function saveSellerIdentity(s: StoreSettings): Promise<string | null> {
  try {
    await commands.saveSellerIdentity(sellerIdentityOf(s));
    return null;
  } catch (e) {
    return errorText(e);
  }
}

type Edit = <K extends keyof StoreSettings>(key: K, value: StoreSettings[K]) => void;

export function BusinessSection({ draft, edit, onTestPrint }: { draft: StoreSettings; edit: Edit; onTestPrint: () => void }) {
  const toast = useToast();
  const fileRef = useRef<HTMLInputElement>(null);

  const clearFile = () => {
    if (fileRef.current) fileRef.current.value = "";
  };

  const chooseLogo = (file: File | undefined) => {
    if (!file) return;
    if (file.size > MAX_LOGO_BYTES) {
      clearFile();
      toast.warning("Dosya Boyutu Büyük", "Lütfen 2MB altında bir logo dosyası seçin.");
      return;
    }
    const reader = new FileReader();
    reader.onload = () => {
      if (typeof reader.result !== "string") return;
      edit("logoUrl", reader.result);
      toast.info("Logo Yüklendi", "Dükkan logosu önizlemeye ve fiş şablonuna eklendi.");
    };
    reader.onerror = () => {
      clearFile();
      toast.error("Logo Okunamadı", "Seçilen dosya okunamadı; logo değişmedi.");
    };
    reader.readAsDataURL(file);
  };

  const removeLogo = () => {
    edit("logoUrl", "");
    clearFile();
    toast.info("Logo Kaldırıldı", "Dükkan logosu temizlendi.");
  };

  const text = (
    key: "storeName" | "slogan" | "legalName" | "phone" | "email" | "district" | "city" | "taxOffice" | "taxNumber" | "mersisNo" | "receiptTitle" | "receiptHeaderNote",
    label: string,
    required = false,
  ) => (
    <TextField label={label} name={key} value={draft[key]} required={required} onChange={(v) => edit(key, v)} />
  );

  return (
    <div className="grid gap-6 xl:grid-cols-[minmax(0,1fr)_380px]">
      <div className="grid gap-6">
        <Card title="Dükkan & İşletme Kimliği" chip="Fiş ve Müşteri Ekranında Görünür">
          <div className="grid gap-4 md:grid-cols-2">
            {text("storeName", "Dükkan / İşletme Adı", true)}
            {text("slogan", "Slogan / Mağaza Tanıtımı")}
          </div>
          <div className="mt-5 flex items-center gap-4 rounded-xl border border-dashed border-zinc-200 p-4" data-testid="logo-box">
            <div className="flex size-16 shrink-0 items-center justify-center overflow-hidden rounded-xl bg-zinc-100">
              {draft.logoUrl ? <img src={draft.logoUrl} alt="Dükkan Logosu" className="size-full object-contain" /> : <ImagePlus className="size-6 text-zinc-400" aria-hidden />}
            </div>
            <div className="min-w-0 flex-1">
              <div className="text-sm font-medium text-zinc-800">Dükkan Logosu</div>
              <div className="text-xs text-zinc-500">Termal fiş üstünde ve müşteri ekranında gösterilir (PNG, JPG, SVG - Maks. 2MB)</div>
            </div>
            <input ref={fileRef} type="file" accept="image/*" className="hidden" data-testid="logo-file" onChange={(e) => chooseLogo(e.target.files?.[0])} />
            <button type="button" className={iconSecondary} onClick={() => fileRef.current?.click()}>
              {draft.logoUrl ? "Değiştir" : "Logo Yükle"}
            </button>
            {draft.logoUrl && (
              <button type="button" title="Logoyu Kaldır" aria-label="Logoyu Kaldır" className="rounded-lg p-2 text-rose-600 hover:bg-rose-50" onClick={removeLogo}>
                <Trash2 className="size-4" aria-hidden />
              </button>
            )}
          </div>
        </Card>
        <Card title="İletişim & Yasal Bilgiler" chip="Fişte ve Faturada Basılacak Bilgiler">
          <div className="grid gap-4 md:grid-cols-2">
            <div className="md:col-span-2">{text("legalName", "Ticari Unvan (Faturadaki Satıcı)")}</div>
            {text("phone", "Telefon Numarası")}
            {text("email", "E-Posta Adresi")}
            <div className="md:col-span-2">
              <TextArea label="Mağaza Açık Adresi" name="address" rows={2} value={draft.address} onChange={(v) => edit("address", v)} />
            </div>
            {text("district", "İlçe")}
            {text("city", "İl")}
            {text("taxOffice", "Vergi Dairesi")}
            {text("taxNumber", "Vergi Kimlik No (VKN / TCKN)")}
            {text("mersisNo", "Mersis No")}
          </div>
        </Card>
        <Card title="Fiş Şablonu & Mesajlar" chip="Canlı Önizleme Aktif ✓">
          <div className="grid gap-4 md:grid-cols-2">
            {text("receiptTitle", "Fiş Başlık Metni")}
            {text("receiptHeaderNote", "Fiş Üst Bilgi / Selamlama Notu")}
            <div className="md:col-span-2">
              <TextArea label="Fiş Alt Bilgi Notu & İade/Değişim Mesajı" name="receiptFooterNote" rows={3} value={draft.receiptFooterNote} onChange={(v) => edit("receiptFooterNote", v)} />
            </div>
            <SelectField
              label="Kağıt Genişliği"
              name="paperWidth"
              value={draft.paperWidth}
              options={[
                { value: "80mm", text: "80 mm (Standart Geniş Termal Fiş)" },
                { value: "58mm", text: "58 mm (Küçük Kasa Rulosu)" },
              ]}
              onChange={(v) => edit("paperWidth", v)}
            />
          </div>
          <div className="mt-4 grid gap-3 md:grid-cols-3">
            <CheckField label="Fiş başında logoyu göster" name="showLogoOnReceipt" checked={draft.showLogoOnReceipt} onChange={(v) => edit("showLogoOnReceipt", v)} />
            <CheckField label="Fiş altında takip barkodunu bas" name="showBarcodeOnReceipt" checked={draft.showBarcodeOnReceipt} onChange={(v) => edit("showBarcodeOnReceipt", v)} />
            <CheckField label="KDV oran dağılım tablosunu ekle" name="showVatBreakdown" checked={draft.showVatBreakdown} onChange={(v) => edit("showVatBreakdown", v)} />
          </div>
        </Card>
      </div>
      <div className="flex flex-col items-center gap-4">
        <ReceiptPreview settings={draft} />
        <button type="button" className={iconAction} onClick={onTestPrint}>
          <Printer className="size-4" aria-hidden />
          Deneme Baskısı Al
        </button>
      </div>
    </div>
  );
}
