#pragma once
// The declarative command table: one row a command, with its name, its mode,
// its parameters in read order (JSON arguments with their kinds, injected
// handles) and its handler. Reading a row shows the whole contract of a
// command; the machinery below turns it into a dispatcher entry.
#include <fmt/format.h>

#include <concepts>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/argument_bounds.hpp"
#include "platform/app_handle.hpp"
#include "db/db_state.hpp"
#include "json/json.hpp"
#include "json/list_argument.hpp"
#include "sync/sync_worker_handle.hpp"

namespace pelvaro::core {

enum class Mode { Sync, Task };

// The one-shot reply of a call: settled exactly once.
struct Reply {
  std::move_only_function<void(std::string json)> resolve;
  std::move_only_function<void(std::string error)> reject;
};

// Shared state that commands receive as handles.
struct StateRegistry {
  const db::DbState* db = nullptr;
  sync::SyncWorkerHandle* worker = nullptr;
};

// The arguments of one call: the text as it came, and its document, parsed
// when an argument first asks for it.
class CallArguments {
 public:
  CallArguments(std::string_view text, bool raw_bytes) : text_(text.empty() ? "{}" : text), raw_bytes_(raw_bytes) {}

  std::string_view text() const noexcept { return text_; }
  bool raw_bytes() const noexcept { return raw_bytes_; }
  // Null for a raw byte payload, and for text that is not JSON (which is
  // carried as bytes, so that no JSON argument accepts it).
  const json::Value* document() const;

 private:
  std::string_view text_;
  bool raw_bytes_ = false;
  mutable bool parsed_ = false;
  mutable std::optional<json::Value> document_;
};

// One call as it reaches a command entry.
struct Invocation {
  std::string_view command;
  const CallArguments* args = nullptr;
  const StateRegistry* state = nullptr;
  platform::AppHandle* app = nullptr;
};

// The outcome of a command: JSON text or one Turkish message.
using Outcome = std::expected<std::string, std::string>;

struct CommandEntry {
  std::string_view name;
  Mode mode = Mode::Task;
  bool placeholder = false;
  // Task commands that share a lane run one at a time, in the order their
  // calls reach the dispatcher (empty: no lane).
  std::string_view lane{};
  // Whether the command is handed the database or the sync worker: one that
  // is handed neither (ping, a cart's sums) runs without either opened.
  bool needs_database = true;
  std::function<Outcome(const Invocation&)> run;
};

// ---- parameter descriptors ----

template <class T>
struct Arg {
  std::string_view key;
};
template <class T>
constexpr Arg<T> arg(std::string_view key) {
  return {key};
}

// An amount of money in kuruş, bounded as it is read (argument_bounds):
// `field` names it in the refusal ("Masraf tutarı").
struct MoneyArg {
  std::string_view key;
  std::string_view field;
};
constexpr MoneyArg money_arg(std::string_view key, std::string_view field) { return {key, field}; }

// A text that a record stores (a name, a code), bounded as it is read by its
// kind's rule: `field` names it in the refusal ("Depo adı").
struct TextArg {
  std::string_view key;
  platform::TextKind kind;
  std::string_view field;
};
constexpr TextArg text_arg(std::string_view key, platform::TextKind kind, std::string_view field) {
  return {key, kind, field};
}

// A long list of records (an import's rows) that its handler reads from the
// call's text while it works (json::StreamedList); what that reader leaves
// is read from the call document, with its texts. Answers are the same
// either way.
template <class T>
struct StreamedArg {
  std::string_view key;
};
template <class T>
constexpr StreamedArg<T> streamed_arg(std::string_view key) {
  return {key};
}

struct DbParam {};
struct WorkerParam {};
struct AppParam {};
inline constexpr DbParam db_handle{};
inline constexpr WorkerParam worker_handle{};
inline constexpr AppParam app_handle{};

// A row whose serving subsystem is not built yet.
struct Pending {};
inline constexpr Pending pending{};

namespace detail {

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};

template <class T>
struct is_expected : std::false_type {};
template <class T, class E>
struct is_expected<std::expected<T, E>> : std::true_type {};

std::string missing_state(std::string_view param, std::string_view command);

template <class P>
struct ParamValue;
template <class T>
struct ParamValue<Arg<T>> {
  using type = T;
};
template <class T>
struct ParamValue<StreamedArg<T>> {
  using type = T;
};
template <>
struct ParamValue<MoneyArg> {
  using type = std::int64_t;
};
template <>
struct ParamValue<TextArg> {
  using type = std::string;
};
template <>
struct ParamValue<DbParam> {
  using type = const db::DbState*;
};
template <>
struct ParamValue<WorkerParam> {
  using type = sync::SyncWorkerHandle*;
};
template <>
struct ParamValue<AppParam> {
  using type = platform::AppHandle*;
};

// A value outside the bounds of its kind, refused as a validation.
std::string bound_refusal_text(std::string text);

// Arguments are read by the json layer's reader, with its exact texts; a
// record with bounds (argument_bounds) is then held to them.
template <class T>
[[nodiscard]] std::expected<T, std::string> read_param(const Invocation& inv, const Arg<T>& a) {
  const json::Value* document = inv.args ? inv.args->document() : nullptr;
  if (!document) return std::unexpected(json::bytes_payload_message(a.key, inv.command));
  auto value = json::read_argument<T>(*document, inv.command, a.key);
  if constexpr (requires(const T& v) { argument_refusal(v); }) {
    if (value) {
      if (auto refused = argument_refusal(*value)) return std::unexpected(bound_refusal_text(std::move(*refused)));
    }
  }
  return value;
}

[[nodiscard]] inline std::expected<std::string, std::string> read_param(const Invocation& inv, const TextArg& a) {
  auto value = read_param(inv, Arg<std::string>{a.key});
  if (value) {
    if (auto refused = text_argument_refusal(*value, a.kind, a.field)) {
      return std::unexpected(bound_refusal_text(std::move(*refused)));
    }
  }
  return value;
}

[[nodiscard]] inline std::expected<std::int64_t, std::string> read_param(const Invocation& inv, const MoneyArg& a) {
  auto value = read_param(inv, Arg<std::int64_t>{a.key});
  if (value) {
    if (auto refused = amount_refusal(*value, a.field)) return std::unexpected(bound_refusal_text(std::move(*refused)));
  }
  return value;
}

template <json::IsRecord R>
[[nodiscard]] std::expected<json::StreamedList<R>, std::string> read_param(
    const Invocation& inv, const StreamedArg<json::StreamedList<R>>& a) {
  json::StreamedList<R> list;
  if (inv.args && !inv.args->raw_bytes()) list.text = inv.args->text();
  list.key = a.key;
  list.whole = [&inv, key = a.key] { return read_param(inv, Arg<std::vector<R>>{key}); };
  return list;
}

[[nodiscard]] inline std::expected<const db::DbState*, std::string> read_param(const Invocation& inv, DbParam) {
  if (!inv.state || !inv.state->db) return std::unexpected(missing_state("db", inv.command));
  return inv.state->db;
}
[[nodiscard]] inline std::expected<sync::SyncWorkerHandle*, std::string> read_param(const Invocation& inv, WorkerParam) {
  if (!inv.state || !inv.state->worker) return std::unexpected(missing_state("worker", inv.command));
  return inv.state->worker;
}
[[nodiscard]] inline std::expected<platform::AppHandle*, std::string> read_param(const Invocation& inv, AppParam) {
  if (!inv.app) return std::unexpected(missing_state("app", inv.command));
  return inv.app;
}

// Handles are passed to handlers as references.
template <class V>
decltype(auto) pass(V&& v) {
  if constexpr (std::is_pointer_v<std::remove_cvref_t<V>>) {
    return *v;
  } else {
    return std::forward<V>(v);
  }
}

inline std::string error_text(const std::string& s) { return s; }
inline std::string error_text(const db::DbError& e) { return e.display(); }

template <class R>
[[nodiscard]] Outcome write_result(R&& value) {
  // A result written by its handler (a long list streamed from its rows)
  // is the answer as it stands.
  if constexpr (std::is_same_v<std::remove_cvref_t<R>, json::RawJson>) {
    return std::string(std::forward<R>(value).text);
  } else {
    return json::to_json(value);
  }
}

// A handler answers R, std::expected<R, E> or std::expected<void, E>; E is a
// DbError, a text, or a subsystem error with an error_text overload.
template <class Result>
[[nodiscard]] Outcome settle(Result&& result) {
  using R = std::remove_cvref_t<Result>;
  if constexpr (is_expected<R>::value) {
    if (!result) return std::unexpected(error_text(result.error()));
    if constexpr (std::is_void_v<typename R::value_type>) {
      return std::string("null");
    } else {
      return write_result(std::move(*result));
    }
  } else {
    return write_result(result);
  }
}

template <class... P>
using Values = std::tuple<std::optional<typename ParamValue<P>::type>...>;

template <class... P, std::size_t... I>
std::optional<std::string> read_all(const Invocation& inv, const std::tuple<P...>& params, Values<P...>& out,
                                    std::index_sequence<I...>) {
  std::optional<std::string> failure;
  // In declared order; the first failure ends the reading.
  (void)((failure ? false : ([&] {
            auto r = read_param(inv, std::get<I>(params));
            if (!r) {
              failure = std::move(r).error();
              return false;
            }
            std::get<I>(out).emplace(std::move(*r));
            return true;
          }())) && ...);
  return failure;
}

}  // namespace detail

template <class Handler, class... P>
CommandEntry make_command(std::string_view name, Mode mode, Handler handler, P... params) {
  CommandEntry entry;
  entry.name = name;
  entry.mode = mode;
  entry.placeholder = std::is_same_v<Handler, Pending>;
  entry.needs_database = (std::is_same_v<P, DbParam> || ...) || (std::is_same_v<P, WorkerParam> || ...);
  entry.run = [name, handler = std::move(handler), params = std::tuple<P...>(params...)](const Invocation& inv) -> Outcome {
    detail::Values<P...> values;
    if (auto failure = detail::read_all(inv, params, values, std::index_sequence_for<P...>{})) {
      return std::unexpected(std::move(*failure));
    }
    if constexpr (std::is_same_v<Handler, Pending>) {
      return std::unexpected(fmt::format("İşlem henüz desteklenmiyor: {}", name));
    } else {
      return std::apply(
          [&](auto&... v) { return detail::settle(std::invoke(handler, detail::pass(std::move(*v))...)); }, values);
    }
  };
  return entry;
}

template <class Handler, class... P>
CommandEntry sync_command(std::string_view name, Handler handler, P... params) {
  return make_command(name, Mode::Sync, std::move(handler), params...);
}
template <class Handler, class... P>
CommandEntry task_command(std::string_view name, Handler handler, P... params) {
  return make_command(name, Mode::Task, std::move(handler), params...);
}

// Puts a task command in a lane: e.g. the draft cart's saves and clears, so
// the last call the page made is the one that persists.
inline CommandEntry in_lane(std::string_view lane, CommandEntry entry) {
  entry.lane = lane;
  return entry;
}

using CommandTable = std::vector<CommandEntry>;

// The 100 commands, subsystem by subsystem.
const CommandTable& command_table();

void add_core_rows(CommandTable& table);
void add_catalog_rows(CommandTable& table);
void add_inventory_rows(CommandTable& table);
void add_sales_rows(CommandTable& table);
void add_device_rows(CommandTable& table);
void add_fiscal_rows(CommandTable& table);
void add_accounting_rows(CommandTable& table);
void add_invoicing_rows(CommandTable& table);
void add_sync_rows(CommandTable& table);
void add_shell_rows(CommandTable& table);

}  // namespace pelvaro::core
