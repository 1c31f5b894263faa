
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app/frame/ui/raiz_do_aplicativo.hpp"

using namespace narvo;

namespace {

// One process: fontconfig's configuration is process-wide, so the order is the test.
TEST(FontesDoAplicativo, TheBundlesFileMakesRobotoWebResolveToRobotoForThisProcess) {
  const auto arquivo = std::filesystem::path(std::getenv("NARVO_BUNDLE_DIR")) / "data" / frame::kArquivoDasFontes;
  ASSERT_TRUE(std::filesystem::exists(arquivo)) << arquivo;
  EXPECT_NE(frame::familiaResolvida("RobotoWeb"), "Roboto") << "no such family without the file";
  EXPECT_EQ(frame::familiaResolvida("Roboto"), "Roboto") << "the Debian package fonts-roboto-unhinted";

  ASSERT_TRUE(frame::carregarFontesDoAplicativo(arquivo));
  EXPECT_EQ(frame::familiaResolvida("RobotoWeb"), "Roboto");
  EXPECT_EQ(frame::familiaResolvida("DejaVu Sans"), "DejaVu Sans") << "other families are left alone";
}

TEST(FontesDoAplicativo, AMissingFileIsRefused) {
  EXPECT_FALSE(frame::carregarFontesDoAplicativo("/nonexistent/fonts.conf"));
}

}  // namespace
