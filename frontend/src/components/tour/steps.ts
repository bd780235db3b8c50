export interface TourStep {
  id: string;
  route: string;
  target: string;
  title: string;
  body: string;
}

// The elements pointed at carry data-tour="<target>".
export const TOUR_STEPS: readonly TourStep[] = [
  {
    id: "inventory-menu",
    route: "/inventory",
    target: "nav-inventory",
    title: "Stok & Ürünler",
    body: "Sol menü tüm modüllerin giriş noktasıdır. Ürünlerinizi, stok miktarlarınızı ve depolarınızı buradan yönetirsiniz.",
  },
  {
    id: "inventory-new",
    route: "/inventory",
    target: "inventory-new",
    title: "İlk ürününüzü ekleyin",
    body: "Satış yapmadan önce ürünlerinizi tanımlayın. Bu düğme yeni ürün formunu açar. Çok sayıda ürün için aynı sayfadaki Excel aktarımını kullanabilirsiniz.",
  },
  {
    id: "accounts-new",
    route: "/accounts",
    target: "accounts-new",
    title: "Cari Hesaplar",
    body: "Müşteri ve tedarikçilerinizi cari kart olarak ekleyin. Her carinin bakiyesini ve hesap ekstresini bu sayfadan izlersiniz.",
  },
  {
    id: "invoices-purchase",
    route: "/invoices",
    target: "invoices-purchase",
    title: "Alış & Satış Faturaları",
    body: "Tedarikçiden gelen malı alış faturasıyla girin. Satış faturası düğmesi hemen yanındadır.",
  },
  {
    id: "finance-expense",
    route: "/finance",
    target: "finance-expense",
    title: "Kasa & Giderler",
    body: "Kasa, banka ve POS hesaplarınızı takip edin. Kira, fatura gibi harcamaları bu düğmeyle gider olarak işleyin.",
  },
  {
    id: "reports-print",
    route: "/reports",
    target: "reports-print",
    title: "Finansal Raporlar",
    body: "Gelir-gider, kârlılık ve KDV özetlerinizi burada görürsünüz. Raporu bu düğmeyle yazdırabilir veya PDF olarak kaydedebilirsiniz.",
  },
  {
    id: "pos",
    route: "/pos",
    target: "nav-pos",
    title: "Hızlı Satış (Kasa)",
    body: "Mağaza satışları burada yapılır; F5 ile her yerden açılır. Barkod okutun, ardından F8 ile nakit veya F9 ile kart tahsilatı alın. F1 arama, F2 miktar, F3 indirim, F10 müşteri seçimidir.",
  },
  {
    id: "settings",
    route: "/settings",
    target: "nav-settings",
    title: "Ayarlar",
    body: "İşletme bilgileri, fiş tasarımı, yazıcı ve yedekleme burada. Her bölüm tıklayınca tam ekran açılır; sol üstteki geri düğmesi sizi menüye döndürür.",
  },
  {
    id: "help",
    route: "/inventory",
    target: "help-button",
    title: "Yardıma ihtiyacınız olursa",
    body: "Bu düğme ekran görüntülü kullanım rehberini açar. Bu turu da rehberden istediğiniz zaman yeniden başlatabilirsiniz.",
  },
];
