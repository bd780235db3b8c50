#pragma once
// The event ids a push carried, in order; a body that is no array of
// events fails the test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json/json.hpp"
#include "json/types/sale_types.hpp"

namespace pelvaro::test {

inline std::vector<std::string> ids_in(const std::string& body) {
  auto events = json::read_straight<std::vector<OutboxEvent>>(body);
  EXPECT_TRUE(events) << events.error();
  std::vector<std::string> ids;
  if (events)
    for (const auto& e : *events) ids.push_back(e.event_id);
  return ids;
}

}  // namespace pelvaro::test
