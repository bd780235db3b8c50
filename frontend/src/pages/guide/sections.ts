export interface GuideStep {
  title: string;
  text: string;
}

export interface GuideSection {
  id: string;
  title: string;
  intro: string;
  image?: string;
  imageAlt?: string;
  steps: GuideStep[];
}

const s = (title: string, text: string): GuideStep => ({ title, text });

export const GUIDE_SECTIONS: readonly GuideSection[] = [
  {
    id: "start",
    title: "Başlangıç",
    intro: "Pelvaro, stok, cari, fatura, kasa ve mağaza satışını tek programda toplar. Modüller arasında sol menüden geçersiniz.",
    image: "/guide/start.webp",
    imageAlt: "Sol menü ve Stok sayfasının göründüğü ana ekran",
    steps: [
      s("İşletme bilgilerinizi girin", "Ayarlar > İşletme & Fiş Tasarımı bölümünde dükkan adını, logoyu ve iletişim bilgilerini doldurun."),
      s("Ürünlerinizi ekleyin", "Stok & Ürünler sayfasında ürünleri tek tek tanımlayın veya Excel ile toplu aktarın."),
      s("Cari kartları açın", "Çalıştığınız müşteri ve tedarikçileri Cari Hesaplar sayfasına ekleyin."),
      s("Satışa başlayın", "F5 ile Hızlı Satış ekranını açın ve ilk satışınızı yapın."),
    ],
  },
  {
    id: "inventory",
    title: "Stok & Ürünler",
    intro: "Ürünlerinizi, stok miktarlarını ve depolarınızı bu sayfadan yönetirsiniz.",
    image: "/guide/inventory.webp",
    imageAlt: "Ürün listesi ve üstteki işlem düğmeleri",
    steps: [
      s("Yeni ürün", "Yeni Ürün Tanımla düğmesine basın, formu doldurup kaydedin."),
      s("Kategoriler", "Kategoriler düğmesiyle ürün gruplarınızı oluşturun."),
      s("Toplu işlemler", "Toplu Stok ile birden çok ürünün miktarını güncelleyin, Excel / AI ile dosyadan ürün aktarın."),
      s("Satır işlemleri", "Her ürün satırından düzenleme, stok sayımı, transfer, etiket yazdırma ve kaldırma yapabilirsiniz."),
      s("Depolar", "Çoklu depo açıksa Depolar ve Depo Transferi düğmeleri görünür."),
    ],
  },
  {
    id: "accounts",
    title: "Cari Hesaplar",
    intro: "Müşteri ve tedarikçilerinizin bakiyelerini ve hesap hareketlerini izlersiniz.",
    image: "/guide/accounts.webp",
    imageAlt: "Cari hesap listesi",
    steps: [
      s("Yeni cari", "Yeni Cari Kart düğmesiyle müşteri veya tedarikçi ekleyin."),
      s("Düzenleme", "Cariyi seçip Düzenle ile bilgilerini güncelleyin."),
      s("Ekstre", "Cari detayında hareketleri görün, Ekstreyi Yazdır ile çıktısını alın."),
      s("Global Rehber", "Global Rehber düğmesi kayıtlı cari rehberini açar."),
    ],
  },
  {
    id: "invoices",
    title: "Alış & Satış Faturaları",
    intro: "Tedarikçiden gelen alış faturalarını ve müşteriye kestiğiniz satış faturalarını burada tutarsınız.",
    image: "/guide/invoices.webp",
    imageAlt: "Fatura listesi ve yeni fatura düğmeleri",
    steps: [
      s("Alış faturası", "Yeni Alış Faturası ile tedarikçiyi ve ürünleri seçip kaydedin."),
      s("Satış faturası", "Yeni Satış Faturası ile müşteriyi ve ürünleri seçip kaydedin."),
      s("Hızlı kalem girişi", "Fatura formunda Toplu Ürün Girişi veya Excel'den Yapıştır ile çok sayıda kalemi hızlıca ekleyin."),
      s("Çıktılar", "Kayıtlı faturayı açıp Yazdır, XML İndir ve Yevmiye seçeneklerini kullanın."),
    ],
  },
  {
    id: "finance",
    title: "Kasa & Giderler",
    intro: "Kasa, banka ve POS hesaplarınızı ve işletme giderlerinizi takip edersiniz.",
    image: "/guide/finance.webp",
    imageAlt: "Kasa ve banka hesapları",
    steps: [
      s("Hesap ekleme", "Hesap Ekle ile kasa, banka veya POS hesabı tanımlayın."),
      s("Gider girme", "Masraf / Gider Ekle ile kira, fatura gibi harcamaları işleyin."),
      s("Hesap türleri", "Sayfadaki sekmelerle hesapları türüne göre süzün."),
    ],
  },
  {
    id: "reports",
    title: "Finansal Raporlar",
    intro: "Gelir-gider, kârlılık ve KDV özetlerinizi görürsünüz.",
    image: "/guide/reports.webp",
    imageAlt: "Finansal rapor ekranı",
    steps: [
      s("Raporu inceleyin", "Sayfadaki özetlerden işletmenizin durumunu izleyin."),
      s("Yazdırın", "Mali Raporu Yazdır / PDF düğmesiyle yazdırın veya PDF olarak kaydedin."),
    ],
  },
  {
    id: "pos",
    title: "Hızlı Satış (Kasa)",
    intro: "Mağazadaki satışlar için tasarlanmış ekrandır. F5 ile her yerden açılır.",
    image: "/guide/pos.webp",
    imageAlt: "Hızlı satış ekranı, ürünler ve sepet",
    steps: [
      s("Ürün ekleyin", "Barkodu okutun veya ada göre arayın (F1). Ürün sepete eklenir."),
      s("Sepeti düzenleyin", "↑/↓ ile satır seçin, F2 ile miktarı, F3 ile indirimi değiştirin, Del ile satırı silin."),
      s("Müşteri seçin", "Gerekirse F10 veya Müşteri Seç düğmesiyle müşteri atayın."),
      s("Tahsilat alın", "F8 ile nakit, F9 ile kart tahsilatı alın. F12 sepeti temizler."),
    ],
  },
  {
    id: "second-screen",
    title: "Müşteri Ekranı",
    intro: "İkinci bir monitörde müşteriye sepeti ve kampanyalarınızı gösterebilirsiniz.",
    image: "/guide/settings-promos.webp",
    imageAlt: "Müşteri ekranı ayarları",
    steps: [
      s("Ekranı açın", "Üst çubuktaki 2. ekran düğmesini kullanın (F4)."),
      s("İçeriği hazırlayın", "Ayarlar > Müşteri Ekranı bölümünden afiş, kampanya ve QR ekleyin."),
    ],
  },
  {
    id: "settings",
    title: "Ayarlar",
    intro: "Sol menüdeki Sistem & Ayarlar bir menü açar. Bir bölüme tıkladığınızda tam ekran açılır, sol üstteki Ayarlar düğmesi menüye geri döner.",
    image: "/guide/settings.webp",
    imageAlt: "Ayarlar menüsü",
    steps: [
      s("İşletme & Fiş Tasarımı", "Dükkan kimliği, logo ve fiş şablonu."),
      s("Yazıcı & Donanım", "Termal yazıcı seçimi, test fişi ve para çekmecesi."),
      s("Müşteri Ekranı", "İkinci ekran afişleri, kampanya ve QR."),
      s("Bulut & Senkronizasyon", "Verilerinizin bulutla eşitlenmesi ve yedekleme."),
      s("Mali & GİB e-Belge", "e-Arşiv ortamı ve entegratör bilgileri."),
      s("Sistem & Program Güncelleme", "Program güncellemesi ve depolar bu bölümdedir."),
      s("Global Katalog & Arşiv", "Ürün kataloğu ve cari rehberi."),
      s("Kaydetmeyi unutmayın", "İşletme, Yazıcı, Mali ve Sistem bölümlerindeki değişiklikler sağ üstteki Kaydet düğmesiyle kaydedilir."),
    ],
  },
  {
    id: "shortcuts",
    title: "Klavye Kısayolları",
    intro: "Sık yapılan işlemleri klavyeden hızlandırabilirsiniz.",
    steps: [
      s("F5", "Hızlı Satış ekranını açar (her yerden)."),
      s("F4", "İkinci ekranı açar veya kapatır."),
      s("F11", "Tam ekran (kiosk) modunu açar veya kapatır."),
      s("F1 / F2 / F3", "Kasada arama, miktar ve indirim."),
      s("F8 / F9", "Kasada nakit ve kart tahsilatı."),
      s("F10", "Kasada müşteri seçimi."),
      s("F12", "Kasada sepeti temizler."),
      s("↑ / ↓ / Del", "Kasada satır seçer veya seçili satırı siler."),
    ],
  },
];
