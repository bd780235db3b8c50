import {
  BarChart3,
  Boxes,
  ChevronsLeft,
  ChevronsRight,
  FileText,
  LogOut,
  type LucideIcon,
  Settings,
  ShoppingCart,
  Users,
  Wallet,
} from "lucide-react";
import { NavLink } from "react-router";
import { MODULE_LINKS, tourMark } from "./nav";

const ICONS: Record<string, LucideIcon> = {
  "/inventory": Boxes,
  "/accounts": Users,
  "/invoices": FileText,
  "/finance": Wallet,
  "/reports": BarChart3,
};

const linkClass = (active: boolean, collapsed: boolean) =>
  `flex items-center gap-3 rounded-xl px-3 py-2.5 text-sm transition-colors ${collapsed ? "justify-center" : ""} ${
    active ? "bg-white/10 text-white ring-1 ring-white/15" : "text-zinc-400 hover:bg-white/5 hover:text-zinc-100"
  }`;

export function Sidebar({
  collapsed,
  onToggle,
  onSignOut,
}: {
  collapsed: boolean;
  onToggle: () => void;
  onSignOut: () => void;
}) {
  return (
    <aside
      data-testid="sidebar"
      data-collapsed={collapsed ? "true" : "false"}
      className="flex h-full shrink-0 flex-col bg-[#18181b] text-zinc-100 transition-[width] duration-200 no-print"
      style={{ width: collapsed ? 72 : 256 }}
    >
      <div className={`flex h-16 items-center border-b border-white/10 px-3 ${collapsed ? "justify-center" : "justify-between"}`}>
        {collapsed ? (
          <img src="/logo192.png" alt="Pelvaro" className="size-9 rounded-lg" />
        ) : (
          <img src="/HeaderName2.png" alt="Pelvaro" className="h-8 object-contain" />
        )}
        <button
          type="button"
          title={collapsed ? "Menüyü Genişlet" : "Menüyü Daralt"}
          aria-label={collapsed ? "Menüyü Genişlet" : "Menüyü Daralt"}
          className={`rounded-lg p-1.5 text-zinc-400 hover:bg-white/10 hover:text-white ${collapsed ? "absolute left-[58px] top-5 bg-[#18181b]" : ""}`}
          onClick={onToggle}
        >
          {collapsed ? <ChevronsRight className="size-4" /> : <ChevronsLeft className="size-4" />}
        </button>
      </div>

      <nav className="flex flex-1 flex-col gap-1 overflow-y-auto px-3 py-4">
        {!collapsed && (
          <div className="mb-3 rounded-xl bg-white/5 px-3 py-2">
            <p className="text-[11px] font-medium tracking-wide text-zinc-400 uppercase">Aktif Çalışma Alanı</p>
            <p className="text-sm font-semibold text-white">Ana Mağaza / Kasa</p>
          </div>
        )}
        <p className="px-3 pt-2 pb-1 text-[11px] font-semibold tracking-wider text-zinc-500 uppercase">
          {collapsed ? "ERP" : "Kurumsal Modüller"}
        </p>
        {MODULE_LINKS.map((m) => {
          const Icon = ICONS[m.route] ?? Boxes;
          return (
            <NavLink
              key={m.route}
              to={m.route}
              data-tour={tourMark(m.route)}
              title={collapsed ? m.label : undefined}
              className={({ isActive }) => linkClass(isActive, collapsed)}
            >
              <Icon className="size-5 shrink-0" aria-hidden />
              {!collapsed && (
                <span className="min-w-0">
                  <span className="block truncate font-medium">{m.label}</span>
                  <span className="block truncate text-xs text-zinc-500">{m.subtitle}</span>
                </span>
              )}
            </NavLink>
          );
        })}

        <p className="px-3 pt-5 pb-1 text-[11px] font-semibold tracking-wider text-zinc-500 uppercase">
          {collapsed ? "KASA" : "Satış Terminali"}
        </p>
        <NavLink
          to="/pos"
          data-tour="nav-pos"
          title={collapsed ? "Hızlı Satış (Kasa) [F5]" : undefined}
          className={({ isActive }) => linkClass(isActive, collapsed)}
        >
          <ShoppingCart className="size-5 shrink-0" aria-hidden />
          {!collapsed && (
            <>
              <span className="flex-1 font-medium">Hızlı Satış (Kasa)</span>
              <kbd className="rounded bg-white/10 px-1.5 py-0.5 font-mono text-[11px] text-zinc-300">F5</kbd>
            </>
          )}
        </NavLink>
      </nav>

      <div className="flex flex-col gap-1 border-t border-white/10 px-3 py-3">
        <NavLink
          to="/settings"
          data-tour="nav-settings"
          title={collapsed ? "Sistem Ayarları" : undefined}
          className={({ isActive }) => linkClass(isActive, collapsed)}
        >
          <Settings className="size-5 shrink-0" aria-hidden />
          {!collapsed && <span className="font-medium">Sistem & Ayarlar</span>}
        </NavLink>
        <button
          type="button"
          data-testid="sign-out"
          title="Cihaz Eşleşmesini Kaldır / Başka Hesaba Bağla"
          className={`flex items-center gap-3 rounded-xl px-3 py-2.5 text-sm text-rose-300 hover:bg-rose-500/10 ${collapsed ? "justify-center" : ""}`}
          onClick={onSignOut}
        >
          <LogOut className="size-5 shrink-0" aria-hidden />
          {!collapsed && <span className="font-medium">Cihazı Çıkar</span>}
        </button>
      </div>
    </aside>
  );
}
