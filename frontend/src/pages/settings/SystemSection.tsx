// The installed version with the update card, the database engine's fixed
// lines, the multi-warehouse switch and the warehouses as read at page start.
import { Database, Download, RefreshCw, Warehouse } from "lucide-react";
import type { WarehouseRow } from "../../bridge/types";
import type { AppUpdate } from "./useAppUpdate";
import { Card, iconAction, iconSecondary } from "./ui";

export function SystemSection({
  version,
  update,
  multiWarehouse,
  onMultiWarehouse,
  warehouses,
}: {
  version: string;
  update: AppUpdate;
  multiWarehouse: boolean;
  onMultiWarehouse: (on: boolean) => void;
  warehouses: readonly WarehouseRow[];
}) {
  const { checking, installing, found, percent } = update;
  return (
    <div className="grid gap-6 lg:grid-cols-2">
      <Card title="Uygulama Güncelleme">
        <dl className="grid grid-cols-2 gap-4 text-sm">
          <div>
            <dt className="text-zinc-500">Kurulu Sürüm</dt>
            <dd className="font-mono font-semibold text-zinc-900" data-testid="installed-version">
              v{version}
            </dd>
          </div>
          <div>
            <dt className="text-zinc-500">Sunucu Durumu</dt>
            <dd className="font-semibold text-zinc-900" data-testid="server-status">
              {found ? `Yeni Sürüm Hazır (v${found.latestVersion})` : "Güncel"}
            </dd>
          </div>
        </dl>
        <div className="mt-5 flex flex-wrap gap-2">
          <button type="button" className={iconSecondary} disabled={checking || installing} onClick={() => void update.check()}>
            <RefreshCw className={`size-4 ${checking ? "animate-spin" : ""}`} aria-hidden />
            Güncellemeleri Denetle
          </button>
          {found && (
            <button type="button" className={iconAction} disabled={installing} onClick={() => void update.install()}>
              <Download className="size-4" aria-hidden />
              {installing ? "Yükleniyor..." : `v${found.latestVersion} Güncelle`}
            </button>
          )}
        </div>
        {installing && (
          <div className="mt-4" data-testid="settings-update-progress">
            <div className="flex justify-between text-sm">
              <span className="text-zinc-700">Güncelleme indiriliyor ve kuruluyor...</span>
              <span className="font-mono text-zinc-500" data-testid="settings-update-percent">
                %{percent}
              </span>
            </div>
            <div className="mt-2 h-2 overflow-hidden rounded-full bg-zinc-100">
              <div className="h-full rounded-full bg-emerald-500 transition-[width]" style={{ width: `${Math.min(100, Math.max(5, percent))}%` }} />
            </div>
          </div>
        )}
      </Card>
      <Card title="Veritabanı & Sistem Motoru" chip="ÇEVRİMİÇİ / HAZIR ✓">
        <ul className="grid gap-2 text-sm">
          {[
            ["Veri Güvenliği:", "Eşzamanlı ACID Koruma (Aktif)"],
            ["Veritabanı Durumu:", "Yerel SQLite WAL Bağlantısı"],
            ["Hesaplama Hassasiyeti:", "Kuruş Bazlı Kesin Bakiye"],
          ].map(([k, v]) => (
            <li key={k} className="flex items-center gap-2">
              <Database className="size-4 text-zinc-400" aria-hidden />
              <span className="text-zinc-500">{k}</span>
              <span className="font-medium text-zinc-900">{v}</span>
            </li>
          ))}
        </ul>
      </Card>
      <Card title="Çoklu Depo Yönetimi">
        <label className="flex items-center justify-between gap-4">
          <span className="text-sm text-zinc-700">
            Modül Durumu:{" "}
            <strong data-testid="multi-warehouse-state">{multiWarehouse ? "Açık (Çoklu Depo ve Transfer Aktif)" : "Kapalı (Tek Depo Modu)"}</strong>
          </span>
          <input
            type="checkbox"
            role="switch"
            name="multiWarehouseEnabled"
            aria-label="Çoklu Depo Yönetimi"
            className="size-5 accent-zinc-900"
            checked={multiWarehouse}
            onChange={(e) => onMultiWarehouse(e.target.checked)}
          />
        </label>
      </Card>
      <Card title="Kayıtlı Depo Listesi" chip={`${warehouses.length} Aktif Depo`}>
        <ul className="grid gap-2" data-testid="warehouse-list">
          {warehouses.map((w) => (
            <li key={w.id} className="flex items-center justify-between rounded-xl border border-zinc-100 p-3 text-sm">
              <span className="flex items-center gap-2">
                <Warehouse className="size-4 text-zinc-400" aria-hidden />
                <span>
                  <span className="block font-medium text-zinc-900">{w.name}</span>
                  <span className="block text-xs text-zinc-500">Kod: {w.code}</span>
                </span>
              </span>
              <span className={w.is_default ? "text-xs font-semibold text-emerald-700" : "text-xs text-zinc-500"}>
                {w.is_default ? "Varsayılan Satış Deposu ✓" : "Depo / Raf"}
              </span>
            </li>
          ))}
        </ul>
      </Card>
    </div>
  );
}
