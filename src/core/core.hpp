#pragma once
// The running core: the database, the task pool, the shared handles, the
// background services and the dispatcher, started in order.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/dispatcher.hpp"
#include "db/database.hpp"

namespace pelvaro::core {

struct StartOptions {
  std::optional<std::string> db_path;  // else resolve_database_path()
  bool background_services = true;     // local HTTP API, past-sales task, sync worker
  db::OpenOptions database;
};

class Core {
 public:
  // Opens the database (writer ready, pool open) and starts the services.
  // A failure here is a start-up failure: exit code 101.
  [[nodiscard]] static db::DbResult<std::unique_ptr<Core>> start(StartOptions options);
  ~Core();

  Dispatcher& dispatcher() { return *dispatcher_; }
  const db::DbState& db() const { return database_.state; }
  const std::string& db_path() const { return db_path_; }
  // "127.0.0.1:{port}" of the local HTTP API; empty when it is not running.
  const std::string& api_address() const { return api_address_; }
  StateRegistry& registry() { return registry_; }
  TaskPool& tasks() { return tasks_; }
  // What the start did that the user is told of, in Turkish (an unfinished
  // import taken out).
  const std::vector<std::string>& notices() const { return notices_; }

  // Calls a command and waits for its outcome (the headless host's path).
  [[nodiscard]] Outcome call(std::string_view name, std::string payload_json, platform::AppHandle* app);

  // Orderly end: waits for running commands, stops the services, lets the
  // writer finish its queue.
  void shutdown();

 private:
  Core() = default;
  std::string db_path_;
  std::string api_address_;
  db::OpenedDatabase database_;
  StateRegistry registry_;
  TaskPool tasks_;
  std::unique_ptr<Dispatcher> dispatcher_;
  std::vector<std::function<void()>> stop_services_;
  std::vector<std::string> notices_;
  bool stopped_ = false;
};

}  // namespace pelvaro::core
