/*
 * Turns errno values into fixed Turkish phrases with one switch, which the std::error_code
 * overload also uses when its category numbers errors as errno does.
 */
#include "platform/system_error_text.hpp"

#include <fmt/format.h>

#include <cerrno>

namespace pelvaro::platform {

std::string system_error_text(int errnum) {
  switch (errnum) {
    case 0: return "hata yok";
    case ENOENT: return "böyle bir dosya ya da klasör yok";
    case EACCES:
    case EPERM: return "erişim izni yok";
    case ENOTDIR: return "yolda klasör olmayan bir dosya var";
    case EISDIR: return "bu bir klasör";
    case EEXIST: return "zaten var";
    case ENOSPC: return "diskte yer kalmadı";
#if defined(EDQUOT)
    case EDQUOT: return "disk kotası doldu";
#endif
    case EROFS: return "dosya sistemi salt okunur";
    case ELOOP: return "yolda çok fazla sembolik bağ var";
    case ENAMETOOLONG: return "dosya yolu çok uzun";
    case EIO: return "disk giriş/çıkış hatası";
    case EMFILE:
    case ENFILE: return "çok fazla açık dosya var";
    case ENOMEM: return "bellek yetmedi";
    case EBUSY: return "kaynak meşgul";
    // On Linux EAGAIN has the same value, so this label covers both; adding a case for EAGAIN
    // would be a duplicate and fail to compile.
    case EWOULDBLOCK: return "kaynak başka bir işlem tarafından kilitli ya da geçici olarak kullanılamıyor";
    case EINVAL: return "geçersiz değer";
    case EINTR: return "işlem yarıda kesildi";
    case ETXTBSY: return "dosya kullanımda";
    case EXDEV: return "dosyalar ayrı disklerde";
    case ENODEV:
    case ENXIO: return "aygıt yok";
    case EFBIG: return "dosya boyutu sınırı aşıldı";
    case ENOTEMPTY: return "klasör boş değil";
    case ETIMEDOUT: return "zaman aşımı";
    case ECONNREFUSED: return "bağlantı reddedildi";
    // The number is kept so that an unlisted error can still be looked up: 32 gives "sistem hatası
    // 32".
    default: return fmt::format("sistem hatası {}", errnum);
  }
}

std::string system_error_text(const std::error_code& ec) {
  // Other categories number their errors their own way, so a 2 from one of them need not mean
  // ENOENT.
  if (ec.category() == std::generic_category() || ec.category() == std::system_category()) {
    return system_error_text(ec.value());
  }
  return ec.message();
}

}  // namespace pelvaro::platform
