// The bridge between the pages and the core.
//
// Page → core: window.webkit.messageHandlers.pelvaro.postMessage({cmd, args})
// answers a promise with {ok: result} or {err: "text"}. Names beginning
// "plugin:" are shell operations and pass the admission list first; every
// other name goes to the dispatcher. Messages count only while the view
// shows a page of our own origin.
//
// Core → page: window.__pelvaro.emit(event, payload), called with the event
// name and the payload's JSON text as arguments of a function call, never
// spliced into script text.
#include <fmt/format.h>

#include <atomic>
#include <memory>
#include <utility>

#include "core/dispatcher.hpp"
#include "db/try.hpp"
#include "platform/log.hpp"
#include "shell/asset_serving.hpp"
#include "shell/desktop/desktop_app.hpp"

namespace pelvaro::shell {
namespace {

constexpr const char* kEmitBody =
    "if (window.__pelvaro && typeof window.__pelvaro.emit === 'function') {"
    "  window.__pelvaro.emit(event, JSON.parse(payload));"
    "}";

std::optional<std::string> string_property(JSCValue* object, const char* name) {
  JSCValue* v = jsc_value_object_get_property(object, name);
  std::optional<std::string> out;
  if (v && jsc_value_is_string(v)) {
    char* s = jsc_value_to_string(v);
    out = s;
    g_free(s);
  }
  if (v) g_object_unref(v);
  return out;
}

// The JSON text of the message's args ("{}" when absent).
std::string args_json(JSCValue* message) {
  JSCValue* v = jsc_value_object_get_property(message, "args");
  std::string out = "{}";
  if (v && !jsc_value_is_undefined(v)) {
    if (char* s = jsc_value_to_json(v, 0)) {
      out = s;
      g_free(s);
    }
  }
  if (v) g_object_unref(v);
  return out;
}

// One pending answer to a page; settled once, on the main loop. The answer
// goes back as its JSON text ({"ok": result} or {"err": "text"}), a string
// value of the message's own context (WebKit's): the program runs no script
// engine of its own.
struct PendingReply {
  PendingReply(WebKitScriptMessageReply* r, JSCContext* context)
      : reply(webkit_script_message_reply_ref(r)), js(context ? JSC_CONTEXT(g_object_ref(context)) : nullptr) {}
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;
  ~PendingReply() {
    webkit_script_message_reply_unref(reply);
    if (js) g_object_unref(js);
  }
  WebKitScriptMessageReply* reply;
  JSCContext* js;
};

std::string answer_text(const core::Outcome& outcome) {
  if (outcome) return fmt::format("{{\"ok\":{}}}", outcome->empty() ? std::string("null") : *outcome);
  return fmt::format("{{\"err\":{}}}", json::to_json(outcome.error()));
}

void settle_now(PendingReply& p, const core::Outcome& outcome) {
  const std::string text = answer_text(outcome);
  if (!p.js) {
    webkit_script_message_reply_return_error_message(p.reply, text.c_str());
    return;
  }
  JSCValue* answer = jsc_value_new_string(p.js, text.c_str());
  webkit_script_message_reply_return_value(p.reply, answer);
  g_object_unref(answer);
}

struct Settlement {
  std::shared_ptr<PendingReply> pending;
  core::Outcome outcome;
};

gboolean settle_on_main(gpointer data) {
  std::unique_ptr<Settlement> s(static_cast<Settlement*>(data));
  settle_now(*s->pending, s->outcome);
  return G_SOURCE_REMOVE;
}

// Settles from any thread; on the main thread at once.
void settle(std::shared_ptr<PendingReply> pending, core::Outcome outcome) {
  invoke_on_main(settle_on_main, new Settlement{std::move(pending), std::move(outcome)});
}

struct EmitJob {
  DesktopApp* app;
  std::string event;
  std::string payload;
};

gboolean emit_on_main(gpointer data) {
  std::unique_ptr<EmitJob> job(static_cast<EmitJob*>(data));
  for (const char* label : {"main", "customer"}) {
    DesktopWindow* w = job->app->find(label);
    if (!w || !w->view) continue;
    const char* uri = webkit_web_view_get_uri(w->view);
    if (!uri || !app_origin_path(uri)) continue;
    GVariantBuilder args;
    g_variant_builder_init(&args, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&args, "{sv}", "event", g_variant_new_string(job->event.c_str()));
    g_variant_builder_add(&args, "{sv}", "payload", g_variant_new_string(job->payload.c_str()));
    webkit_web_view_call_async_javascript_function(w->view, kEmitBody, -1, g_variant_builder_end(&args), nullptr,
                                                   nullptr, nullptr, nullptr, nullptr);
  }
  return G_SOURCE_REMOVE;
}

std::atomic<std::uint64_t> g_listener_ids{1};

}  // namespace

std::string bridge_user_script(std::string_view label) {
  // The label is one of the two fixed window labels.
  return fmt::format(R"JS((() => {{
  const listeners = new Map();
  const api = {{
    label: "{}",
    emit(event, payload) {{
      const set = listeners.get(event);
      if (set) for (const cb of Array.from(set)) {{
        try {{ cb(payload, event); }} catch (e) {{ console.error(e); }}
      }}
      window.dispatchEvent(new CustomEvent("pelvaro:event", {{ detail: {{ event, payload }} }}));
    }},
    listen(event, cb) {{
      if (!listeners.has(event)) listeners.set(event, new Set());
      listeners.get(event).add(cb);
      return () => {{ const set = listeners.get(event); if (set) set.delete(cb); }};
    }},
  }};
  Object.defineProperty(window, "__pelvaro", {{ value: api, configurable: false, enumerable: false, writable: false }});
}})();)JS",
                     label);
}

void DesktopApp::on_page_message(DesktopWindow* w, JSCValue* message, WebKitScriptMessageReply* reply) {
  auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(message));
  if (!jsc_value_is_object(message)) {
    settle(pending, std::unexpected(std::string("Geçersiz komut çağrısı")));
    return;
  }
  const std::string cmd = string_property(message, "cmd").value_or("");
  const char* uri = w->view ? webkit_web_view_get_uri(w->view) : nullptr;
  const bool own_page = uri && app_origin_path(uri).has_value();
  const auto named_label = string_property(message, "label");
  if (!own_page || (named_label && *named_label != w->label)) {
    settle(pending, std::unexpected(acl_refusal(cmd)));
    return;
  }
  const std::string args = args_json(message);
  if (is_shell_operation(cmd)) {
    if (auto refusal = context_.acl.admit(cmd, w->label, own_page)) {
      settle(pending, std::unexpected(std::move(*refusal)));
      return;
    }
    settle(pending, run_shell_operation(*this, *w, cmd, args));
    return;
  }
  if (!core_) {
    settle(pending, std::unexpected(core::Dispatcher::not_found_text(cmd)));
    return;
  }
  // The answer takes the pending reply out, so its last reference goes on
  // the main thread, whichever thread the command finished on.
  auto box = std::make_shared<std::shared_ptr<PendingReply>>(pending);
  core::Reply answer{[box](std::string json) { settle(std::exchange(*box, nullptr), std::move(json)); },
                     [box](std::string error) { settle(std::exchange(*box, nullptr), std::unexpected(std::move(error))); }};
  pending.reset();
  if (!core_->dispatcher().dispatch(cmd, core::Payload{args, false}, this, std::move(answer))) {
    settle(std::exchange(*box, nullptr), std::unexpected(core::Dispatcher::not_found_text(cmd)));
  }
}

void DesktopApp::emit(std::string_view event, std::string payload_json) {
  if (closing_) return;
  invoke_on_main(emit_on_main, new EmitJob{this, std::string(event), std::move(payload_json)});
}

core::Outcome run_shell_operation(DesktopApp& app, DesktopWindow& caller, std::string_view operation,
                                  std::string_view args_json) {
  auto flag = [](platform::WindowResult<bool> r) -> core::Outcome {
    const bool on = TRY(std::move(r));
    return std::string(on ? "true" : "false");
  };
  const std::string_view label = caller.label;
  if (operation == "plugin:event|listen") return std::to_string(g_listener_ids++);
  if (operation == "plugin:event|unlisten") return std::string("null");
  if (operation == "plugin:event|emit" || operation == "plugin:event|emit_to") {
    auto doc = json::parse_call_document(args_json);
    if (!doc) return std::unexpected(std::string("Geçersiz olay bilgisi"));
    const json::Value* event = doc->find("event");
    if (!event || !event->is_string()) return std::unexpected(std::string("Geçersiz olay bilgisi"));
    const json::Value* payload = doc->find("payload");
    app.emit(event->as_string(), payload ? json::to_json(*payload) : std::string("null"));
    return std::string("null");
  }
  if (operation == "plugin:window|title") {
    const char* t = gtk_window_get_title(caller.window);
    return json::to_json(std::string(t ? t : ""));
  }
  if (operation == "plugin:window|is_fullscreen") return flag(app.is_fullscreen(label));
  if (operation == "plugin:window|is_visible") return flag(app.is_visible(label));
  if (operation == "plugin:window|is_focused") return flag(app.is_focused(label));
  if (operation == "plugin:window|is_decorated") return flag(gtk_window_get_decorated(caller.window) != FALSE);
  if (operation == "plugin:window|is_resizable") return flag(caller.resizable);
  if (operation == "plugin:window|is_maximized") return flag(gtk_window_is_maximized(caller.window) != FALSE);
  if (operation == "plugin:window|is_closable") return flag(gtk_window_get_deletable(caller.window) != FALSE);
  if (operation == "plugin:app|version") return json::to_json(std::string(kVersion));
  if (operation == "plugin:app|name") return json::to_json(std::string(kProductName));
  if (operation == "plugin:app|identifier") return json::to_json(std::string(kIdentifier));
  return std::unexpected(fmt::format("Bu kabuk işlemi masaüstü programında yok: {}", operation));
}

}  // namespace pelvaro::shell
