#include "plugins/media_engine/mpv_library.hpp"

#include <gtest/gtest.h>
#include <mpv/client.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

bool libmpvMapped() {
  std::ifstream maps("/proc/self/maps");
  std::stringstream text;
  text << maps.rdbuf();
  return text.str().find("/libmpv.so") != std::string::npos;
}

}  // namespace

// One test on purpose: the library is loaded once per process, so "not yet loaded" is only
// observable once.
TEST(MpvLibrary, LoadsAtTheFirstCallAndForwardsToLibmpv) {
  EXPECT_FALSE(libmpvMapped()) << "the program loader mapped libmpv: something links it directly";
  EXPECT_EQ(mpv_client_api_version() >> 16, MPV_CLIENT_API_VERSION >> 16);
  EXPECT_TRUE(libmpvMapped());
  EXPECT_TRUE(narvo::plugins::mpvLibraryAvailable());

  mpv_handle* core = mpv_create();
  ASSERT_NE(core, nullptr);
  EXPECT_EQ(mpv_set_option_string(core, "vo", "null"), 0);
  EXPECT_LT(mpv_set_option_string(core, "no-such-option", "1"), 0);
  EXPECT_STREQ(mpv_error_string(MPV_ERROR_OPTION_NOT_FOUND), "option not found");
  mpv_terminate_destroy(core);
}
