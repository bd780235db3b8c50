#pragma once
// Which addresses the updater may talk to: HTTPS on one of the allowed
// update hosts, compared exactly; port, user name, path and query are not
// considered. The same rule guards every redirect.
#include <expected>
#include <string>
#include <string_view>

namespace pelvaro::updater {

// The parsed address in its normalised form, or "Geçersiz güncelleme adresi
// biçimi." / "Güvenilmeyen güncelleme sunucusu engellendi.".
[[nodiscard]] std::expected<std::string, std::string> validate_update_url(std::string_view text);

// A redirect to `target`, the `count`th of its request (the present one
// included): the address to follow, or "Çok fazla yönlendirme algılandı."
// from the fifth on, or "Güvenilmeyen yönlendirme hedefi engellendi.".
[[nodiscard]] std::expected<std::string, std::string> update_redirect_policy(std::string_view target, int count);

}  // namespace pelvaro::updater
