/*
 * Looks a command up by name and runs it on the calling thread or on the task pool, with run_entry
 * as the one place where a command is executed and its reply settled. Commands that name a lane
 * take a numbered ticket first and then wait in run_in_turn until that number is served. The
 * lookup maps are filled in the constructor and only read afterwards, so they need no lock; each
 * lane's counters are guarded by its own mutex.
 */
#include "core/dispatcher.hpp"

#include "platform/log.hpp"

namespace pelvaro::core {

// Keeps a reference to the table and pointers to its entries, so the table must outlive the
// dispatcher and stay unchanged. The registry is copied: handles set in the caller's registry
// later do not reach the commands.
Dispatcher::Dispatcher(const CommandTable& table, StateRegistry state, TaskPool& tasks)
    : table_(table), state_(state), tasks_(tasks) {
  for (const auto& entry : table_) {
    // emplace keeps what is already there, so of two entries with one name the first is the one
    // found.
    by_name_.emplace(entry.name, &entry);
    // Entries with the same lane name share one Lane. It lives on the heap because a mutex cannot
    // be moved, and tasks hold its address.
    if (!entry.lane.empty() && !lanes_.contains(entry.lane)) lanes_.emplace(entry.lane, std::make_unique<Lane>());
  }
}

const CommandEntry* Dispatcher::find(std::string_view name) const {
  auto it = by_name_.find(name);
  return it == by_name_.end() ? nullptr : it->second;
}

std::string Dispatcher::not_found_text(std::string_view name) { return fmt::format("Komut bulunamadı: {}", name); }

void run_entry(const CommandEntry& entry, const StateRegistry& state, const Payload& payload, platform::AppHandle* app,
               Reply& reply) {
  const CallArguments args(payload.text, payload.raw_bytes);
  Invocation inv{entry.name, &args, &state, app};
  // The reply is settled outside the try block, so an exception thrown while answering is not
  // taken for a failure of the command and answered a second time.
  Outcome outcome = [&]() -> Outcome {
    try {
      return entry.run(inv);
    } catch (const std::exception& e) {
      platform::logger("pelvaro_pos")->error("komut {} beklenmeyen bir hatayla bitti: {}", entry.name, e.what());
      return std::unexpected(fmt::format("İç Sistem Hatası: {}", e.what()));
    }
  }();
  if (outcome) {
    reply.resolve(std::move(*outcome));
  } else {
    reply.reject(std::move(outcome).error());
  }
}

// Returns the number before the increment: the first caller gets 0, which equals the initial
// serving value, and so runs at once.
std::uint64_t Dispatcher::take_ticket(Lane& lane) {
  std::lock_guard lock(lane.mu);
  return lane.next_ticket++;
}

// Each ticket taken must come through here, because the later ones wait for serving to pass it.
// The mutex is free while the command runs, so new tickets can still be taken meanwhile.
void Dispatcher::run_in_turn(Lane& lane, std::uint64_t ticket, const CommandEntry& entry, const StateRegistry& state,
                             const Payload& payload, platform::AppHandle* app, Reply& reply) {
  {
    std::unique_lock lock(lane.mu);
    lane.turn.wait(lock, [&] { return lane.serving == ticket; });
  }
  run_entry(entry, state, payload, app, reply);
  {
    std::lock_guard lock(lane.mu);
    ++lane.serving;
  }
  // Each waiter waits for a different number. Waking just one could pick ticket 2 when 1 is due;
  // it would sleep again and the lane would stand still.
  lane.turn.notify_all();
}

bool Dispatcher::dispatch(std::string_view name, Payload payload, platform::AppHandle* app, Reply reply) {
  const CommandEntry* entry = find(name);
  if (!entry) return false;
  // Tested before the lane, so a sync command dispatched here takes no ticket; its reply is
  // settled before the return.
  if (entry->mode == Mode::Sync) {
    run_entry(*entry, state_, payload, app, reply);
    return true;
  }
  if (!entry->lane.empty()) {
    Lane* lane = lanes_.at(entry->lane).get();
    // Taken on the calling thread, not inside the task, so the order is that of the dispatch
    // calls.
    const std::uint64_t ticket = take_ticket(*lane);
    // Tasks leave the pool's queue in spawn order, so the task holding the
    // ticket being served is always running and never waits behind a later one.
    tasks_.spawn([entry, lane, ticket, state = state_, payload = std::move(payload), app,
                  reply = std::move(reply)]() mutable { run_in_turn(*lane, ticket, *entry, state, payload, app, reply); });
    return true;
  }
  // The task owns its payload, reply and copy of the state, since the caller may be gone when it
  // runs. The entry is only pointed to.
  tasks_.spawn([entry, state = state_, payload = std::move(payload), app, reply = std::move(reply)]() mutable {
    run_entry(*entry, state, payload, app, reply);
  });
  return true;
}

// Returns true only after the command has finished, which is why the payload can be a reference.
// On false the reply is left unsettled.
bool Dispatcher::run_here(std::string_view name, const Payload& payload, platform::AppHandle* app, Reply reply) {
  const CommandEntry* entry = find(name);
  if (!entry) return false;
  if (entry->lane.empty()) {
    run_entry(*entry, state_, payload, app, reply);
    return true;
  }
  // A lane's ticket is taken and served like a task's: every holder of an
  // earlier ticket is running (on the pool or on its caller's thread).
  Lane& lane = *lanes_.at(entry->lane);
  // Blocks until earlier tickets are served, so a command must not call this for its own lane: it
  // would wait for a number that comes up only after it ends.
  run_in_turn(lane, take_ticket(lane), *entry, state_, payload, app, reply);
  return true;
}

}  // namespace pelvaro::core
