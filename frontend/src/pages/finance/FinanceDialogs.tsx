// The two forms over the cash and expense page: a new money account and a
// new expense.
import { fieldClass, labelClass, Modal } from "../../components/modal/Modal";
import { NumberField } from "../../components/NumberField";
import { actionButton, secondaryButton } from "../../components/PagePlaceholder";
import type { MoneyAccountType } from "../../bridge/types";
import { formatKurus, parseLira } from "../../lib/money";
import type { ExpenseForm, FinanceData } from "./useFinance";

const NAME_HINT: Record<MoneyAccountType, string> = { CASH: "Örn: 2. Şube Nakit Kasa", BANK: "Örn: Ziraat Ticari TL", POS: "Örn: Garanti Yazar Kasa POS" };
const CODE_HINT: Record<MoneyAccountType, string> = { CASH: "KASA-02", BANK: "BNK-02", POS: "POS-02" };

export function FinanceDialogs({ data }: { data: FinanceData }) {
  const { accountForm, setAccountForm, savingAccount, saveAccount, expenseOpen, setExpenseOpen, expenseForm, setExpenseForm, saveExpense, savingExpense, categories, accounts } = data;
  const setExp = (key: keyof ExpenseForm) => (ev: { target: { value: string } }) => setExpenseForm({ ...expenseForm, [key]: ev.target.value });
  return (
    <>
      {accountForm && (
        <Modal title="Yeni Kasa / Banka Hesabı Tanımla" onClose={() => setAccountForm(null)} testId="money-account-dialog">
          <form className="space-y-4" onSubmit={(e) => { e.preventDefault(); void saveAccount(); }}>
            <div>
              <div className={labelClass}>Hesap Türü</div>
              <div className="mt-1 flex gap-2">
                {(
                  [
                    ["CASH", "Nakit Kasa"],
                    ["BANK", "Banka Hesabı"],
                    ["POS", "POS Hesabı"],
                  ] as const
                ).map(([v, t]) => (
                  <button key={v} type="button" aria-pressed={accountForm.account_type === v} onClick={() => setAccountForm({ ...accountForm, account_type: v })} className={`flex-1 rounded-lg border px-3 py-2 text-sm ${accountForm.account_type === v ? "border-zinc-900 bg-zinc-900 text-white" : "border-zinc-200"}`}>
                    {t}
                  </button>
                ))}
              </div>
            </div>
            <label className={labelClass}>
              Hesap Adı *
              <input autoFocus className={fieldClass} name="name" placeholder={NAME_HINT[accountForm.account_type]} value={accountForm.name} onChange={(e) => setAccountForm({ ...accountForm, name: e.target.value })} />
            </label>
            <label className={labelClass}>
              Hesap Kodu
              <input className={fieldClass} name="code" placeholder={CODE_HINT[accountForm.account_type]} value={accountForm.code} onChange={(e) => setAccountForm({ ...accountForm, code: e.target.value })} />
            </label>
            <label className={labelClass}>
              Para Birimi
              <select className={fieldClass} name="currency" value={accountForm.currency} onChange={(e) => setAccountForm({ ...accountForm, currency: e.target.value })}>
                <option value="TRY">TRY (₺)</option>
                <option value="USD">USD ($)</option>
                <option value="EUR">EUR (€)</option>
              </select>
            </label>
            <label className={labelClass}>
              Açılış Devir Bakiyesi (TL)
              <NumberField className={fieldClass} name="opening" placeholder="0,00" parse={parseLira} refusal="Tutar okunamadı: örnek 1.234,56 veya 1234,56" value={accountForm.opening} onChange={(text) => setAccountForm({ ...accountForm, opening: text })} />
            </label>
            <div className="flex justify-end gap-2">
              <button type="button" className={secondaryButton} onClick={() => setAccountForm(null)}>Vazgeç</button>
              <button type="submit" className={actionButton} disabled={savingAccount}>{savingAccount ? "Kaydediliyor..." : "Hesabı Oluştur"}</button>
            </div>
          </form>
        </Modal>
      )}

      {expenseOpen && (
        <Modal title="Yeni Masraf / Gider Kaydı" onClose={() => setExpenseOpen(false)} testId="expense-dialog">
          <form className="space-y-4" onSubmit={(e) => { e.preventDefault(); void saveExpense(); }}>
            <label className={labelClass}>
              Masraf Kategorisi
              <select className={fieldClass} name="category" value={expenseForm.category_id} onChange={setExp("category_id")}>
                {categories.map((c) => (
                  <option key={c.id} value={c.id}>{c.name} ({c.code})</option>
                ))}
              </select>
            </label>
            <label className={labelClass}>
              Ödemenin Yapıldığı Kasa
              <select required className={fieldClass} name="account" value={expenseForm.cash_bank_account_id} onChange={setExp("cash_bank_account_id")}>
                {accounts.map((a) => (
                  <option key={a.id} value={a.id}>{a.name} (Bakiye: {formatKurus(a.balance)})</option>
                ))}
              </select>
            </label>
            <label className={labelClass}>
              Tutar (TL)
              <NumberField required className={fieldClass} name="amount" parse={parseLira} refusal="Tutar okunamadı: örnek 1.234,56 veya 1234,56" value={expenseForm.amount} onChange={(text) => setExpenseForm({ ...expenseForm, amount: text })} />
            </label>
            <label className={labelClass}>
              Fiş / Fatura No
              <input className={fieldClass} name="receipt_no" placeholder="Örn: FS-88421" value={expenseForm.receipt_no} onChange={setExp("receipt_no")} />
            </label>
            <label className={labelClass}>
              Açıklama
              <textarea className={fieldClass} name="description" rows={2} placeholder="Gider detay açıklaması..." value={expenseForm.description} onChange={setExp("description")} />
            </label>
            <div className="flex justify-end gap-2">
              <button type="button" className={secondaryButton} onClick={() => setExpenseOpen(false)}>Vazgeç</button>
              <button type="submit" className={actionButton} disabled={savingExpense}>{savingExpense ? "Kaydediliyor..." : "Masrafı Kaydet & Bakiyeyi Düş"}</button>
            </div>
          </form>
        </Modal>
      )}
    </>
  );
}
