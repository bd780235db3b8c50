// The cloud section of the settings: the backup and restore screen of the
// signed-in account. The settings page opens it as the section `cloud`.
export default function CloudSection() {
  return (
    <div className="rounded-2xl border border-dashed border-[#e8e8e4] bg-white p-10 text-center text-sm text-zinc-500" data-testid="cloud-section">
      Bu bölüm hazırlanıyor.
    </div>
  );
}
