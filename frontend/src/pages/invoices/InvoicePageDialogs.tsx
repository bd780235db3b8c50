// What opens over the invoice list: one invoice's document and entry, or
// the form of a new invoice.
import { printUnderTitle } from "../../lib/print";
import { InvoiceDialog } from "./InvoiceDialog";
import { InvoiceForm } from "./InvoiceForm";
import type { InvoicesData } from "./useInvoices";

export function InvoicePageDialogs({ data }: { data: InvoicesData }) {
  const { open, form } = data;
  if (open) {
    const account = data.refs.accounts.find((a) => a.id === open.invoice.account_id);
    return (
      <InvoiceDialog
        open={open}
        account={account}
        accountPending={account === undefined && data.refList.loading}
        seller={data.seller}
        approving={data.approving}
        downloading={data.downloading}
        onView={data.setView}
        onApprove={() => void data.approve()}
        onDownloadXml={() => void data.downloadXml()}
        onPrint={() => printUnderTitle(`Fatura_${open.invoice.invoice_no}`)}
        onClose={data.closeInvoice}
      />
    );
  }
  if (form) {
    return <InvoiceForm form={form} refs={data.refs} saving={data.saving} savingText={data.saveProgress} onChange={data.setForm} onSave={data.saveForm} onCancel={data.cancelForm} />;
  }
  return null;
}
