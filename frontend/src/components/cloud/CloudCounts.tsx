// What the cloud holds for the account, as the restore dialogs show it: the
// product cards and the current accounts, under one pair of labels.
export function CloudCounts({ products, accounts, testIdPrefix }: { products: number; accounts: number; testIdPrefix: string }) {
  return (
    <div className="grid grid-cols-2 gap-3 text-center">
      <div className="rounded-xl bg-zinc-50 p-3">
        <div className="text-2xl font-bold text-zinc-900" data-testid={`${testIdPrefix}-product-count`}>
          {products}
        </div>
        <div className="text-xs text-zinc-500">Ürün Kartı</div>
      </div>
      <div className="rounded-xl bg-zinc-50 p-3">
        <div className="text-2xl font-bold text-zinc-900" data-testid={`${testIdPrefix}-customer-count`}>
          {accounts}
        </div>
        <div className="text-xs text-zinc-500">Cari Hesap</div>
      </div>
    </div>
  );
}
