#pragma once
// A small WebDriver client for WebKitWebDriver on 127.0.0.1: starts the
// driver in a desktop session, opens a session on build/pelvaro-pos with the
// automation flag and runs scripts in the main window's page.
#include <nlohmann/json.hpp>

#include <memory>
#include <string>

#include "support/desktop_session.hpp"

namespace pelvaro::test {

class WebDriverSession {
 public:
  // Nothing when the driver or the session did not start (reason in `why`).
  // The driver starts `binary` with --automation (the test build of the
  // program unless told otherwise).
  static std::unique_ptr<WebDriverSession> start(const DesktopSession& desktop,
                                                 const std::map<std::string, std::string>& env, std::string& why,
                                                 const std::string& binary = PELVARO_POS_TEST_PATH);
  ~WebDriverSession();

  // Runs an asynchronous script; the last argument is its callback.
  nlohmann::json execute_async(const std::string& script, const nlohmann::json& args = nlohmann::json::array());
  // Calls a command through the bridge: {"ok": …} or {"err": "…"}.
  nlohmann::json invoke(const std::string& cmd, const nlohmann::json& args = nlohmann::json::object(),
                        const std::optional<std::string>& label = std::nullopt);

 private:
  WebDriverSession() = default;
  nlohmann::json request(const std::string& method, const std::string& path, const nlohmann::json& body);
  int port_ = 0;
  std::string session_;
  std::unique_ptr<ChildProcess> driver_;
};

}  // namespace pelvaro::test
