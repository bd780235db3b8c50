// Saving the invoice form: the new products its lines name, one after
// another, then the invoice itself. An invoice whose answer was lost is
// looked for by its number before the form is offered again, and before a
// second press sends it again: it is never saved twice.
import { useRef, useState } from "react";
import * as commands from "../../bridge/commands";
import { errorText } from "../../bridge/invoke";
import { isDesktopShell } from "../../bridge/shell";
import { useToast } from "../../components/notices";
import { useWriteOnce } from "../../components/write";
import { eanProblem } from "../../lib/barcode";
import { type InvoiceFormState, invoicePayload, isNewLine, issueDateSeconds, productPayload } from "./formLogic";

// How often the progress text is redrawn while products are made: about ten
// times in all (each drawing draws the form's every line).
const progressStep = (total: number) => Math.max(10, Math.ceil(total / 10));

type SetForm = (update: (f: InvoiceFormState | null) => InvoiceFormState | null) => void;

export function useInvoiceSave({
  onSaved,
  reread,
  isSaved,
}: {
  onSaved: () => Promise<void>;
  // Reads the lists again after a failure.
  reread: () => Promise<void>;
  // Whether the core holds the form's invoice (read from the core).
  isSaved: (form: InvoiceFormState) => Promise<boolean>;
}) {
  const toast = useToast();
  const write = useWriteOnce();
  // The number of an invoice whose answer never came and that was not found
  // afterwards: a second press looks for it once more before sending it.
  const lostNumber = useRef<string | null>(null);
  // "120 / 1000 yeni ürün" while the new products are made; none otherwise.
  const [progress, setProgress] = useState<string | null>(null);

  const save = async (start: InvoiceFormState, setForm: SetForm) => {
    if (write.busy) return;
    if (!start.accountId || !start.warehouseId || start.lines.length === 0) {
      toast.warning("Eksik Bilgi", "Lütfen Cari Hesap, Depo ve en az bir fatura kalemi girin.");
      return;
    }
    if (issueDateSeconds(start.issueDate, Math.floor(Date.now() / 1000)) === null) {
      toast.error("Fatura Kayıt Hatası", "Fatura tarihi okunamadı; tarihi gün.ay.yıl olarak seçin.");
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
    const badBarcode = start.lines.findIndex((l) => isNewLine(l) && eanProblem(l.barcode ?? "") !== null);
    if (badBarcode >= 0) {
      toast.error("Fatura Kayıt Hatası", `${badBarcode + 1}. satır: ${eanProblem(start.lines[badBarcode]!.barcode ?? "")}`);
      return;
    }
    if (!isDesktopShell()) return;
    let form = start;
    let created = 0;
    const number = start.invoiceNo.trim();
    await write.run({
      write: async () => {
        // One product at a time; each created one is written into the
        // form's lines at once, and the lines go back into the shown form
        // when the save fails, so that a save repeated after a failure does
        // not create it again. The form is not drawn again for each product
        // (a drawing costs every line): only the progress text is.
        const lines = [...form.lines];
        const total = lines.filter(isNewLine).length;
        let made = 0;
        const step = progressStep(total);
        try {
          for (let i = 0; i < lines.length; i++) {
            const line = lines[i]!;
            if (!isNewLine(line)) continue;
            const payload = productPayload(line, i + 1, form.type, form.warehouseId);
            const id = await commands.erpCreateProduct(payload);
            created++;
            made++;
            lines[i] = { ...line, product_id: id, is_new: false, product_code: payload.code, barcode: payload.barcodes[0], product_name: payload.name };
            form = { ...form, lines };
            if (made % step === 0 || made === total) setProgress(`${made} / ${total} yeni ürün`);
          }
          setProgress(null);
          if (lostNumber.current === number && (await isSaved(form))) return;
          await commands.erpSaveInvoice(invoicePayload(form));
        } catch (e) {
          setProgress(null);
          if (made > 0) {
            const kept = { ...form, lines: [...lines] };
            form = kept;
            setForm(() => kept);
          }
          throw e;
        }
      },
      landed: async () => {
        lostNumber.current = number;
        return isSaved(form);
      },
      done: async () => {
        lostNumber.current = null;
        toast.success(
          "Fatura Başarıyla Kaydedildi!",
          created > 0
            ? `${number} no'lu fatura kaydedildi ve ${created} yeni ürün ürün kataloğuna eklendi.`
            : `${number} no'lu fatura ve resmi muhasebe yevmiye fişi oluşturuldu.`,
        );
        await onSaved();
      },
      failed: async (e) => {
        toast.error("Fatura Kayıt Hatası", errorText(e));
        await reread();
      },
    });
  };

  return { saving: write.busy, progress, save };
}
