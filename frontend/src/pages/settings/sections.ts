// The settings sections in their order, by the route's `tab` value. A
// section with the shared save has "Kaydet" in its overlay, which stores the
// whole store settings object.
import {
  Archive,
  Cloud,
  type LucideIcon,
  MonitorSmartphone,
  Printer,
  ReceiptText,
  RefreshCw,
  Store,
} from "lucide-react";

export type SectionId = "business" | "hardware" | "promos" | "cloud" | "fiscal" | "system" | "catalog";

export interface SectionInfo {
  id: SectionId;
  label: string;
  subtitle: string;
  sharedSave: boolean;
  icon: LucideIcon;
}

export const SECTIONS: readonly SectionInfo[] = [
  { id: "business", label: "İşletme & Fiş Tasarımı", subtitle: "Dükkan kimliği, logo & fiş şablonu", sharedSave: true, icon: Store },
  { id: "hardware", label: "Yazıcı & Donanım", subtitle: "ESC/POS termal yazıcı & çekmece", sharedSave: true, icon: Printer },
  { id: "promos", label: "Müşteri Ekranı", subtitle: "2. Ekran afişleri, kampanya & QR", sharedSave: false, icon: MonitorSmartphone },
  { id: "cloud", label: "Bulut & Senkronizasyon", subtitle: "Firebase & yedekleme merkezi", sharedSave: false, icon: Cloud },
  { id: "fiscal", label: "Mali & GİB e-Belge", subtitle: "e-Arşiv, UBL-TR & entegratör", sharedSave: true, icon: ReceiptText },
  { id: "system", label: "Sistem & Uygulama Güncelleme", subtitle: "Uzaktan güncelleme & depo yönetimi", sharedSave: true, icon: RefreshCw },
  { id: "catalog", label: "Global Katalog & Arşiv", subtitle: "Ürün kataloğu & cari rehberi", sharedSave: false, icon: Archive },
];

export function sectionOf(tab: string | null): SectionInfo | null {
  return SECTIONS.find((s) => s.id === tab) ?? null;
}
