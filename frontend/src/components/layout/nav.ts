// The modules of the sidebar, in order.
export interface ModuleLink {
  route: string;
  label: string;
  subtitle: string;
}

export const MODULE_LINKS: readonly ModuleLink[] = [
  { route: "/inventory", label: "Stok & Ürünler", subtitle: "Ürün kartları, barkod, sayım" },
  { route: "/accounts", label: "Cari Hesaplar", subtitle: "Müşteri & tedarikçi ekstreleri" },
  { route: "/invoices", label: "Alış & Satış Faturaları", subtitle: "Fatura ve irsaliye evrakları" },
  { route: "/finance", label: "Kasa & Giderler", subtitle: "Nakit kasa ve masraf takibi" },
  { route: "/reports", label: "Finansal Raporlar", subtitle: "Gelir-gider, kârlılık, KDV" },
];

export const tourMark = (route: string) => `nav-${route.replace(/^\//, "")}`;
