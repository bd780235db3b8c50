// The one dialog open over the account list: a new or an edited card, a
// statement, or a payment.
import { printUnderTitle } from "../../lib/print";
import { getSettings } from "../../services/storeSettings";
import { balanceText, isRetailAccount } from "./accountLogic";
import { CardDialog } from "./CardDialog";
import { PaymentDialog } from "./PaymentDialog";
import { StatementDialog } from "./StatementDialog";
import type { AccountsData } from "./useAccounts";

export function AccountDialogs({ data }: { data: AccountsData }) {
  const { dialog, busy } = data;
  if (dialog === null) return null;
  switch (dialog.kind) {
    case "new":
      return (
        <CardDialog
          title="Yeni Cari Hesap Kartı Aç"
          form={dialog.form}
          onChange={data.setCardForm}
          onClose={data.close}
          onSave={() => void data.saveCard()}
          saveText="Cari Kartı Kaydet"
          saving={busy === "save"}
        />
      );
    case "edit":
      return (
        <CardDialog
          title="Cari Hesap Kartını Düzenle"
          subtitle={`${dialog.row.code} • ${dialog.row.name}`}
          form={dialog.form}
          onChange={data.setCardForm}
          onClose={data.close}
          onSave={() => void data.saveCard()}
          saveText={busy === "save" ? "Kaydediliyor..." : "Değişiklikleri Kaydet"}
          saving={busy !== null}
          above={
            <div className="mb-4 rounded-xl bg-zinc-50 p-3 text-sm">
              <div className="text-xs font-semibold text-zinc-500">Cari Bakiye Durumu</div>
              <div className="font-semibold">{dialog.row.current_balance === 0 ? "₺0,00 (Bakiye Sıfır)" : balanceText(dialog.row.current_balance)}</div>
              <div className="text-xs text-zinc-500">Bakiye yalnızca fatura ve tahsilat/ödeme hareketleri ile çift taraflı kayıt üzerinden değişir.</div>
            </div>
          }
          extraButtons={
            isRetailAccount(dialog.row) ? (
              <span className="text-xs text-zinc-500">Sistem Perakende Carisi (Silinemez)</span>
            ) : (
              <button
                type="button"
                className="rounded-lg border border-red-200 px-3 py-2 text-sm text-red-700 disabled:opacity-60"
                disabled={busy !== null}
                onClick={() => void data.deleteOne(dialog.row)}
              >
                {busy === "delete" ? "Siliniyor..." : "Cariyi Sil"}
              </button>
            )
          }
        />
      );
    case "statement": {
      const account = data.statement.account ?? dialog.account;
      return (
        <StatementDialog
          account={account}
          rows={data.statement.rows}
          loading={data.statement.loading}
          error={data.statement.error}
          onRetry={data.statement.retry}
          store={getSettings()}
          onPrint={() => printUnderTitle(account.name ? `Ekstre - ${account.name}` : "Ekstre")}
          onClose={data.close}
        />
      );
    }
    case "payment":
      return (
        <PaymentDialog
          state={dialog.state}
          cashAccounts={data.cashList.data}
          saving={busy === "pay"}
          onChange={data.setPayment}
          onSwitch={data.switchPayment}
          onClose={data.close}
          onSubmit={() => void data.submitPayment()}
        />
      );
  }
}
