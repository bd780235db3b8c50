#pragma once
// Relays the till's cart snapshot to every page as "customer_cart_update".
// The core checks no figure; only what the reader took reaches the event, in
// the record's own key order.
#include <expected>
#include <string>

#include "platform/app_handle.hpp"
#include "json/types/device_types.hpp"

namespace pelvaro::shell {

inline constexpr std::string_view kCartEvent = "customer_cart_update";

[[nodiscard]] std::expected<bool, std::string> broadcast_cart_to_customer(platform::AppHandle& app,
                                                                          const CustomerCartPayload& payload);

}  // namespace pelvaro::shell
