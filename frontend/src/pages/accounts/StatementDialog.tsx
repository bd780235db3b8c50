import { Printer } from "lucide-react";
import { LoadError } from "../../components/loaded";
import { Modal } from "../../components/modal/Modal";
import { DataTable } from "../../components/table/DataTable";
import type { AccountRow, StatementRow } from "../../bridge/types";
import { fromUnixSeconds, hoursMinutes, turkishDate } from "../../lib/dates";
import { formatKurus } from "../../lib/money";
import type { StoreSettings } from "../../services/storeSettings";

const liraOrDash = (k: number) => (k === 0 ? "-" : formatKurus(k));

// The statement dialog; its printable region is what the A4 print shows.
export function StatementDialog({
  account,
  rows,
  loading,
  error,
  onRetry,
  store,
  onPrint,
  onClose,
}: {
  account: AccountRow;
  rows: StatementRow[];
  loading: boolean;
  // The core's text when the movements could not be read.
  error: string | null;
  onRetry: () => void;
  store: StoreSettings;
  onPrint: () => void;
  onClose: () => void;
}) {
  const now = new Date();
  const totalDebit = rows.reduce((s, r) => s + r.debit, 0);
  const totalCredit = rows.reduce((s, r) => s + r.credit, 0);
  const bal = account.current_balance;
  const balanceWord = bal > 0 ? "(Borçlu)" : bal < 0 ? "(Alacaklı)" : "(Bakiye Sıfır)";
  const footMark = bal > 0 ? " (B)" : bal < 0 ? " (A)" : "";
  const dash = (t: string | null) => (t && t.trim() !== "" ? t : "-");
  return (
    <Modal
      title={`Cari Hesap Ekstresi • ${account.name}`}
      subtitle={`Kod: ${account.code} | ${account.phone || "Tel yok"}`}
      onClose={onClose}
      wide
      print
      testId="statement-dialog"
      actions={
        <button
          type="button"
          title="Ekstreyi A4 Yazdır / PDF Olarak Kaydet"
          onClick={onPrint}
          className="flex items-center gap-1.5 rounded-lg bg-zinc-900 px-3 py-1.5 text-sm font-semibold text-white"
        >
          <Printer size={16} /> Ekstreyi Yazdır
        </button>
      }
    >
      <LoadError what="Hesap hareketleri" error={error} onRetry={onRetry} />
      {error !== null ? null : loading ? (
        <p className="py-10 text-center text-sm text-zinc-500">Hesap hareketleri yükleniyor...</p>
      ) : (
        <div id="printable-statement" className="space-y-5 text-sm text-zinc-800">
          <div className="flex justify-between gap-6 border-b border-zinc-200 pb-4">
            <div>
              <div className="text-base font-bold">{store.storeName.trim() || "PELVARO TİCARET"}</div>
              {store.address && <div>{store.address}</div>}
              {(store.taxOffice || store.taxNumber) && (
                <div>{store.taxOffice ? `${store.taxOffice} - VKN: ${store.taxNumber}` : `VKN: ${store.taxNumber}`}</div>
              )}
              <div>
                {store.phone && `Tel: ${store.phone} `}
                {store.email && `| E-posta: ${store.email}`}
              </div>
            </div>
            <div className="text-right">
              <div className="whitespace-nowrap text-lg font-bold">CARİ HESAP EKSTRESİ</div>
              <div>Tarih: {turkishDate(now)}</div>
              <div>Saat: {hoursMinutes(now)}</div>
              <div>Hesap Türü: {account.account_type === "CUSTOMER" ? "Müşteri Hesabı" : "Tedarikçi Hesabı"}</div>
            </div>
          </div>
          <div className="grid grid-cols-2 gap-6">
            <div>
              <div className="font-semibold">CARİ BİLGİLERİ</div>
              <div className="font-bold">{account.name}</div>
              <div>Cari Kodu: {dash(account.code)}</div>
              <div>VKN / TCKN: {dash(account.tax_number)}</div>
              <div>Vergi Dairesi: {dash(account.tax_office)}</div>
              <div>Telefon: {dash(account.phone)}</div>
              {account.address && <div>Adres: {account.address}</div>}
            </div>
            <div>
              <div className="font-semibold">HESAP BAKİYE DURUMU</div>
              <div>Toplam Borç: {formatKurus(totalDebit)}</div>
              <div>Toplam Alacak: {formatKurus(totalCredit)}</div>
              <div className="mt-1 font-bold">
                GÜNCEL NET BAKİYE: <span data-testid="statement-balance">{formatKurus(Math.abs(bal))} {balanceWord}</span>
              </div>
            </div>
          </div>
          <div>
            <div className="mb-2 font-semibold">HESAP HAREKET DETAYI</div>
            {rows.length === 0 ? (
              <p>Bu cari hesaba ait henüz bir işlem hareketi kaydedilmemiş.</p>
            ) : (
              <DataTable<StatementRow>
                dense
                testId="statement-table"
                rows={rows}
                rowKey={(r) => r.id}
                empty={null}
                columns={[
                  { key: "n", header: "#", cell: (_r, i) => i + 1 },
                  { key: "date", header: "Tarih", cell: (r) => turkishDate(fromUnixSeconds(r.date)) },
                  { key: "doc", header: "Evrak Türü", cell: (r) => r.doc_type },
                  {
                    key: "description",
                    header: "Açıklama & Referans",
                    cell: (r) => (
                      <>
                        {r.description || "-"}
                        {r.reference_id && <div className="text-zinc-500">Ref: {r.reference_id}</div>}
                      </>
                    ),
                  },
                  { key: "debit", header: "Borç (₺)", numeric: true, cell: (r) => liraOrDash(r.debit) },
                  { key: "credit", header: "Alacak (₺)", numeric: true, cell: (r) => liraOrDash(r.credit) },
                  { key: "balance", header: "Bakiye (₺)", numeric: true, cell: (r) => formatKurus(r.balance_after) },
                ]}
                foot={[
                  { key: "label", content: "TOPLAMLAR:", span: 4 },
                  { key: "debit", content: formatKurus(totalDebit) },
                  { key: "credit", content: formatKurus(totalCredit) },
                  {
                    key: "balance",
                    content: (
                      <>
                        {formatKurus(Math.abs(bal))}
                        {footMark}
                      </>
                    ),
                  },
                ]}
              />
            )}
          </div>
          <p className="text-xs text-zinc-600">
            İşbu hesap ekstresi sistem kayıtlarımıza istinaden düzenlenmiştir. Varsa mutabakatsızlık veya itirazlarınızın 8 (sekiz) iş günü
            içerisinde tarafımıza yazılı olarak bildirilmesini rica ederiz.
          </p>
          <div className="grid grid-cols-2 gap-6 pt-4">
            {["DÜZENLEYEN FİRMA (Kaşe / İmza)", "CARİ HESAP SAHİBİ (Kaşe / İmza)"].map((t) => (
              <div key={t} className="h-24 rounded border border-zinc-300 p-2 text-center text-xs">
                <div className="font-semibold">{t}</div>
                <div className="mt-8 text-zinc-500">Yetkili İmza</div>
              </div>
            ))}
          </div>
        </div>
      )}
    </Modal>
  );
}
