/*
 * Runs a callable to its end on a separate pthread whose stack size the caller picks, turning
 * pthread error numbers into text.
 */
#include "platform/big_stack_thread.hpp"

#include <pthread.h>

#include <cstring>

namespace pelvaro::platform {
namespace {

void* trampoline(void* arg) {
  (*static_cast<std::function<void()>*>(arg))();
  return nullptr;
}

}  // namespace

[[nodiscard]] std::expected<void, std::string> run_on_thread_with_stack(std::size_t stack_bytes, std::function<void()> body) {
  pthread_attr_t attr;
  if (int rc = pthread_attr_init(&attr); rc != 0) return std::unexpected(std::string(std::strerror(rc)));
  int rc = pthread_attr_setstacksize(&attr, stack_bytes);
  pthread_t thread{};
  // The thread gets the address of the local `body`, which stays valid because the function joins
  // before it returns.
  if (rc == 0) rc = pthread_create(&thread, &attr, trampoline, &body);
  pthread_attr_destroy(&attr);
  if (rc != 0) return std::unexpected(std::string(std::strerror(rc)));
  pthread_join(thread, nullptr);
  return {};
}

}  // namespace pelvaro::platform
