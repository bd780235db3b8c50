import type { ReactNode } from "react";
import { fieldClass, labelClass, Modal } from "../../components/modal/Modal";
import { NumberField } from "../../components/NumberField";
import { actionButton, secondaryButton } from "../../components/PagePlaceholder";
import { parseLira } from "../../lib/money";
import type { CardForm } from "./accountLogic";

// The fields of a new or an edited account card.
export function CardDialog({
  title,
  subtitle,
  form,
  onChange,
  onClose,
  onSave,
  saveText,
  saving,
  above,
  extraButtons,
}: {
  title: string;
  subtitle?: string;
  form: CardForm;
  onChange: (form: CardForm) => void;
  onClose: () => void;
  onSave: () => void;
  saveText: string;
  saving: boolean;
  above?: ReactNode;
  extraButtons?: ReactNode;
}) {
  const set = (key: keyof CardForm) => (e: { target: { value: string } }) => onChange({ ...form, [key]: e.target.value });
  return (
    <Modal title={title} subtitle={subtitle} onClose={onClose} testId="account-card-dialog">
      {above}
      <form
        className="grid grid-cols-2 gap-4"
        onSubmit={(e) => {
          e.preventDefault();
          onSave();
        }}
      >
        <label className={labelClass}>
          Cari Türü
          <select className={fieldClass} name="account_type" value={form.account_type} onChange={set("account_type")}>
            <option value="CUSTOMER">Müşteri (Alıcı)</option>
            <option value="SUPPLIER">Tedarikçi (Satıcı / Toptancı)</option>
          </select>
        </label>
        <label className={labelClass}>
          Cari Kodu
          <input className={`${fieldClass} uppercase`} name="code" value={form.code} onChange={set("code")} />
        </label>
        <label className={`${labelClass} col-span-2`}>
          Cari Ünvanı / Ad Soyad
          <input className={fieldClass} name="name" value={form.name} onChange={set("name")} />
        </label>
        <label className={labelClass}>
          Vergi Dairesi
          <input className={fieldClass} name="tax_office" value={form.tax_office} onChange={set("tax_office")} />
        </label>
        <label className={labelClass}>
          Vergi / TC Kimlik No
          <input className={fieldClass} name="tax_number" placeholder="10 veya 11 haneli numara" value={form.tax_number} onChange={set("tax_number")} />
        </label>
        <label className={labelClass}>
          Telefon
          <input className={fieldClass} name="phone" placeholder="05xx xxx xx xx" value={form.phone} onChange={set("phone")} />
        </label>
        <label className={labelClass}>
          Kredi / Risk Limiti (TL)
          <NumberField
            className={fieldClass}
            name="credit_limit_tl"
            parse={parseLira}
            refusal="Tutar okunamadı: örnek 15.000 veya 1.234,56"
            value={form.credit_limit_tl}
            onChange={(text) => onChange({ ...form, credit_limit_tl: text })}
          />
        </label>
        <label className={`${labelClass} col-span-2`}>
          E-Posta
          <input className={fieldClass} name="email" type="email" value={form.email} onChange={set("email")} />
        </label>
        <label className={`${labelClass} col-span-2`}>
          Açık Adres
          <textarea className={fieldClass} name="address" rows={2} placeholder="Mahalle, Cadde, Sokak, İlçe/İl..." value={form.address} onChange={set("address")} />
        </label>
        <div className="col-span-2 flex flex-wrap items-center justify-end gap-2 pt-2">
          {extraButtons}
          <span className="flex-1" />
          <button type="button" className={secondaryButton} onClick={onClose}>
            Vazgeç
          </button>
          <button type="submit" className={actionButton} disabled={saving}>
            {saveText}
          </button>
        </div>
      </form>
    </Modal>
  );
}
