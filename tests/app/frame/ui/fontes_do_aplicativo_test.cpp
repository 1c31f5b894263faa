#include "app/frame/ui/fontes_do_aplicativo.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace narvo;

namespace {

// One process: fontconfig's configuration is process-wide, so the order is the test.
TEST(FontesDoAplicativo, TheBundlesFileMakesRobotoWebResolveToRobotoForThisProcess) {
  const auto arquivo = std::filesystem::path(std::getenv("NARVO_BUNDLE_DIR")) / "data" / shell::kArquivoDasFontes;
  ASSERT_TRUE(std::filesystem::exists(arquivo)) << arquivo;
  EXPECT_NE(shell::familiaResolvida("RobotoWeb"), "Roboto") << "no such family without the file";
  EXPECT_EQ(shell::familiaResolvida("Roboto"), "Roboto") << "the Debian package fonts-roboto-unhinted";

  ASSERT_TRUE(shell::carregarFontesDoAplicativo(arquivo));
  EXPECT_EQ(shell::familiaResolvida("RobotoWeb"), "Roboto");
  EXPECT_EQ(shell::familiaResolvida("DejaVu Sans"), "DejaVu Sans") << "other families are left alone";
}

TEST(FontesDoAplicativo, AMissingFileIsRefused) {
  EXPECT_FALSE(shell::carregarFontesDoAplicativo("/nonexistent/fonts.conf"));
}

}  // namespace
