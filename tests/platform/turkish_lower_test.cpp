#include "platform/text.hpp"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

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

TEST(TurkishText, SearchKeysFoldEveryIToOneLetter) {
  // Each row: spellings a user types for the same name, one key for all.
  const std::vector<std::vector<std::string_view>> rows = {
      {"iphone", "IPHONE", "ıphone", "İPHONE", "iPhone"},
      {"ismail", "ISMAIL", "İsmail", "İSMAİL", "ısmaıl"},
      {"kılıf", "KILIF", "kilif", "KİLİF", "Kılıf"},
      {"öztürk çağrı", "ÖZTÜRK ÇAĞRI", "Öztürk Çağrı"},
  };
  // Comparing with the first spelling proves only that a row agrees; the two checks after the loop
  // pin the key's actual text.
  for (const auto& row : rows) {
    for (auto spelling : row) EXPECT_EQ(turkish_search_key(spelling), turkish_search_key(row.front())) << spelling;
  }
  EXPECT_EQ(turkish_search_key("İsmail Işık"), "ismail işik");  // ş stays ş
  EXPECT_EQ(turkish_search_key("%_ABC"), "%_abc");
}

}  // namespace
}  // namespace pelvaro::platform
