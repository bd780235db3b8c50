export default function PosPage() {
  return (
    <section className="flex h-full items-center justify-center bg-[#f7f7f5]" data-testid="pos-page">
      <div className="text-center">
        <h1 className="text-2xl font-semibold text-zinc-900">Hızlı Satış (Kasa)</h1>
        <p className="mt-2 text-sm text-zinc-500">Bu bölüm hazırlanıyor.</p>
      </div>
    </section>
  );
}
