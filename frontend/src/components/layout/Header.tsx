import { CircleHelp, Lock, Monitor, Store, Wifi, WifiOff } from "lucide-react";
import { useEffect, useState } from "react";
import { useNavigate } from "react-router";
import { CLOCK_PLACEHOLDER, clockText } from "../../lib/clock";
import { EVENTS } from "../../services/keys";
import { getCurrentSession } from "../../services/session";
import { getSettings } from "../../services/storeSettings";

const FALLBACK_STORE_NAME = "Ana Mağaza / Perakende Kasa";

function readStore(): { name: string; logo: string } {
  const settings = getSettings();
  return {
    name: settings.storeName || getCurrentSession()?.storeName || FALLBACK_STORE_NAME,
    logo: settings.logoUrl,
  };
}

function Clock() {
  const [text, setText] = useState(CLOCK_PLACEHOLDER);
  useEffect(() => {
    setText(clockText(new Date()));
    const t = window.setInterval(() => setText(clockText(new Date())), 1000);
    return () => window.clearInterval(t);
  }, []);
  // A box of fixed size, closed to the rest of the page: the change each
  // second repaints these eight digits and nothing around them.
  return (
    <span
      data-testid="clock"
      className="inline-block h-5 w-[8ch] font-mono text-sm tabular-nums text-zinc-700"
      style={{ contain: "strict" }}
    >
      {text}
    </span>
  );
}

const Key = ({ children }: { children: string }) => (
  <kbd className="rounded border border-zinc-200 bg-zinc-50 px-1 font-mono text-[10px] text-zinc-500">{children}</kbd>
);

export function Header({
  sidebarCollapsed,
  online,
  kiosk,
  onToggleOnline,
  onToggleCustomerWindow,
  onToggleKiosk,
}: {
  sidebarCollapsed: boolean;
  online: boolean;
  kiosk: boolean;
  onToggleOnline: () => void;
  onToggleCustomerWindow: () => void;
  onToggleKiosk: () => void;
}) {
  const navigate = useNavigate();
  const [store, setStore] = useState(readStore);
  const [logoFailed, setLogoFailed] = useState(false);

  useEffect(() => {
    const reread = () => {
      setStore(readStore());
      setLogoFailed(false);
    };
    window.addEventListener(EVENTS.authChange, reread);
    window.addEventListener(EVENTS.settingsChanged, reread);
    return () => {
      window.removeEventListener(EVENTS.authChange, reread);
      window.removeEventListener(EVENTS.settingsChanged, reread);
    };
  }, []);

  const button =
    "flex items-center gap-1.5 rounded-lg border border-zinc-200 bg-white px-2.5 py-1.5 text-sm font-medium text-zinc-700 hover:bg-zinc-50";

  return (
    <header className="flex h-16 shrink-0 items-center justify-between border-b border-[#e8e8e4] bg-white px-5 no-print">
      <div className="flex min-w-0 items-center gap-3">
        {sidebarCollapsed && <img src="/HeaderName.png" alt="Pelvaro" className="h-7 object-contain" />}
        <div className="flex min-w-0 items-center gap-2 rounded-full border border-[#e8e8e4] bg-[#f7f7f5] py-1 pr-3 pl-1">
          {store.logo && !logoFailed ? (
            <img
              src={store.logo}
              alt=""
              className="size-7 rounded-full object-cover"
              onError={() => setLogoFailed(true)}
            />
          ) : (
            <span className="flex size-7 items-center justify-center rounded-full bg-white text-zinc-500">
              <Store className="size-4" aria-hidden />
            </span>
          )}
          <span data-testid="store-name" className="truncate text-sm font-semibold text-zinc-900">
            {store.name}
          </span>
          <span className="size-2 rounded-full bg-emerald-500" title="Aktif ve Kullanıma Hazır" />
        </div>
      </div>

      <div className="flex items-center gap-2">
        <button
          type="button"
          data-testid="online-switch"
          title={
            online
              ? "Ağ Çevrimiçi. Bekleyen hareketler, bulut sunucusu tanımlıysa birkaç saniye içinde oraya gönderilir."
              : "Ağ Çevrimdışı. Tüm hareketler yerel SQLite WAL veritabanında güvenle saklanır."
          }
          className={`${button} ${online ? "text-emerald-700" : "text-zinc-500"}`}
          onClick={onToggleOnline}
        >
          {online ? <Wifi className="size-4" aria-hidden /> : <WifiOff className="size-4" aria-hidden />}
          {online ? "Online" : "Offline"}
        </button>
        <button
          type="button"
          data-testid="customer-window"
          title="Müşteri İkinci Ekranını Aç / Kapat [F4]"
          className={button}
          onClick={onToggleCustomerWindow}
        >
          <Monitor className="size-4" aria-hidden />
          2. Ekran <Key>F4</Key>
        </button>
        <button
          type="button"
          data-testid="kiosk"
          title={
            kiosk
              ? "Kiosk kilidini aç: masaüstüne çıkışa izin verir [F11]"
              : "Kasiyer Kiosk Kilidi: Masaüstüne çıkışı engeller [F11]"
          }
          className={`${button} ${kiosk ? "border-amber-300 bg-amber-50 text-amber-800" : ""}`}
          onClick={onToggleKiosk}
        >
          <Lock className="size-4" aria-hidden />
          {kiosk ? "Kilidi Aç" : "Kilitle"} <Key>F11</Key>
        </button>
        <button
          type="button"
          data-tour="help-button"
          title="Kullanım Rehberi"
          aria-label="Kullanım Rehberi"
          className={button}
          onClick={() => navigate("/guide")}
        >
          <CircleHelp className="size-4" aria-hidden />
        </button>
        <div className="ml-2 rounded-lg bg-zinc-100 px-2.5 py-1.5">
          <Clock />
        </div>
      </div>
    </header>
  );
}
