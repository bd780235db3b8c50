import { fieldClass, labelClass, Modal } from "../../components/modal/Modal";
import { NumberField } from "../../components/NumberField";
import { actionButton, secondaryButton } from "../../components/PagePlaceholder";
import { parseLira } from "../../lib/money";
import type { AccountPaymentType, AccountRow, CashBankAccountRow, MoneyAccountType } from "../../bridge/types";
import { paymentTexts } from "./accountLogic";

const MONEY_ACCOUNT_KIND: Record<MoneyAccountType, string> = { CASH: "Nakit Kasa", BANK: "Banka Hesabı", POS: "POS" };

export interface PaymentState {
  account: AccountRow;
  type: AccountPaymentType;
  amount: string;
  cashAccountId: string;
  description: string;
}

export function PaymentDialog({
  state,
  cashAccounts,
  saving,
  onChange,
  onSwitch,
  onClose,
  onSubmit,
}: {
  state: PaymentState;
  cashAccounts: CashBankAccountRow[];
  saving: boolean;
  onChange: (s: PaymentState) => void;
  onSwitch: (type: AccountPaymentType) => void;
  onClose: () => void;
  onSubmit: () => void;
}) {
  const kind = state.account.account_type;
  const texts = paymentTexts(kind, state.type);
  const types: AccountPaymentType[] = kind === "CUSTOMER" ? ["COLLECTION", "PAYMENT"] : ["PAYMENT", "COLLECTION"];
  return (
    <Modal title={texts.title} subtitle={`${state.account.name} (${state.account.code})`} onClose={onClose} testId="payment-dialog">
      <form
        className="space-y-4"
        onSubmit={(e) => {
          e.preventDefault();
          onSubmit();
        }}
      >
        <div className="flex gap-2">
          {types.map((t) => (
            <button
              key={t}
              type="button"
              aria-pressed={state.type === t}
              onClick={() => onSwitch(t)}
              className={`flex-1 rounded-lg border px-3 py-2 text-sm font-medium ${state.type === t ? "border-zinc-900 bg-zinc-900 text-white" : "border-zinc-200 text-zinc-700"}`}
            >
              {paymentTexts(kind, t).switchLabel}
            </button>
          ))}
        </div>
        <label className={labelClass}>
          {texts.amountLabel}
          <NumberField
            className={fieldClass}
            name="amount"
            placeholder="0,00"
            parse={parseLira}
            refusal="Tutar okunamadı: örnek 1.234,56 veya 1234,56"
            value={state.amount}
            onChange={(text) => onChange({ ...state, amount: text })}
          />
        </label>
        {texts.cashLabel && (
          <label className={labelClass}>
            {texts.cashLabel}
            <select
              className={fieldClass}
              name="cash_account"
              value={state.cashAccountId}
              onChange={(e) => onChange({ ...state, cashAccountId: e.target.value })}
            >
              {cashAccounts.length === 0 ? (
                <option value="">Merkez Kasa / Varsayılan</option>
              ) : (
                cashAccounts.map((c) => (
                  <option key={c.id} value={c.id}>
                    {c.name} ({MONEY_ACCOUNT_KIND[c.account_type]})
                  </option>
                ))
              )}
            </select>
          </label>
        )}
        <label className={labelClass}>
          Açıklama / Dekont No
          <input
            className={fieldClass}
            name="description"
            placeholder="İşlem açıklaması"
            value={state.description}
            onChange={(e) => onChange({ ...state, description: e.target.value })}
          />
        </label>
        <div className="flex justify-end gap-2 pt-2">
          <button type="button" className={secondaryButton} onClick={onClose}>
            Vazgeç
          </button>
          <button type="submit" className={actionButton} disabled={saving}>
            {saving ? "Kaydediliyor..." : texts.submit}
          </button>
        </div>
      </form>
    </Modal>
  );
}
