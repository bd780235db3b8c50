import { RefreshCw } from "lucide-react";
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useNavigate } from "react-router";
import * as commands from "../../bridge/commands";
import { isDesktopShell } from "../../bridge/shell";
import type { AccountPaymentType, AccountRow, CashBankAccountRow, CurrentAccountType, StatementRow } from "../../bridge/types";
import { useConfirm } from "../../components/confirm";
import { LoadError, useLoaded } from "../../components/loaded";
import { useToast } from "../../components/notices";
import { actionButton, secondaryButton } from "../../components/PagePlaceholder";
import { formatKurus, formatSignedKurus } from "../../lib/money";
import { printUnderTitle } from "../../lib/print";
import { forgetDeleted, recordDeleted } from "../../services/deletedRecords";
import { getSettings } from "../../services/storeSettings";
import {
  affectsCash,
  balanceText,
  type CardForm,
  cardPayload,
  DEFAULT_CASH_ACCOUNT_ID,
  formFromRow,
  isRetailAccount,
  liraTextToKurus,
  matchesSearch,
  newCardForm,
  paymentTexts,
  positiveLira,
  summarize,
} from "./accountLogic";
import { CardDialog } from "./CardDialog";
import { PaymentDialog, type PaymentState } from "./PaymentDialog";
import { StatementDialog } from "./StatementDialog";
import { SummaryCard } from "../../components/SummaryCard";

type TypeFilter = "ALL" | CurrentAccountType;
type Scope = "ACTIVE" | "GLOBAL";

const message = (e: unknown) => (e instanceof Error ? e.message : String(e));
const NO_ACCOUNTS: AccountRow[] = [];
const NO_TILLS: CashBankAccountRow[] = [];
const loadTills = async (): Promise<CashBankAccountRow[]> =>
  isDesktopShell() ? (await commands.erpListCashBankAccounts()).filter((r) => r.account_type !== "BANK") : NO_TILLS;

export default function AccountsPage() {
  const toast = useToast();
  const { confirm } = useConfirm();
  const navigate = useNavigate();
  const [typeFilter, setTypeFilter] = useState<TypeFilter>("ALL");
  const [scope, setScope] = useState<Scope>("ACTIVE");
  const [search, setSearch] = useState("");
  const [selection, setSelection] = useState<Set<string>>(new Set());
  const [bulkDeleting, setBulkDeleting] = useState(false);
  const [newForm, setNewForm] = useState<CardForm | null>(null);
  const [editing, setEditing] = useState<{ row: AccountRow; form: CardForm } | null>(null);
  const [busy, setBusy] = useState<"save" | "delete" | null>(null);
  const [statement, setStatement] = useState<{ account: AccountRow; rows: StatementRow[]; open: boolean; loading: boolean } | null>(null);
  const [payment, setPayment] = useState<PaymentState | null>(null);
  const [paying, setPaying] = useState(false);
  const chosenCash = useRef<string>("");
  const statementAccountId = useRef<string | null>(null);

  const loadAccounts = useCallback(
    async (): Promise<AccountRow[]> =>
      isDesktopShell() ? commands.erpListAccounts(typeFilter === "ALL" ? null : typeFilter, scope === "GLOBAL") : NO_ACCOUNTS,
    [typeFilter, scope],
  );
  const accountList = useLoaded(loadAccounts, NO_ACCOUNTS);
  // The tills a payment may go through: read once with the page.
  const cashList = useLoaded(loadTills, NO_TILLS);
  const accounts = accountList.data;
  const cashAccounts = cashList.data;
  const loading = accountList.loading;
  const load = accountList.reload;

  const summary = useMemo(() => summarize(accounts), [accounts]);
  const visible = useMemo(() => accounts.filter((a) => matchesSearch(a, search)), [accounts, search]);
  const selectable = useMemo(() => visible.filter((a) => !isRetailAccount(a)), [visible]);
  const allSelected = selectable.length > 0 && selectable.every((a) => selection.has(a.id));
  const someSelected = selectable.some((a) => selection.has(a.id)) && !allSelected;
  const headerBox = useRef<HTMLInputElement>(null);
  useEffect(() => {
    if (headerBox.current) headerBox.current.indeterminate = someSelected;
  }, [someSelected]);

  const toggleAll = () => {
    if (allSelected) setSelection(new Set());
    else setSelection((s) => new Set([...s, ...selectable.map((a) => a.id)]));
  };
  const toggleOne = (id: string) =>
    setSelection((s) => {
      const next = new Set(s);
      if (next.has(id)) next.delete(id);
      else next.add(id);
      return next;
    });

  const bulkDelete = async () => {
    const ids = [...selection].filter((id) => {
      const row = accounts.find((a) => a.id === id);
      return !(row ? isRetailAccount(row) : isRetailAccount({ id, code: "" }));
    });
    const n = ids.length;
    if (n === 0) return;
    const yes = await confirm({
      title: "Toplu Cari Silme",
      message: `Seçili ${n} adet cari kartı silmek / arşivlemek istediğinize emin misiniz?\n\nGeçmiş fatura veya işlem kaydı olan cariler arşivlenecek (pasife alınacak), kaydı olmayanlar sistemden tamamen silinecektir.`,
      confirmText: `Seçilenleri Sil (${n})`,
      cancelText: "Vazgeç",
      type: "danger",
    });
    if (!yes) return;
    setBulkDeleting(true);
    try {
      if (isDesktopShell()) await commands.erpBulkDeleteAccounts(ids);
      recordDeleted("customer", ids);
      toast.success("Toplu Silme Başarılı", `${n} adet cari hesap silindi / arşivlendi.`);
      setSelection(new Set());
      await load();
    } catch (e) {
      toast.error("İşlem Başarısız", `Toplu silme sırasında hata oluştu: ${message(e)}`);
    } finally {
      setBulkDeleting(false);
    }
  };

  const saveNew = async () => {
    if (!newForm) return;
    const payload = cardPayload(newForm);
    if (!payload) {
      toast.error("Eksik Bilgi", "Lütfen Cari Kodu ve Ünvan alanlarını doldurun.");
      return;
    }
    setBusy("save");
    try {
      if (isDesktopShell()) await commands.erpCreateAccount(payload);
      toast.success("Cari Kart Açıldı", `${payload.name} başarıyla sisteme kaydedildi.`);
      setNewForm(null);
      await load();
    } catch (e) {
      toast.error("Oluşturma Hatası", `Cari kart oluşturulurken hata: ${message(e)}`);
    } finally {
      setBusy(null);
    }
  };

  const saveEdit = async () => {
    if (!editing) return;
    const payload = cardPayload(editing.form);
    if (!payload) {
      toast.error("Eksik Bilgi", "Lütfen Cari Kodu ve Ünvan alanlarını doldurun.");
      return;
    }
    setBusy("save");
    try {
      await commands.erpUpdateAccount({ id: editing.row.id, ...payload });
      toast.success("Cari Güncellendi", `${payload.name} bilgileri başarıyla güncellendi.`);
      setEditing(null);
      await load();
    } catch (e) {
      toast.error("Güncelleme Başarısız", `Cari güncellenirken hata oluştu: ${message(e)}`);
    } finally {
      setBusy(null);
    }
  };

  const deleteOne = async (row: AccountRow) => {
    if (isRetailAccount(row)) {
      toast.error("Sistem Carisi Koruma Altında", 'Varsayılan "Perakende Müşteri" kartı sistem genel satış carisi olduğu için silinemez.');
      return;
    }
    const bal = row.current_balance;
    const text =
      bal === 0
        ? `"${row.name}" cari kartını silmek istediğinize emin misiniz?`
        : `"${row.name}" carisine ait ${formatKurus(Math.abs(bal))} bakiye bulunmaktadır.\n\nCari kart pasife alınacak (arşivlenecek) ve geçmiş hareketler korunacaktır. Devam etmek istiyor musunuz?`;
    const yes = await confirm({ title: "Cari Kartı Sil", message: text, confirmText: "Sil", cancelText: "Vazgeç", type: "danger" });
    if (!yes) return;
    setBusy("delete");
    try {
      await commands.erpDeleteAccount(row.id);
      recordDeleted("customer", [row.id]);
      toast.success("Cari Silindi / Arşivlendi", `${row.name} cari hesabı kaldırıldı.`);
      setEditing(null);
      await load();
    } catch (e) {
      toast.error("İşlem Başarısız", `Cari silinirken hata oluştu: ${message(e)}`);
    } finally {
      setBusy(null);
    }
  };

  const reactivate = async (row: AccountRow) => {
    try {
      await commands.erpReactivateAccount(row.id);
      forgetDeleted("customer", row.id);
      toast.success("Cari Aktifleştirildi", `"${row.name}" cari kartı yeniden aktif listeye eklendi.`);
      await load();
    } catch (e) {
      toast.error("İşlem Başarısız", `Aktifleştirme hatası: ${message(e)}`);
    }
  };

  const loadStatement = async (account: AccountRow) => {
    statementAccountId.current = account.id;
    setStatement({ account, rows: [], open: true, loading: true });
    let rows: StatementRow[] = [];
    try {
      if (isDesktopShell()) rows = await commands.erpGetAccountStatement(account.id);
    } catch (e) {
      console.error("Ekstre yüklenemedi", e);
    }
    setStatement({ account, rows, open: true, loading: false });
  };

  const openPayment = (account: AccountRow) => {
    const type: AccountPaymentType = account.account_type === "CUSTOMER" ? "COLLECTION" : "PAYMENT";
    setPayment({ account, type, amount: "", cashAccountId: chosenCash.current || cashAccounts[0]?.id || "", description: paymentTexts(account.account_type, type).description });
  };

  const submitPayment = async () => {
    if (!payment) return;
    const lira = positiveLira(payment.amount);
    if (lira === null) {
      toast.warning("Geçersiz Tutar", "Lütfen geçerli bir tutar giriniz.");
      return;
    }
    const kind = payment.account.account_type;
    const cash = payment.cashAccountId || chosenCash.current;
    if (payment.cashAccountId) chosenCash.current = payment.cashAccountId;
    const description = payment.description.trim();
    setPaying(true);
    try {
      await commands.erpRecordAccountPayment({
        account_id: payment.account.id,
        payment_type: payment.type,
        amount: liraTextToKurus(String(lira)),
        cash_bank_account_id: cash || DEFAULT_CASH_ACCOUNT_ID,
        ...(description ? { description } : {}),
        affect_cash: affectsCash(kind, payment.type),
      });
      const done = payment;
      setPayment(null);
      await load();
      if (statementAccountId.current === done.account.id) {
        const fresh = (await commands.erpListAccounts(null, true).catch(() => [])).find((a) => a.id === done.account.id);
        await loadStatement(fresh ?? done.account);
      }
      toast.success(paymentTexts(kind, done.type).notice, `${done.account.name} carisine ait işlem başarıyla işlendi.`);
    } catch (e) {
      toast.error("İşlem Hatası", `İşlem kaydedilemedi: ${message(e)}`);
    } finally {
      setPaying(false);
    }
  };

  const n = selection.size;
  const filterButton = (active: boolean) =>
    `rounded-lg px-3 py-1.5 text-sm font-medium ${active ? "bg-zinc-900 text-white" : "text-zinc-600 hover:bg-zinc-100"}`;

  return (
    <section className="mx-auto max-w-7xl" data-testid="accounts-page">
      {/* While the statement is open, printing shows the statement alone. */}
      <div className={`space-y-5 ${statement?.open ? "no-print" : ""}`}>
      <div className="flex flex-wrap items-start justify-between gap-4">
        <div>
          <h1 className="text-2xl font-semibold text-zinc-900">Cari Hesap Yönetimi</h1>
          <p className="mt-1 text-sm text-zinc-500">Müşteriler, tedarikçiler ve borç/alacak hesap hareketleri</p>
        </div>
        <div className="flex flex-wrap gap-2">
          <button type="button" title="Yenile" aria-label="Yenile" className={secondaryButton} onClick={() => void load()}>
            <RefreshCw size={16} className={loading ? "animate-spin" : ""} />
          </button>
          <button
            type="button"
            title="Global Müşteri & Cari Rehberi (Ayarlar)"
            className={secondaryButton}
            onClick={() => navigate("/settings?tab=catalog&type=accounts")}
          >
            Global Rehber
          </button>
          <button type="button" data-tour="accounts-new" className={actionButton} onClick={() => setNewForm(newCardForm())}>
            Yeni Cari Kart
          </button>
        </div>
      </div>

      <div className="grid gap-4 md:grid-cols-3">
        <SummaryCard title="Toplam Müşteri Alacakları (Borçlular)" note="İşletmemize borçlu cari hesaplar" value={formatKurus(summary.receivables)} badge={`${summary.activeCustomers} Aktif Müşteri`} testId="summary-receivables" />
        <SummaryCard title="Tedarikçi Borçlarımız (Alacaklılar)" note="Toptancı ve üretici ödemeleri" value={formatKurus(summary.payables)} badge={`${summary.activeSuppliers} Aktif Tedarikçi`} testId="summary-payables" />
        <SummaryCard title="Net Cari Pozisyon (Alacak - Borç)" note="Genel cari risk dengesi" value={formatSignedKurus(summary.net)} badge={summary.net >= 0 ? "Net Alacak Fazlası" : "Net Borç Fazlası"} testId="summary-net" />
      </div>

      <div className="flex flex-wrap items-center gap-3">
        <div className="flex gap-1 rounded-xl border border-zinc-200 bg-white p-1">
          {(
            [
              ["ALL", "Tümü"],
              ["CUSTOMER", "Müşteriler"],
              ["SUPPLIER", "Tedarikçiler"],
            ] as const
          ).map(([v, t]) => (
            <button key={v} type="button" aria-pressed={typeFilter === v} className={filterButton(typeFilter === v)} onClick={() => setTypeFilter(v)}>
              {t}
            </button>
          ))}
        </div>
        <div className="flex gap-1 rounded-xl border border-zinc-200 bg-white p-1">
          {(
            [
              ["ACTIVE", "Aktif Cariler"],
              ["GLOBAL", "Arşiv Dahil (Tümü)"],
            ] as const
          ).map(([v, t]) => (
            <button key={v} type="button" aria-pressed={scope === v} className={filterButton(scope === v)} onClick={() => setScope(v)}>
              {t}
            </button>
          ))}
        </div>
        <input
          className="min-w-72 flex-1 rounded-lg border border-zinc-200 bg-white px-3 py-2 text-sm"
          placeholder="Cari ünvan, kod, telefon veya vergi no ile ara..."
          value={search}
          onChange={(e) => setSearch(e.target.value)}
        />
      </div>

      <LoadError what="Cari hesap listesi" error={accountList.error} onRetry={() => void load()} />
      <LoadError what="Kasa listesi" error={cashList.error} onRetry={() => void cashList.reload()} />

      <div className="overflow-hidden rounded-2xl border border-zinc-200 bg-white">
        <div className="flex items-center justify-between border-b border-zinc-100 px-4 py-3">
          <div className="text-sm font-semibold text-zinc-800" data-testid="accounts-heading">
            {scope === "ACTIVE" ? "Aktif Cari Hesaplar" : "Tüm Cari Hesaplar"} ({visible.length} Kayıt)
          </div>
          {n > 0 ? (
            <div className="flex items-center gap-2 text-sm">
              <span>{n} Seçildi</span>
              <button type="button" className={secondaryButton} onClick={() => setSelection(new Set())}>
                Seçimi Temizle
              </button>
              <button type="button" className="rounded-lg bg-red-600 px-3 py-2 text-sm font-semibold text-white disabled:opacity-60" disabled={bulkDeleting} onClick={() => void bulkDelete()}>
                {bulkDeleting ? "Siliniyor..." : `Seçilenleri Sil (${n})`}
              </button>
            </div>
          ) : (
            <span className="text-xs text-zinc-500">{scope === "ACTIVE" ? "Aktif Cariler" : "Tüm Kayıtlar"}</span>
          )}
        </div>
        <table className="w-full text-left text-sm" data-testid="accounts-table">
          <thead className="bg-zinc-50 text-xs text-zinc-500">
            <tr>
              <th className="px-3 py-2">
                <input
                  ref={headerBox}
                  type="checkbox"
                  aria-label="Tümünü Seç"
                  title={allSelected ? "Tümünü Kaldır" : "Tümünü Seç"}
                  checked={allSelected}
                  onChange={toggleAll}
                />
              </th>
              <th className="px-3 py-2">Cari Kodu</th>
              <th className="px-3 py-2">Ünvan / Ad Soyad</th>
              <th className="px-3 py-2">Tür</th>
              {scope === "GLOBAL" && <th className="px-3 py-2">Durum</th>}
              <th className="px-3 py-2">Telefon &amp; İletişim</th>
              <th className="px-3 py-2">Kredi Limiti</th>
              <th className="px-3 py-2">Güncel Bakiye</th>
              <th className="px-3 py-2">İşlem</th>
            </tr>
          </thead>
          <tbody>
            {visible.length === 0 ? (
              <tr>
                <td colSpan={9} className="px-3 py-10 text-center text-zinc-500">
                  {accountList.error !== null
                    ? "Cari hesap listesi yüklenemedi; yukarıdaki hatayı giderip yeniden deneyin."
                    : scope === "ACTIVE" ? "Aktif cari hesap bulunamadı veya arama kriterine uymuyor." : "Global cari rehberinde kayıtlı cari bulunamadı."}
                </td>
              </tr>
            ) : (
              visible.map((a) => {
                const retail = isRetailAccount(a);
                return (
                  <tr key={a.id} className="border-t border-zinc-100" data-account-id={a.id}>
                    <td className="px-3 py-2">
                      {retail ? (
                        <span title="Sistem carisi silinemez">-</span>
                      ) : (
                        <input type="checkbox" aria-label={`Seç ${a.code}`} checked={selection.has(a.id)} onChange={() => toggleOne(a.id)} />
                      )}
                    </td>
                    <td className="px-3 py-2 font-mono text-xs">{a.code}</td>
                    <td className="px-3 py-2">
                      <div className="font-medium text-zinc-900">
                        {a.name}
                        {retail && <span className="ml-2 rounded bg-blue-50 px-1.5 py-0.5 text-[10px] text-blue-700">Sistem Perakende</span>}
                      </div>
                      {a.tax_number && (
                        <div className="text-xs text-zinc-500">
                          VN: {a.tax_number} ({a.tax_office || "VD"})
                        </div>
                      )}
                    </td>
                    <td className="px-3 py-2 text-xs">{a.account_type === "CUSTOMER" ? "MÜŞTERİ" : "TEDARİKÇİ"}</td>
                    {scope === "GLOBAL" && <td className="px-3 py-2 text-xs">{a.is_active ? "Aktif" : "Arşivli (Pasif)"}</td>}
                    <td className="px-3 py-2">
                      <div>{a.phone || "-"}</div>
                      {a.email && <div className="text-xs text-zinc-500">{a.email}</div>}
                    </td>
                    <td className="px-3 py-2">{formatKurus(a.credit_limit)}</td>
                    <td className="px-3 py-2 font-semibold" data-testid="account-balance">
                      {balanceText(a.current_balance)}
                    </td>
                    <td className="px-3 py-2">
                      <div className="flex flex-wrap gap-1">
                        {a.is_active ? (
                          <>
                            <RowButton title="Cari Kartı Düzenle" onClick={() => setEditing({ row: a, form: formFromRow(a) })}>
                              Düzenle
                            </RowButton>
                            <RowButton onClick={() => void loadStatement(a)}>Ekstre</RowButton>
                            <RowButton onClick={() => openPayment(a)}>{a.account_type === "CUSTOMER" ? "Tahsilat" : "Ödeme Yap"}</RowButton>
                          </>
                        ) : (
                          <>
                            <RowButton title="Cariyi Yeniden Aktif Listeye Al" onClick={() => void reactivate(a)}>
                              Aktifleştir
                            </RowButton>
                            <RowButton onClick={() => void loadStatement(a)}>Ekstre</RowButton>
                            <RowButton title="Cari Kartı Düzenle" onClick={() => setEditing({ row: a, form: formFromRow(a) })}>
                              ✎
                            </RowButton>
                          </>
                        )}
                      </div>
                    </td>
                  </tr>
                );
              })
            )}
          </tbody>
        </table>
      </div>
      </div>

      {newForm && (
        <CardDialog
          title="Yeni Cari Hesap Kartı Aç"
          form={newForm}
          onChange={setNewForm}
          onClose={() => setNewForm(null)}
          onSave={() => void saveNew()}
          saveText="Cari Kartı Kaydet"
          saving={busy === "save"}
        />
      )}

      {editing && (
        <CardDialog
          title="Cari Hesap Kartını Düzenle"
          subtitle={`${editing.row.code} • ${editing.row.name}`}
          form={editing.form}
          onChange={(form) => setEditing({ ...editing, form })}
          onClose={() => setEditing(null)}
          onSave={() => void saveEdit()}
          saveText={busy === "save" ? "Kaydediliyor..." : "Değişiklikleri Kaydet"}
          saving={busy !== null}
          above={
            <div className="mb-4 rounded-xl bg-zinc-50 p-3 text-sm">
              <div className="text-xs font-semibold text-zinc-500">Cari Bakiye Durumu</div>
              <div className="font-semibold">{editing.row.current_balance === 0 ? "₺0,00 (Bakiye Sıfır)" : balanceText(editing.row.current_balance)}</div>
              <div className="text-xs text-zinc-500">Bakiye yalnızca fatura ve tahsilat/ödeme hareketleri ile çift taraflı kayıt üzerinden değişir.</div>
            </div>
          }
          extraButtons={
            isRetailAccount(editing.row) ? (
              <span className="text-xs text-zinc-500">Sistem Perakende Carisi (Silinemez)</span>
            ) : (
              <button type="button" className="rounded-lg border border-red-200 px-3 py-2 text-sm text-red-700 disabled:opacity-60" disabled={busy !== null} onClick={() => void deleteOne(editing.row)}>
                {busy === "delete" ? "Siliniyor..." : "Cariyi Sil"}
              </button>
            )
          }
        />
      )}

      {statement?.open && (
        <StatementDialog
          account={statement.account}
          rows={statement.rows}
          loading={statement.loading}
          store={getSettings()}
          onPrint={() => printUnderTitle(statement.account.name ? `Ekstre - ${statement.account.name}` : "Ekstre")}
          onClose={() => setStatement({ ...statement, open: false })}
        />
      )}

      {payment && (
        <PaymentDialog
          state={payment}
          cashAccounts={cashAccounts}
          saving={paying}
          onChange={setPayment}
          onSwitch={(type) => setPayment({ ...payment, type, description: paymentTexts(payment.account.account_type, type).description })}
          onClose={() => setPayment(null)}
          onSubmit={() => void submitPayment()}
        />
      )}
    </section>
  );
}

function RowButton({ children, onClick, title }: { children: React.ReactNode; onClick: () => void; title?: string }) {
  return (
    <button type="button" title={title} onClick={onClick} className="rounded-md border border-zinc-200 px-2 py-1 text-xs font-medium text-zinc-700 hover:bg-zinc-50">
      {children}
    </button>
  );
}
