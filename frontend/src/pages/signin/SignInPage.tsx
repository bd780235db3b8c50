// Shown in the main window while no account is signed in on this device.
export default function SignInPage() {
  return (
    <div className="flex h-full items-center justify-center bg-[#18181b]" data-testid="signin-page">
      <div className="w-[420px] rounded-2xl bg-white p-8 text-center shadow-2xl">
        <img src="/HeaderName.png" alt="Pelvaro" className="mx-auto h-10 object-contain" />
        <h1 className="mt-6 text-xl font-semibold text-zinc-900">Kasaya Giriş Yapın</h1>
        <p className="mt-2 text-sm text-zinc-600">
          Masaüstü kasa terminalinizi başlatmak için web hesabınızla oturum açın.
        </p>
      </div>
    </div>
  );
}
