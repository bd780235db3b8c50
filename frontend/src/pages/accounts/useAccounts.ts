// What the current-account page holds and does: the filtered list, the tills
// a payment may go through, the open card, statement and payment, and the
// core commands behind each button.
import { useCallback, useMemo, useRef, useState } from "react";
import * as commands from "../../bridge/commands";
import { errorText } from "../../bridge/invoke";
import { isDesktopShell } from "../../bridge/shell";
import type { AccountPaymentType, AccountRow, CashBankAccountRow, CurrentAccountType, StatementRow } from "../../bridge/types";
import { useConfirm } from "../../components/confirm";
import { useLoaded } from "../../components/loaded";
import { useToast } from "../../components/notices";
import { useWriteOnce } from "../../components/write";
import { formatKurus, positiveKurus } from "../../lib/money";
import { forgetDeleted, recordDeleted } from "../../services/deletedRecords";
import {
  affectsCash,
  type CardForm,
  cardPayload,
  cardRefusal,
  DEFAULT_CASH_ACCOUNT_ID,
  formFromRow,
  isRetailAccount,
  matchesSearch,
  newCardForm,
  paymentTexts,
  sameCard,
  shopBalances,
  summarize,
} from "./accountLogic";
import { defaultTill } from "../finance/financeLogic";
import type { PaymentState } from "./PaymentDialog";

export type TypeFilter = "ALL" | CurrentAccountType;
export type Scope = "ACTIVE" | "GLOBAL";

// The dialog open over the list, one at a time.
export type AccountDialog =
  | { kind: "new"; form: CardForm }
  | { kind: "edit"; row: AccountRow; form: CardForm }
  | { kind: "statement"; account: AccountRow }
  | { kind: "payment"; state: PaymentState }
  | null;

const NO_ACCOUNTS: AccountRow[] = [];
const NO_TILLS: CashBankAccountRow[] = [];
// The statement's rows with the account they belong to, so that another
// account's rows are never shown under this one's name.
interface Statement {
  accountId: string | null;
  rows: StatementRow[];
}
const NO_STATEMENT: Statement = { accountId: null, rows: [] };

// Every money account, bank accounts included: a supplier is often paid,
// and a customer often pays, by bank transfer.
const loadTills = async (): Promise<CashBankAccountRow[]> => (isDesktopShell() ? commands.erpListCashBankAccounts() : NO_TILLS);

export function useAccounts() {
  const toast = useToast();
  const { confirm } = useConfirm();
  const [typeFilter, setTypeFilter] = useState<TypeFilter>("ALL");
  const [scope, setScope] = useState<Scope>("ACTIVE");
  const [search, setSearch] = useState("");
  const [selection, setSelection] = useState<Set<string>>(new Set());
  const [bulkDeleting, setBulkDeleting] = useState(false);
  const [dialog, setDialog] = useState<AccountDialog>(null);
  const [deleting, setDeleting] = useState(false);
  const cardWrite = useWriteOnce();
  const payWrite = useWriteOnce();
  const busy: "save" | "delete" | "pay" | null = cardWrite.busy ? "save" : payWrite.busy ? "pay" : deleting ? "delete" : null;
  const chosenCash = useRef<string>("");

  const loadAccounts = useCallback(
    async (): Promise<AccountRow[]> =>
      isDesktopShell() ? commands.erpListAccounts(typeFilter === "ALL" ? null : typeFilter, scope === "GLOBAL") : NO_ACCOUNTS,
    [typeFilter, scope],
  );
  const accountList = useLoaded(loadAccounts, NO_ACCOUNTS);
  // The cards' money: the shop's figures, read with the list and after each write.
  const loadShop = useCallback(async () => (isDesktopShell() ? commands.erpGetDashboardMetrics() : null), []);
  const shop = useLoaded(loadShop, null);
  // The tills a payment may go through: read once with the page.
  const cashList = useLoaded(loadTills, NO_TILLS);

  // The statement of the account whose statement is open (or was last open).
  const [statementFor, setStatementFor] = useState<string | null>(null);
  const loadStatement = useCallback(
    async (): Promise<Statement> =>
      statementFor !== null && isDesktopShell() ? { accountId: statementFor, rows: await commands.erpGetAccountStatement(statementFor) } : NO_STATEMENT,
    [statementFor],
  );
  const statement = useLoaded(loadStatement, NO_STATEMENT);

  const accounts = accountList.data;
  const reloadList = accountList.reload;
  const reloadShop = shop.reload;
  const reload = useCallback(async () => {
    void reloadShop();
    return reloadList();
  }, [reloadList, reloadShop]);
  const summary = useMemo(() => summarize(accounts), [accounts]);
  const balances = useMemo(() => shopBalances(shop.data), [shop.data]);
  const visible = useMemo(() => accounts.filter((a) => matchesSearch(a, search)), [accounts, search]);
  const selectable = useMemo(() => visible.filter((a) => !isRetailAccount(a)), [visible]);
  const allSelected = selectable.length > 0 && selectable.every((a) => selection.has(a.id));
  const someSelected = selectable.some((a) => selection.has(a.id)) && !allSelected;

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
  const clearSelection = () => setSelection(new Set());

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
      await reload();
    } catch (e) {
      toast.error("İşlem Başarısız", `Toplu silme sırasında hata oluştu: ${errorText(e)}`);
    } finally {
      setBulkDeleting(false);
    }
  };

  const openNew = () => setDialog({ kind: "new", form: newCardForm() });
  const openEdit = (row: AccountRow) => setDialog({ kind: "edit", row, form: formFromRow(row) });
  const setCardForm = (form: CardForm) => setDialog((d) => (d && (d.kind === "new" || d.kind === "edit") ? { ...d, form } : d));
  const close = () => setDialog(null);

  // A refused card keeps the dialog open with what was typed.
  const saveCard = async () => {
    if (!dialog || (dialog.kind !== "new" && dialog.kind !== "edit")) return;
    const refusal = cardRefusal(dialog.form);
    const payload = cardPayload(dialog.form);
    if (refusal !== null || payload === null) {
      toast.error("Eksik Bilgi", refusal ?? "Lütfen Cari Kodu ve Ünvan alanlarını doldurun.");
      return;
    }
    const creating = dialog.kind === "new";
    const before = new Set(accounts.map((a) => a.id));
    await cardWrite.run({
      write: async () => {
        if (dialog.kind === "new") {
          if (isDesktopShell()) await commands.erpCreateAccount(payload);
        } else {
          // The card as the form read it: one changed since is not written over.
          const read = dialog.row.updated_at;
          await commands.erpUpdateAccount({ id: dialog.row.id, ...payload, ...(typeof read === "number" ? { expected_updated_at: read } : {}) });
        }
      },
      // A new card whose answer was lost is found by its code and name; an
      // edit by the fields it sent (sent again it would be refused as a
      // change from elsewhere).
      landed: creating
        ? async () => (await commands.erpListAccounts(null, true)).some((a) => !before.has(a.id) && a.code === payload.code && a.name === payload.name)
        : async () => {
            const id = dialog.kind === "edit" ? dialog.row.id : "";
            return (await commands.erpListAccounts(null, true)).some((a) => a.id === id && sameCard(a, payload));
          },
      done: async () => {
        if (creating) toast.success("Cari Kart Açıldı", `${payload.name} başarıyla sisteme kaydedildi.`);
        else toast.success("Cari Güncellendi", `${payload.name} bilgileri başarıyla güncellendi.`);
        setDialog(null);
        await reload();
      },
      failed: async (e) => {
        if (creating) toast.error("Oluşturma Hatası", `Cari kart oluşturulurken hata: ${errorText(e)}`);
        else toast.error("Güncelleme Başarısız", `Cari güncellenirken hata oluştu: ${errorText(e)}`);
        await reload();
      },
    });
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
    setDeleting(true);
    try {
      await commands.erpDeleteAccount(row.id);
      recordDeleted("customer", [row.id]);
      toast.success("Cari Silindi / Arşivlendi", `${row.name} cari hesabı kaldırıldı.`);
      setDialog(null);
      await reload();
    } catch (e) {
      toast.error("İşlem Başarısız", `Cari silinirken hata oluştu: ${errorText(e)}`);
    } finally {
      setDeleting(false);
    }
  };

  const reactivate = async (row: AccountRow) => {
    try {
      await commands.erpReactivateAccount(row.id);
      forgetDeleted("customer", row.id);
      toast.success("Cari Aktifleştirildi", `"${row.name}" cari kartı yeniden aktif listeye eklendi.`);
      await reload();
    } catch (e) {
      toast.error("İşlem Başarısız", `Aktifleştirme hatası: ${errorText(e)}`);
    }
  };

  const openStatement = (account: AccountRow) => {
    setDialog({ kind: "statement", account });
    if (statementFor === account.id) void statement.reload();
    else setStatementFor(account.id);
  };

  const openPayment = (account: AccountRow) => {
    const type: AccountPaymentType = account.account_type === "CUSTOMER" ? "COLLECTION" : "PAYMENT";
    setDialog({
      kind: "payment",
      state: {
        account,
        type,
        amount: "",
        cashAccountId: chosenCash.current || defaultTill(cashList.data)?.id || "",
        description: paymentTexts(account.account_type, type).description,
      },
    });
  };
  const setPayment = (state: PaymentState) => setDialog((d) => (d?.kind === "payment" ? { kind: "payment", state } : d));
  const switchPayment = (type: AccountPaymentType) =>
    setDialog((d) =>
      d?.kind === "payment" ? { kind: "payment", state: { ...d.state, type, description: paymentTexts(d.state.account.account_type, type).description } } : d,
    );

  const submitPayment = async () => {
    if (dialog?.kind !== "payment") return;
    const payment = dialog.state;
    const kurus = positiveKurus(payment.amount);
    if (kurus === null) {
      toast.warning("Geçersiz Tutar", "Lütfen geçerli bir tutar giriniz.");
      return;
    }
    const kind = payment.account.account_type;
    const cash = payment.cashAccountId || chosenCash.current;
    if (payment.cashAccountId) chosenCash.current = payment.cashAccountId;
    const description = payment.description.trim();
    const sent = {
      account_id: payment.account.id,
      payment_type: payment.type,
      amount: kurus,
      cash_bank_account_id: cash || DEFAULT_CASH_ACCOUNT_ID,
      ...(description ? { description } : {}),
      affect_cash: affectsCash(kind, payment.type),
    };
    // The statement's rows before the payment: a payment whose answer is
    // lost is the new row of its amount.
    let before: Set<string> | null = null;
    const after = async () => {
      await reload();
      if (statementFor === payment.account.id) void statement.reload();
    };
    await payWrite.run({
      write: async () => {
        // A statement that cannot be read does not hold the payment back;
        // only a lost answer then cannot be told from a lost payment.
        before = await commands.erpGetAccountStatement(sent.account_id).then(
          (rows) => new Set(rows.map((r) => r.id)),
          () => null,
        );
        return commands.erpRecordAccountPayment(sent);
      },
      landed: async () => {
        const known = before;
        if (known === null) return false;
        const rows = await commands.erpGetAccountStatement(sent.account_id);
        return rows.some((r) => !known.has(r.id) && (r.debit === kurus || r.credit === kurus));
      },
      done: async () => {
        setDialog(null);
        await after();
        toast.success(paymentTexts(kind, payment.type).notice, `${payment.account.name} carisine ait işlem başarıyla işlendi.`);
      },
      failed: async (e) => {
        toast.error("İşlem Hatası", `İşlem kaydedilemedi: ${errorText(e)}`);
        await after();
      },
    });
  };

  // The open statement's account as the list now knows it (its balance
  // moves with a payment), and its rows once they are this account's.
  const statementAccount = dialog?.kind === "statement" ? (accounts.find((a) => a.id === dialog.account.id) ?? dialog.account) : null;
  const statementRows = statementAccount && statement.data.accountId === statementAccount.id ? statement.data.rows : null;

  return {
    typeFilter,
    setTypeFilter,
    scope,
    setScope,
    search,
    setSearch,
    accountList,
    cashList,
    summary,
    balances,
    balancesError: shop.error,
    reload,
    visible,
    selection,
    allSelected,
    someSelected,
    toggleAll,
    toggleOne,
    clearSelection,
    bulkDeleting,
    bulkDelete,
    dialog,
    busy,
    openNew,
    openEdit,
    setCardForm,
    close,
    saveCard,
    deleteOne,
    reactivate,
    openStatement,
    statement: {
      account: statementAccount,
      rows: statementRows ?? [],
      loading: statementRows === null && statement.error === null,
      error: statement.error,
      retry: () => void statement.reload(),
    },
    openPayment,
    setPayment,
    switchPayment,
    submitPayment,
  };
}

export type AccountsData = ReturnType<typeof useAccounts>;
