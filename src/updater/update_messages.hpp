/*
 * Holds fixed Turkish texts that the updater returns as the error of its results. A text ending in
 * ": " or "(HTTP " is only a beginning, and the code that reports the error appends the rest.
 */
#pragma once
// The updater's user-facing texts. Those ending in ": " take the client's
// or the system's own error text after them.
#include <string_view>

namespace pelvaro::updater::msg {

inline constexpr std::string_view kClientFailed = "Güvenli ağ istemcisi oluşturulamadı: ";
// For a blank or unparsable address, and for one without a host.
inline constexpr std::string_view kBadUrl = "Geçersiz güncelleme adresi biçimi.";
// For an address that parses but is not HTTPS or not on the list of hosts.
inline constexpr std::string_view kUntrustedHost = "Güvenilmeyen güncelleme sunucusu engellendi.";
inline constexpr std::string_view kTooManyRedirects = "Çok fazla yönlendirme algılandı.";
// Covers malformed redirect targets as well as refused ones.
inline constexpr std::string_view kUntrustedRedirect = "Güvenilmeyen yönlendirme hedefi engellendi.";
inline constexpr std::string_view kServerUnreachable = "Güncelleme sunucusuna ulaşılamadı: ";
// "Güncelleme bilgisi alınamadı (HTTP 404 Not Found)."
inline constexpr std::string_view kManifestStatusStart = "Güncelleme bilgisi alınamadı (HTTP ";
inline constexpr std::string_view kManifestUnreadable = "Güncelleme manifestosu okunamadı: ";
inline constexpr std::string_view kBadDigest = "Güncelleme paketinde geçerli SHA-256 doğrulama özeti bulunamadı.";
inline constexpr std::string_view kBadVersion = "Sunucudan geçersiz sürüm numarası döndü.";

// Returned as an error by download_and_install_update, which has no success value for "nothing to
// do".
inline constexpr std::string_view kUpToDate = "Uygulamanız zaten güncel.";
inline constexpr std::string_view kPackageUnreachable = "Güncelleme paketi indirilemedi: ";
// "Güncelleme indirme hatası (HTTP 404 Not Found)."
inline constexpr std::string_view kPackageStatusStart = "Güncelleme indirme hatası (HTTP ";
// For the size announced before the body; kRunningTooLarge is for bytes counted as they arrive.
inline constexpr std::string_view kDeclaredTooLarge = "Güncelleme paketi izin verilen maksimum boyutu aşıyor.";
inline constexpr std::string_view kWorkFolderFailed = "Güvenli geçici klasör oluşturulamadı: ";
inline constexpr std::string_view kInstallerFileFailed = "Kurulum dosyası oluşturulamadı: ";
inline constexpr std::string_view kStreamBroken = "İndirme akışı kesildi: ";
inline constexpr std::string_view kRunningTooLarge = "Güncelleme paketi güvenlik boyut sınırını aştı.";
// Also used when the SHA-256 calculation cannot start and when closing the file fails.
inline constexpr std::string_view kWriteFailed = "Diske yazma hatası: ";
inline constexpr std::string_view kDigestMismatch =
    "SHA-256 bütünlük doğrulaması başarısız oldu; kurulum iptal edildi.";
inline constexpr std::string_view kExecutablePathFailed = "Mevcut uygulama yolu alınamadı: ";
inline constexpr std::string_view kHelperFailed = "Güncelleme yardımcısı başlatılamadı: ";

}  // namespace pelvaro::updater::msg
