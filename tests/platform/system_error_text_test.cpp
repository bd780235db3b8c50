#include "platform/system_error_text.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <system_error>

namespace pelvaro::platform {
namespace {

// A system error a user reads is told in Turkish, whether it comes as an
// errno or as an error code; a code the table does not know keeps its number.
TEST(SystemErrorText, ErrorsAreToldInTurkish) {
  EXPECT_EQ(system_error_text(ENOENT), "böyle bir dosya ya da klasör yok");
  EXPECT_EQ(system_error_text(EACCES), "erişim izni yok");
  EXPECT_EQ(system_error_text(ENOSPC), "diskte yer kalmadı");
  EXPECT_EQ(system_error_text(std::error_code(EROFS, std::generic_category())), "dosya sistemi salt okunur");
  EXPECT_EQ(system_error_text(std::make_error_code(std::errc::not_a_directory)), "yolda klasör olmayan bir dosya var");
  EXPECT_EQ(system_error_text(4095), "sistem hatası 4095");
}

}  // namespace
}  // namespace pelvaro::platform
