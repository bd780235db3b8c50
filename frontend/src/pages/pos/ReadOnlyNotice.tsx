// The till says at once, before the first scan, when the core cannot record
// a sale (a read-only file, folder or file system), in the words a refused
// sale gets; it asks again every few seconds, so the notice comes when the
// file turns read-only and goes once it is writable again.
import { TriangleAlert } from "lucide-react";
import { useEffect, useState } from "react";
import { commands } from "../../bridge";

const RECHECK_MS = 5_000;

// The refusal's own words without the error class's prefix ("IO Hatası: ").
const withoutClass = (text: string) => text.replace(/^[^:]{1,40}Hatası: /, "");

export function ReadOnlyNotice() {
  const [reason, setReason] = useState<string | null>(null);
  useEffect(() => {
    let current = true;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const check = () => {
      commands.dbStatus().then(
        (s) => {
          if (!current) return;
          setReason(s.status === "READ_ONLY" ? (s.read_only_reason ?? "Veritabanına yazılamıyor.") : null);
        },
        () => undefined, // a passing failure of the check says nothing of the file
      ).finally(() => {
        if (current) timer = setTimeout(check, RECHECK_MS);
      });
    };
    check();
    return () => {
      current = false;
      clearTimeout(timer);
    };
  }, []);
  if (reason === null) return null;
  return (
    <div
      role="alert"
      data-testid="till-read-only"
      className="flex items-start gap-3 rounded-2xl border border-red-300 bg-red-50 p-3 text-sm text-red-800 [overflow-wrap:anywhere]"
    >
      <TriangleAlert className="mt-0.5 size-5 shrink-0" aria-hidden />
      <div>
        <p className="font-semibold">Kasa şu an satış kaydedemiyor: ürün okutmadan önce sorunu giderin.</p>
        <p className="mt-1">{withoutClass(reason)}</p>
        <p className="mt-1 text-xs text-red-700">Sorun giderildiğinde bu uyarı kendiliğinden kalkar.</p>
      </div>
    </div>
  );
}
