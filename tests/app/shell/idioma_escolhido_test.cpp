/*
 * Checks how the stored language setting becomes a forced locale, and which supported locale is
 * then in force. An empty setting or "auto" forces nothing and leaves the choice to the system
 * locale.
 */
#include "app/shell/idioma_escolhido.hpp"

#include <gtest/gtest.h>

using namespace narvo;

namespace {

// Unknown codes are still passed on as forced locales; only the later resolution replaces them. So
// en_GB is forced as en_GB but ends as en, while pt_BR has its own entry and stays.
TEST(IdiomaEscolhido, MapsTheLanguageSettingToTheForcedLocaleAndTheOneInForce) {
  struct Caso {
    const char* codigo;
    std::optional<l10n::AppLocale> forcado;
    const char* emVigor;  // after resolution against the 26 locales (system locale: en)
  } casos[] = {
      {"auto", std::nullopt, "en"},
      {"", std::nullopt, "en"},
      {"de", l10n::AppLocale("de"), "de"},
      {"zh", l10n::AppLocale("zh"), "zh"},
      {"ar", l10n::AppLocale("ar"), "ar"},
      {"pt_BR", l10n::AppLocale("pt", "BR"), "pt_BR"},
      {"pt_PT", l10n::AppLocale("pt", "PT"), "pt_PT"},
      {"pt", l10n::AppLocale("pt"), "pt"},
      {"en_GB", l10n::AppLocale("en", "GB"), "en"},  // a country without its own set
      {"xx", l10n::AppLocale("xx"), "en"},            // junk
      {"xx_YY", l10n::AppLocale("xx", "YY"), "en"},
  };
  for (const auto& c : casos) {
    auto forcado = shell::idiomaEscolhido(c.codigo);
    EXPECT_EQ(forcado, c.forcado) << c.codigo;
    // English stands in for the system locale, which keeps the result independent of the machine
    // running the test.
    auto candidato = forcado ? forcado : std::optional<l10n::AppLocale>(l10n::AppLocale("en"));
    EXPECT_EQ(l10n::resolveAppLocale(candidato, shell::locaisSuportados()).name(), c.emVigor) << c.codigo;
  }
}

TEST(IdiomaEscolhido, TheFramesOfferTheTwentySixLocalesInOrder) {
  std::string nomes;
  for (const auto& l : shell::locaisSuportados()) nomes += l.name() + " ";
  EXPECT_EQ(nomes, "ar bn de en es fr hi id it ja jv ko mr pa pt pt_BR pt_PT ru sw ta te th tr ur vi zh ");
}

}  // namespace
