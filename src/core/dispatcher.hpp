#pragma once
// Finds a command by its exact name, reads its arguments and runs it: sync
// commands on the calling thread, task commands on the task pool (or, for a
// caller that waits for the answer, on its own thread).
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/command.hpp"
#include "core/task_pool.hpp"

namespace pelvaro::core {

// The payload of a call: JSON text, or raw bytes that no command accepts.
struct Payload {
  std::string text;
  bool raw_bytes = false;
};

class Dispatcher {
 public:
  Dispatcher(const CommandTable& table, StateRegistry state, TaskPool& tasks);

  // False for a name outside the table: the caller rejects the call with
  // not_found_text(name). True otherwise; the reply is settled by the command.
  bool dispatch(std::string_view name, Payload payload, platform::AppHandle* app, Reply reply);

  // The same for a caller that waits for the answer anyway: the command runs
  // on the calling thread whatever its mode (a lane's command waits there for
  // its turn), so the call costs no hand-over to a task thread and back.
  bool run_here(std::string_view name, const Payload& payload, platform::AppHandle* app, Reply reply);

  const CommandEntry* find(std::string_view name) const;
  static std::string not_found_text(std::string_view name);

 private:
  // Tickets handed out in arrival order; a lane's task waits for its turn.
  struct Lane {
    std::mutex mu;
    std::condition_variable turn;
    std::uint64_t next_ticket = 0;
    std::uint64_t serving = 0;
  };

  static std::uint64_t take_ticket(Lane& lane);
  static void run_in_turn(Lane& lane, std::uint64_t ticket, const CommandEntry& entry, const StateRegistry& state,
                          const Payload& payload, platform::AppHandle* app, Reply& reply);

  const CommandTable& table_;
  std::unordered_map<std::string_view, const CommandEntry*> by_name_;
  std::unordered_map<std::string_view, std::unique_ptr<Lane>> lanes_;
  StateRegistry state_;
  TaskPool& tasks_;
};

// Runs one entry on the current thread and settles the reply.
void run_entry(const CommandEntry& entry, const StateRegistry& state, const Payload& payload, platform::AppHandle* app,
               Reply& reply);

}  // namespace pelvaro::core
