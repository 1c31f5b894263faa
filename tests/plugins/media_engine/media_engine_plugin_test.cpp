#include "plugins/media_engine/media_engine_plugin.hpp"

#include <gtest/gtest.h>
#include <mpv/client.h>

#include <clocale>
#include <optional>
#include <regex>
#include <string>

#include "engine/method_channel.hpp"
#include "engine/view.hpp"
#include "tests/support/channel_call.hpp"
#include "tests/support/main_loop.hpp"

using namespace narvo::engine;
using namespace narvo::plugins;

namespace {

MethodResponse invoke(MethodChannel& channel, const std::string& method, const EncodableValue& args = {}) {
  return narvo::test::callAndWait(channel, method, args);
}

std::string numericLocale() { return std::setlocale(LC_NUMERIC, nullptr); }

}  // namespace

// One test on purpose: the set-up runs once per process, so its "before" state is only
// observable once.
TEST(MediaEngineLibsPlugin, EnsureInitializedStartsLibmpvOnceAndReportsItsVersion) {
  View view(Project("/tmp"));
  auto registrar = view.registrarForPlugin(kMediaEngineLibsPluginName);
  registerMediaEngineLibsPlugin(*registrar);
  MethodChannel channel(BinaryMessenger::applicationEnd(), kMediaEngineLibsChannel);

  // The test main pins C.UTF-8 for every category; the set-up has to narrow LC_NUMERIC.
  ASSERT_EQ(numericLocale(), "C.UTF-8");

  MethodResponse first = invoke(channel, "ensureInitialized");
  ASSERT_TRUE(std::holds_alternative<EncodableValue>(first)) << std::get<MethodError>(first).code;
  const EncodableValue& info = std::get<EncodableValue>(first);
  EXPECT_EQ(numericLocale(), "C");
  EXPECT_EQ(std::setlocale(LC_CTYPE, nullptr), std::string("C.UTF-8")) << "only LC_NUMERIC may change";

  std::string version = info.stringOr("version", "");
  EXPECT_NE(version.find("mpv"), std::string::npos) << version;
  std::string api = info.stringOr("clientApiVersion", "");
  std::smatch parts;
  ASSERT_TRUE(std::regex_match(api, parts, std::regex(R"((\d+)\.(\d+))"))) << api;
  // The library we run against must be the major version we were compiled for.
  EXPECT_EQ(std::stoul(parts[1]), MPV_CLIENT_API_VERSION >> 16);

  MethodResponse second = invoke(channel, "ensureInitialized");
  ASSERT_TRUE(std::holds_alternative<EncodableValue>(second));
  EXPECT_EQ(std::get<EncodableValue>(second), info);

  // The exported set-up is what application code calls before its own mpv_create.
  ensureMediaEngineInitialized();
  mpv_handle* accepted = mpv_create();
  EXPECT_NE(accepted, nullptr);
  if (accepted) mpv_destroy(accepted);

  EXPECT_TRUE(std::holds_alternative<NotImplemented>(invoke(channel, "noSuchMethod")));
}
