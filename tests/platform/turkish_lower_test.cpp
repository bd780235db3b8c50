#include "platform/text.hpp"

#include <gtest/gtest.h>

namespace pelvaro::platform {
namespace {

TEST(TurkishText, LowersWithTurkishRules) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"İSTANBUL", "istanbul"}, {"IŞIK", "ışık"},       {"ÖZTÜRK", "öztürk"}, {"ÇAĞRI", "çağrı"},
      {"Ütü Masası", "ütü masası"}, {"abc-XYZ 12", "abc-xyz 12"}, {"ı", "ı"},           {"", ""},
      {"%_", "%_"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(turkish_lower(in), out) << in;
}

}  // namespace
}  // namespace pelvaro::platform
