// Saving the invoice form: the new products its lines name, one after
// another, then the invoice itself.
import { useState } from "react";
import * as commands from "../../bridge/commands";
import { errorText } from "../../bridge/invoke";
import { isDesktopShell } from "../../bridge/shell";
import { useToast } from "../../components/notices";
import { type InvoiceFormState, invoicePayload, isNewLine, productPayload } from "./formLogic";

type SetForm = (update: (f: InvoiceFormState | null) => InvoiceFormState | null) => void;

export function useInvoiceSave({ onSaved }: { onSaved: () => Promise<void> }) {
  const toast = useToast();
  const [saving, setSaving] = useState(false);

  const save = async (start: InvoiceFormState, setForm: SetForm) => {
    if (saving) return;
    if (!start.accountId || !start.warehouseId || start.lines.length === 0) {
      toast.warning("Eksik Bilgi", "Lütfen Cari Hesap, Depo ve en az bir fatura kalemi girin.");
      return;
    }
    const blank = start.lines.findIndex((l) => isNewLine(l) && l.product_name.trim() === "");
    if (blank >= 0) {
      toast.error("Fatura Kayıt Hatası", `Lütfen ${blank + 1}. satırdaki ürün adını giriniz.`);
      return;
    }
    // A catalog line left on "—" names no product: refused before any product is made.
    const unchosen = start.lines.findIndex((l) => !isNewLine(l) && l.product_id.trim() === "");
    if (unchosen >= 0) {
      toast.error("Fatura Kayıt Hatası", `Lütfen ${unchosen + 1}. satır için bir ürün seçin veya satırı yeni ürün yapın.`);
      return;
    }
    if (!isDesktopShell()) return;
    setSaving(true);
    let form = start;
    let created = 0;
    try {
      // One product at a time; each created one is written into the form
      // at once, so that a save repeated after a failure does not create it
      // again.
      for (let i = 0; i < form.lines.length; i++) {
        const line = form.lines[i]!;
        if (!isNewLine(line)) continue;
        const payload = productPayload(line, i + 1, form.type, form.warehouseId);
        const id = await commands.erpCreateProduct(payload);
        created++;
        const lines = form.lines.map((l, j) =>
          j === i
            ? { ...l, product_id: id, is_new: false, product_code: payload.code, barcode: payload.barcodes[0], product_name: payload.name }
            : l,
        );
        form = { ...form, lines };
        const done = form;
        setForm(() => done);
      }
      await commands.erpSaveInvoice(invoicePayload(form));
      const number = form.invoiceNo.trim();
      toast.success(
        "Fatura Başarıyla Kaydedildi!",
        created > 0
          ? `${number} no'lu fatura kaydedildi ve ${created} yeni ürün ürün kataloğuna eklendi.`
          : `${number} no'lu fatura ve resmi muhasebe yevmiye fişi oluşturuldu.`,
      );
      setSaving(false);
      await onSaved();
    } catch (e) {
      toast.error("Fatura Kayıt Hatası", errorText(e));
      setSaving(false);
    }
  };

  return { saving, save };
}
