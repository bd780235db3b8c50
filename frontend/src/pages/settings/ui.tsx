// The building blocks the settings sections share: a titled card and the
// form controls bound to one value each.
import type { ReactNode } from "react";
import { actionButton, secondaryButton } from "../../components/PagePlaceholder";

export function Card({ title, chip, line, action, children }: { title: string; chip?: string; line?: string; action?: ReactNode; children?: ReactNode }) {
  return (
    <div className="rounded-2xl border border-[#e8e8e4] bg-white p-6">
      <div className="flex flex-wrap items-start justify-between gap-3">
        <div>
          <div className="flex flex-wrap items-center gap-2">
            <h3 className="text-base font-semibold text-zinc-900">{title}</h3>
            {chip && <span className="rounded-full bg-emerald-50 px-2.5 py-0.5 text-xs font-medium text-emerald-700">{chip}</span>}
          </div>
          {line && <p className="mt-1 text-sm text-zinc-500">{line}</p>}
        </div>
        {action}
      </div>
      {children && <div className="mt-5">{children}</div>}
    </div>
  );
}

const inputClass = "mt-1 w-full rounded-lg border border-zinc-200 bg-white px-3 py-2 text-sm select-text";

export function TextField({
  label,
  name,
  value,
  onChange,
  required,
  placeholder,
}: {
  label: string;
  name: string;
  value: string;
  onChange: (v: string) => void;
  required?: boolean;
  placeholder?: string;
}) {
  return (
    <label className="block">
      <span className="text-sm font-medium text-zinc-700">
        {label}
        {required && <span className="text-rose-600"> *</span>}
      </span>
      <input name={name} className={inputClass} value={value} placeholder={placeholder} onChange={(e) => onChange(e.target.value)} />
    </label>
  );
}

export function TextArea({ label, name, value, rows, onChange }: { label: string; name: string; value: string; rows: number; onChange: (v: string) => void }) {
  return (
    <label className="block">
      <span className="text-sm font-medium text-zinc-700">{label}</span>
      <textarea name={name} rows={rows} className={inputClass} value={value} onChange={(e) => onChange(e.target.value)} />
    </label>
  );
}

export function SelectField<T extends string>({
  label,
  name,
  value,
  options,
  onChange,
}: {
  label: string;
  name: string;
  value: T;
  options: readonly { value: T; text: string }[];
  onChange: (v: T) => void;
}) {
  return (
    <label className="block">
      <span className="text-sm font-medium text-zinc-700">{label}</span>
      <select name={name} className={inputClass} value={value} onChange={(e) => onChange(e.target.value as T)}>
        {options.map((o) => (
          <option key={o.value} value={o.value}>
            {o.text}
          </option>
        ))}
      </select>
    </label>
  );
}

export function CheckField({ label, name, checked, note, onChange }: { label: string; name: string; checked: boolean; note?: string; onChange: (v: boolean) => void }) {
  return (
    <label className="flex items-start gap-3 rounded-xl border border-zinc-100 bg-zinc-50/60 p-3">
      <input type="checkbox" name={name} className="mt-0.5 size-4 accent-zinc-900" checked={checked} onChange={(e) => onChange(e.target.checked)} />
      <span>
        <span className="block text-sm font-medium text-zinc-800">{label}</span>
        {note && <span className="block text-xs text-zinc-500">{note}</span>}
      </span>
    </label>
  );
}

// The shared buttons with room for an icon before the text.
export const iconAction = `${actionButton} inline-flex items-center gap-2`;
export const iconSecondary = `${secondaryButton} inline-flex items-center gap-2 disabled:opacity-60`;
