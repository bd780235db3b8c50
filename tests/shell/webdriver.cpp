/*
 * Drives a page over HTTP through a WebKitWebDriver child process on loopback. start() spawns the
 * driver, waits until it answers, opens a session and keeps its id, then polls the page until the
 * bridge is there. Scripts run later reach the page through request() with that id, and the
 * destructor gives the session back before it drops the driver.
 */
#include "webdriver.hpp"

#include <httplib.h>

#include "support/loopback_port.hpp"
#include "support/sanitized_build.hpp"

namespace pelvaro::test {
namespace {

// A machine busy with other tests starts the driver, the program and its
// web processes slowly; these bounds only end a wait that is stuck.
constexpr double kDriverStartSeconds = 30.0 * test::kSlowBuildFactor;
constexpr double kPageReadySeconds = 60.0 * test::kSlowBuildFactor;

}  // namespace

// Hands back the "value" member of the answer. With no answer, or a body that is not such JSON, it
// makes an {"error": …} object instead, so callers check the type of what they get.
nlohmann::json WebDriverSession::request(const std::string& method, const std::string& path,
                                         const nlohmann::json& body) {
  httplib::Client c("127.0.0.1", port_);
  c.set_read_timeout(60, 0);
  httplib::Result r = method == "POST"     ? c.Post(path, body.dump(), "application/json")
                      : method == "DELETE" ? c.Delete(path)
                                           : c.Get(path);
  if (!r) return nlohmann::json{{"error", "no answer"}};
  // The false turns exceptions off: a broken body gives a discarded value, tested on the next
  // line.
  auto parsed = nlohmann::json::parse(r->body, nullptr, false);
  if (parsed.is_discarded() || !parsed.contains("value")) return nlohmann::json{{"error", r->body}};
  return parsed["value"];
}

std::unique_ptr<WebDriverSession> WebDriverSession::start(const DesktopSession& desktop,
                                                          const std::map<std::string, std::string>& env,
                                                          std::string& why, const std::string& binary) {
  std::unique_ptr<WebDriverSession> s(new WebDriverSession());
  s->port_ = unused_loopback_port();
  s->driver_ = desktop.spawn({"WebKitWebDriver", "--host=127.0.0.1", "--port=" + std::to_string(s->port_)},
                             "webdriver", env);
  const bool up = DesktopSession::eventually(
      [&] {
        httplib::Client c("127.0.0.1", s->port_);
        // Any HTTP answer counts as up, whatever its status.
        return static_cast<bool>(c.Get("/status"));
      },
      kDriverStartSeconds);
  if (!up) {
    why = "WebKitWebDriver başlamadı: " + s->driver_->err();
    return nullptr;
  }
  nlohmann::json caps = {
      {"capabilities",
       {{"alwaysMatch",
         {{"webkitgtk:browserOptions", {{"binary", binary}, {"args", nlohmann::json::array({"--automation"})}}}}}}}};
  nlohmann::json v = s->request("POST", "/session", caps);
  if (!v.is_object() || !v.contains("sessionId")) {
    why = "oturum açılamadı: " + v.dump();
    return nullptr;
  }
  s->session_ = v["sessionId"].get<std::string>();
  // Wait for our page and its bridge.
  const bool ready = DesktopSession::eventually(
      [&] {
        // While the page still loads this may be an error object, so the type is tested before
        // get<bool>(), which would throw on it.
        auto r = s->execute_async(
            "const done = arguments[arguments.length - 1];"
            "done(document.readyState === 'complete' && !!window.__pelvaro && location.protocol === 'pelvaro:');");
        return r.is_boolean() && r.get<bool>();
      },
      kPageReadySeconds);
  if (!ready) {
    why = "sayfa yüklenmedi";
    return nullptr;
  }
  return s;
}

WebDriverSession::~WebDriverSession() {
  // The driver has to be alive to answer this, hence before the reset. The id is empty when
  // start() gave up early.
  if (!session_.empty()) request("DELETE", "/session/" + session_, nullptr);
  driver_.reset();
}

nlohmann::json WebDriverSession::execute_async(const std::string& script, const nlohmann::json& args) {
  return request("POST", "/session/" + session_ + "/execute/async", {{"script", script}, {"args", args}});
}

nlohmann::json WebDriverSession::invoke(const std::string& cmd, const nlohmann::json& args,
                                        const std::optional<std::string>& label) {
  nlohmann::json message = {{"cmd", cmd}, {"args", args}};
  if (label) message["label"] = *label;
  // The driver appends its callback to the one argument, which gives the script its two names. A
  // rejected promise comes back as {"thrown": …}.
  return execute_async(
      "const [message, done] = arguments;"
      "window.webkit.messageHandlers.pelvaro.postMessage(message).then("
      "  r => done(typeof r === 'string' ? JSON.parse(r) : r), e => done({thrown: String(e)}));",
      nlohmann::json::array({message}));
}

}  // namespace pelvaro::test
