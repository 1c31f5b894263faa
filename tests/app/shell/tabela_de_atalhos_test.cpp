/*
 * Checks the table of keyboard shortcuts behind the help: how a combination becomes text, which
 * groups and rows exist, and how both depend on the language. The tests ask for the groups with a
 * set of localized texts or with null, then compare titles, descriptions and key caps by position.
 * The caps go through the same text function that the first test pins down, so a failure there can
 * show up in the row checks as well. No window or main loop is involved and the tests share no
 * state.
 */
#include "app/shell/tabela_de_atalhos.hpp"

#include <gtest/gtest.h>

#include "app/l10n/app_locale.hpp"

using namespace narvo;
using namespace narvo::shell;

namespace {

// Flattens a row into one string per alternative, keeping their order, so an expectation checks
// the caps, their joins and the order of the alternatives in one comparison.
std::vector<std::string> textos(const LinhaDeAtalho& linha) {
  std::vector<std::string> t;
  for (const auto& c : linha.alternativas) t.push_back(textoDaCombinacao(c));
  return t;
}

TEST(TabelaDeAtalhos, JoinsCapsWithPlusExceptARangeOfTwoDigits) {
  struct Caso {
    CombinacaoDeTeclas teclas;
    const char* esperado;
  } casos[] = {
      {{"0", "9"}, "0\u20139"},
      {{"Ctrl", "K"}, "Ctrl+K"},
      {{"Ctrl", "0"}, "Ctrl+0"},
      {{"Ctrl", "\u2212"}, "Ctrl+\u2212"},
      {{"Ctrl", "+"}, "Ctrl++"},
      {{"1", "2", "3"}, "1+2+3"},
      {{"10", "9"}, "10+9"},
      {{"\u0663", "9"}, "\u0663+9"},  // a non-ASCII digit is no single decimal digit here
      {{"/"}, "/"},
      {{}, ""},
  };
  // The en dash needs exactly two caps that are both single digits: 0 and 9 give a range, while 1,
  // 2, 3 has three caps and 10, 9 has one cap of two characters, so both fall back to plus signs.
  // An empty combination gives an empty text.
  for (const auto& c : casos) EXPECT_EQ(textoDaCombinacao(c.teclas), c.esperado) << c.esperado;
  EXPECT_TRUE(isSingleDigitKey("7"));
  EXPECT_FALSE(isSingleDigitKey("77"));
  EXPECT_FALSE(isSingleDigitKey("K"));
  EXPECT_FALSE(isSingleDigitKey(""));
}

TEST(TabelaDeAtalhos, HasTheFourGroupsWithTheirRowsInEnglish) {
  auto t = l10n::lookupAppLocalizations(l10n::AppLocale("en"));
  const auto grupos = gruposDeAtalhos(t.get());
  // The size checks are ASSERTs because the lines after them index by position; a short list must
  // end the test instead of being read past its end.
  ASSERT_EQ(grupos.size(), 4u);
  EXPECT_EQ(grupos[0].titulo, t->shortcutGroupGeneral());
  EXPECT_EQ(grupos[1].titulo, t->shortcutGroupSections());
  EXPECT_EQ(grupos[2].titulo, t->shortcutGroupPlayer());
  EXPECT_EQ(grupos[3].titulo, t->shortcutGroupLiveTv());

  const auto& geral = grupos[0].linhas;
  ASSERT_EQ(geral.size(), 8u);
  EXPECT_EQ(textos(geral[0]), (std::vector<std::string>{"Ctrl+K", "Ctrl+F", "/"}));
  EXPECT_EQ(textos(geral[1]), (std::vector<std::string>{"Alt+\u2190", "Esc"}));
  EXPECT_EQ(textos(geral[2]), (std::vector<std::string>{"Alt+\u2192"}));
  EXPECT_EQ(textos(geral[3]), (std::vector<std::string>{"F5", "Ctrl+R"}));
  EXPECT_EQ(textos(geral[4]), (std::vector<std::string>{"Ctrl+B"}));
  EXPECT_EQ(textos(geral[5]), (std::vector<std::string>{"F11"}));
  EXPECT_EQ(textos(geral[6]), (std::vector<std::string>{"Ctrl++", "Ctrl+\u2212", "Ctrl+0"}));
  EXPECT_EQ(textos(geral[7]), (std::vector<std::string>{"Ctrl+/", "F1"}));

  const auto& secoes = grupos[1].linhas;
  ASSERT_EQ(secoes.size(), 8u);
  const SecaoDesktop ordem[] = {SecaoDesktop::inicio, SecaoDesktop::aoVivo, SecaoDesktop::filmes,
                                SecaoDesktop::series, SecaoDesktop::jogos, SecaoDesktop::minhaLista,
                                SecaoDesktop::downloads, SecaoDesktop::configuracoes};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(secoes[i].descricao, rotuloDaSecao(t.get(), ordem[i]));
    // The first seven sections take the digits from 1, so i = 0 expects Ctrl+1 and i = 6 expects
    // Ctrl+7. The last one, i = 7, is the settings section and expects Ctrl+, instead of an eighth
    // digit.
    EXPECT_EQ(textos(secoes[i]), (std::vector<std::string>{i < 7 ? "Ctrl+" + std::to_string(i + 1) : "Ctrl+,"}));
  }

  const auto& player = grupos[2].linhas;
  ASSERT_EQ(player.size(), 13u);
  EXPECT_EQ(textos(player[0]), (std::vector<std::string>{"Space", "K"}));
  EXPECT_EQ(textos(player[2]), (std::vector<std::string>{"Shift+\u2192"}));
  EXPECT_EQ(textos(player[10]), (std::vector<std::string>{"0\u20139"}));
  EXPECT_EQ(textos(player[12]), (std::vector<std::string>{"Esc"}));
  const auto& aoVivo = grupos[3].linhas;
  ASSERT_EQ(aoVivo.size(), 6u);
  EXPECT_EQ(textos(aoVivo[0]), (std::vector<std::string>{"PgUp", "PgDn"}));
  EXPECT_EQ(textos(aoVivo[1]), (std::vector<std::string>{"0\u20139"}));
  EXPECT_EQ(textos(aoVivo[3]), (std::vector<std::string>{"\u2190", "\u2192"}));

  // One message for each meaning shared between the groups.
  EXPECT_EQ(geral[5].descricao, player[5].descricao) << "full screen";
  EXPECT_EQ(player[5].descricao, aoVivo[5].descricao);
  EXPECT_EQ(player[3].descricao, aoVivo[3].descricao) << "volume";
  EXPECT_EQ(player[4].descricao, aoVivo[4].descricao) << "mute";

  const auto mouse = grupoDoMouse(t.get());
  EXPECT_EQ(mouse.titulo, t->shortcutGroupMouse());
  for (const auto& dica : mouse.dicas) EXPECT_FALSE(dica.empty());
}

TEST(TabelaDeAtalhos, AnotherLanguageChangesTheTextsAndTheSpaceCapButNoOtherCap) {
  // The handle to the texts is a temporary that ends with this statement, while the groups are
  // read until the end of the test, so they must not depend on it afterwards.
  auto en = gruposDeAtalhos(l10n::lookupAppLocalizations(l10n::AppLocale("en")).get());
  auto de = gruposDeAtalhos(l10n::lookupAppLocalizations(l10n::AppLocale("de")).get());
  ASSERT_EQ(en.size(), de.size());
  EXPECT_NE(en[0].titulo, de[0].titulo);
  EXPECT_NE(en[2].linhas[0].alternativas[0], de[2].linhas[0].alternativas[0]) << "the space key's name";
  for (std::size_t g = 0; g < en.size(); ++g) {
    ASSERT_EQ(en[g].linhas.size(), de[g].linhas.size());
    for (std::size_t l = 0; l < en[g].linhas.size(); ++l) {
      EXPECT_NE(en[g].linhas[l].descricao, "");
      // Row 0 of group 2 is the space key, whose cap is a word and so differs between the
      // languages, as checked above. The other rows must have identical caps in both.
      if (g == 2 && l == 0) continue;
      EXPECT_EQ(en[g].linhas[l].alternativas, de[g].linhas[l].alternativas) << g << "/" << l;
    }
  }
}

// Without a set the help shows the built-in texts, which are the Brazilian set's, cap for cap.
TEST(TabelaDeAtalhos, WithoutASetShowsTheBrazilianTexts) {
  const auto br = l10n::lookupAppLocalizations(l10n::AppLocale("pt", "BR"));
  const auto embutidos = gruposDeAtalhos(nullptr);
  const auto brasileiros = gruposDeAtalhos(br.get());
  ASSERT_EQ(embutidos.size(), brasileiros.size());
  // Titles, descriptions and caps are compared separately, so a text that drifts from the
  // Brazilian set is reported with its group and row index, such as 2/0 for the first player row.
  for (std::size_t g = 0; g < embutidos.size(); ++g) {
    EXPECT_EQ(embutidos[g].titulo, brasileiros[g].titulo);
    ASSERT_EQ(embutidos[g].linhas.size(), brasileiros[g].linhas.size());
    for (std::size_t l = 0; l < embutidos[g].linhas.size(); ++l) {
      EXPECT_EQ(embutidos[g].linhas[l].descricao, brasileiros[g].linhas[l].descricao) << g << "/" << l;
      EXPECT_EQ(embutidos[g].linhas[l].alternativas, brasileiros[g].linhas[l].alternativas) << g << "/" << l;
    }
  }
  const auto mouse = grupoDoMouse(nullptr);
  EXPECT_EQ(mouse.titulo, grupoDoMouse(br.get()).titulo);
  EXPECT_EQ(mouse.dicas, grupoDoMouse(br.get()).dicas);
}

}  // namespace
