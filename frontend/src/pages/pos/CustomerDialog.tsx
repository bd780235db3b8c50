// Choosing the customer of a sale, or opening a new customer account on the
// spot.
import { Plus, Search, UserRound } from "lucide-react";
import { memo, useCallback, useEffect, useRef, useState } from "react";
import { type AccountRow, commands, errorText, isDesktopShell } from "../../bridge";
import { LoadError, useLoaded } from "../../components/loaded";
import { useToast } from "../../components/notices";
import { formatKurus } from "../../lib/money";
import { textMatches } from "../../lib/turkish";
import { PosDialog } from "./PosDialog";

// Outside the desktop program the dialog shows these two.
export const SAMPLE_CUSTOMERS: AccountRow[] = [
  {
    id: "acc-sample-1",
    account_type: "CUSTOMER",
    code: "M-001",
    name: "Elif Demir",
    tax_office: null,
    tax_number: null,
    phone: "0532 000 00 01",
    email: null,
    address: null,
    credit_limit: 500000,
    current_balance: 45000,
    is_active: true,
    created_at: 0,
  },
  {
    id: "acc-sample-2",
    account_type: "CUSTOMER",
    code: "M-002",
    name: "Mehmet Kaya",
    tax_office: null,
    tax_number: null,
    phone: "0533 000 00 02",
    email: null,
    address: null,
    credit_limit: 250000,
    current_balance: 0,
    is_active: true,
    created_at: 0,
  },
];

export function matchesCustomer(c: AccountRow, text: string): boolean {
  return textMatches(text, c.name, c.phone, c.code);
}

function balanceText(balance: number): { text: string; tone: string } {
  if (balance > 0) return { text: `+${formatKurus(balance)} (Borçlu)`, tone: "text-red-600" };
  if (balance < 0) return { text: formatKurus(balance), tone: "text-emerald-600" };
  return { text: formatKurus(0), tone: "text-zinc-500" };
}

export const CustomerDialog = memo(function CustomerDialog({
  isOpen,
  selectedCustomerId,
  onSelectCustomer,
  onClose,
}: {
  isOpen: boolean;
  selectedCustomerId: string | null;
  onSelectCustomer: (customer: AccountRow | null) => void;
  onClose: () => void;
}) {
  const toast = useToast();
  // The active customers, read each time the dialog opens.
  const loadCustomers = useCallback(async (): Promise<AccountRow[]> => {
    if (!isOpen) return [];
    if (!isDesktopShell()) return SAMPLE_CUSTOMERS;
    const rows = await commands.erpListAccounts("CUSTOMER");
    return rows.filter((r) => r.is_active);
  }, [isOpen]);
  const { data: list, error: loadError, loading, reload } = useLoaded(loadCustomers, []);
  const [search, setSearch] = useState("");
  const [highlight, setHighlight] = useState(0);
  const [formOpen, setFormOpen] = useState(false);
  const [name, setName] = useState("");
  const [phone, setPhone] = useState("");
  const [saving, setSaving] = useState(false);
  const searchRef = useRef<HTMLInputElement>(null);

  useEffect(() => {
    if (!isOpen) return;
    setFormOpen(false);
    setSearch("");
    setHighlight(0);
    const focus = window.setTimeout(() => searchRef.current?.focus(), 50);
    return () => window.clearTimeout(focus);
  }, [isOpen]);

  if (!isOpen) return null;
  const shown = list.filter((c) => matchesCustomer(c, search));

  const pick = (c: AccountRow | undefined) => {
    onSelectCustomer(c && c.id ? c : null);
    onClose();
  };

  const save = async () => {
    const trimmed = name.trim();
    if (trimmed === "") {
      toast.error("Müşteri Adı Gerekli", "Lütfen müşteri adını girin.");
      return;
    }
    const code = `M-${String(Date.now()).slice(-4)}`;
    const phoneValue = phone.trim() === "" ? null : phone.trim();
    const account = (id: string): AccountRow => ({
      id,
      account_type: "CUSTOMER",
      code,
      name: trimmed,
      tax_office: null,
      tax_number: null,
      phone: phoneValue,
      email: null,
      address: null,
      credit_limit: 0,
      current_balance: 0,
      is_active: true,
      created_at: Math.floor(Date.now() / 1000),
    });
    if (!isDesktopShell()) {
      onSelectCustomer(account(`acc-c-${Date.now()}`));
      onClose();
      return;
    }
    setSaving(true);
    try {
      const id = await commands.erpCreateAccount({
        account_type: "CUSTOMER",
        code,
        name: trimmed,
        tax_office: null,
        tax_number: null,
        phone: phoneValue,
        email: null,
        address: null,
        credit_limit: 0,
      });
      onSelectCustomer(account(id));
      toast.success("Müşteri Oluşturuldu", `${trimmed} cari hesabı açıldı ve seçildi.`);
      onClose();
    } catch (e) {
      toast.error("Kayıt Hatası", errorText(e));
    } finally {
      setSaving(false);
    }
  };

  return (
    <PosDialog
      title="Müşteri (Cari) Seçimi"
      subtitle="Hızlı satış ve veresiye için müşteri belirleyin"
      onClose={onClose}
      width="max-w-xl"
      testId="customer-dialog"
      z="z-[600]"
    >
      <div
        className="space-y-3 p-5"
        onKeyDown={(e) => {
          if (e.key === "ArrowDown") {
            e.preventDefault();
            setHighlight((h) => Math.min(shown.length - 1, h + 1));
          } else if (e.key === "ArrowUp") {
            e.preventDefault();
            setHighlight((h) => Math.max(0, h - 1));
          } else if (e.key === "Enter" && !formOpen) {
            e.preventDefault();
            if (shown[highlight]) pick(shown[highlight]);
          }
        }}
      >
        <div className="flex gap-2">
          <div className="relative flex-1">
            <Search className="absolute top-2.5 left-3 size-4 text-zinc-400" aria-hidden />
            <input
              ref={searchRef}
              value={search}
              onChange={(e) => {
                setSearch(e.target.value);
                setHighlight(0);
              }}
              placeholder="İsim, telefon veya müşteri kodu ile ara..."
              className="w-full rounded-lg border border-zinc-200 py-2 pr-8 pl-9 text-sm"
            />
            {search && (
              <button type="button" onClick={() => setSearch("")} className="absolute top-1.5 right-2 px-1 text-zinc-400">
                ×
              </button>
            )}
          </div>
          <button
            type="button"
            onClick={() => {
              if (formOpen) {
                setFormOpen(false);
              } else {
                setName(search);
                setPhone("");
                setFormOpen(true);
              }
            }}
            className="flex items-center gap-1 rounded-lg bg-[#A66B49] px-3 text-sm font-semibold text-white"
          >
            <Plus className="size-4" aria-hidden />
            {formOpen ? "Aramaya Dön" : "Yeni Müşteri"}
          </button>
        </div>

        {!formOpen && <LoadError what="Müşteri listesi" error={loadError} onRetry={() => void reload()} />}

        {formOpen ? (
          <form
            className="space-y-2 rounded-xl border border-zinc-200 p-4"
            onSubmit={(e) => {
              e.preventDefault();
              void save();
            }}
          >
            <div className="font-semibold text-zinc-900">Hızlı Cari Kartı Aç</div>
            <label className="block text-sm">
              Müşteri Ad Soyad *
              <input value={name} onChange={(e) => setName(e.target.value)} className="mt-1 w-full rounded-lg border border-zinc-200 px-3 py-2" />
            </label>
            <label className="block text-sm">
              Telefon Numarası
              <input value={phone} onChange={(e) => setPhone(e.target.value)} placeholder="05xx xxx xx xx" className="mt-1 w-full rounded-lg border border-zinc-200 px-3 py-2" />
            </label>
            <button type="submit" disabled={saving} className="w-full rounded-lg bg-zinc-900 py-2 text-sm font-semibold text-white disabled:opacity-50">
              {saving ? "Kaydediliyor..." : "Oluştur ve Seç"}
            </button>
          </form>
        ) : loading ? (
          <p className="p-4 text-center text-sm text-zinc-500">Müşteriler yükleniyor...</p>
        ) : shown.length === 0 && loadError !== null ? null : shown.length === 0 ? (
          <div className="p-4 text-center text-sm text-zinc-500">
            <p className="font-semibold text-zinc-700">Müşteri bulunamadı</p>
            <p>"{search}" için arama sonucu yok. Yukarıdaki "Yeni Müşteri" butonuyla hızlıca ekleyebilirsiniz.</p>
          </div>
        ) : (
          <ul className="max-h-80 overflow-auto rounded-xl border border-zinc-100">
            {shown.map((c, i) => {
              const b = balanceText(c.current_balance);
              return (
                <li
                  key={c.id}
                  data-testid="customer-row"
                  data-selected={c.id === selectedCustomerId ? "true" : "false"}
                  onMouseEnter={() => setHighlight(i)}
                  onClick={() => pick(c)}
                  className={`flex cursor-pointer items-center gap-3 px-3 py-2 text-sm ${i === highlight ? "bg-[#A66B49]/10" : ""} ${c.id === selectedCustomerId ? "font-semibold" : ""}`}
                >
                  <span className="flex size-8 items-center justify-center rounded-full bg-zinc-200 font-bold text-zinc-700">{c.name.charAt(0)}</span>
                  <div className="min-w-0 flex-1">
                    <div className="truncate">{c.name}</div>
                    <div className="text-xs text-zinc-500">
                      {c.code} {c.phone && `• ${c.phone}`}
                    </div>
                  </div>
                  <div className="text-right text-xs">
                    <div className="text-zinc-400">Mevcut Bakiye</div>
                    <div className={b.tone}>{b.text}</div>
                  </div>
                </li>
              );
            })}
          </ul>
        )}

        {selectedCustomerId && (
          <div className="flex items-center justify-between border-t border-zinc-100 pt-3 text-sm">
            <span className="flex items-center gap-1 text-emerald-700">
              <UserRound className="size-4" aria-hidden />
              Seçili müşteri aktif.
            </span>
            <button type="button" onClick={() => pick(undefined)} className="text-red-600 hover:underline">
              Müşteri Seçimini Temizle
            </button>
          </div>
        )}
      </div>
    </PosDialog>
  );
});
