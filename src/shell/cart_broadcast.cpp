/*
 * Writes the cart payload as JSON and emits it as one event; it answers true without waiting for
 * pages.
 */
#include "shell/cart_broadcast.hpp"

#include "json/json.hpp"

namespace pelvaro::shell {

[[nodiscard]] std::expected<bool, std::string> broadcast_cart_to_customer(platform::AppHandle& app,
                                                           const CustomerCartPayload& payload) {
  app.emit(kCartEvent, json::to_json(payload));
  return true;
}

}  // namespace pelvaro::shell
