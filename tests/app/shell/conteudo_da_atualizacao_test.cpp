/*
 * Checks two decisions behind the update dialog: which release note text to show, and which
 * buttons and notes box go with each phase. Both are plain functions of their arguments, so tables
 * of cases cover them without any window.
 */
#include "app/shell/conteudo_da_atualizacao.hpp"

#include <gtest/gtest.h>

using namespace narvo;
using namespace narvo::shell;
using core::FaseDaAtualizacao;

namespace {

core::ManifestoDaAtualizacao comNotas(std::map<std::string, std::string> notas) {
  core::ManifestoDaAtualizacao m;
  m.versionName = "2.0";
  m.notas = std::move(notas);
  return m;
}

// The lookup tries the requested language, then pt, then en, and stops at the first key that
// exists, even when its text is empty. French with pt and en present gives the pt text; French
// with only es gives an empty string. Surrounding whitespace is trimmed.
TEST(ConteudoDaAtualizacao, NotesFollowTheLanguageThenPortugueseThenEnglish) {
  struct Caso {
    std::map<std::string, std::string> notas;
    const char* idioma;
    const char* esperado;
  } casos[] = {
      {{{"en", "English text"}}, "de", "English text"},
      {{{"pt", "a"}, {"en", "b"}}, "fr", "a"},
      {{{"de", "  deutsch \n"}, {"pt", "a"}}, "de", "deutsch"},
      {{{"de", ""}, {"en", "b"}}, "de", ""},          // present though empty: no box
      {{{"he", "shalom"}, {"en", "b"}}, "iw", "shalom"},  // the deprecated code in its current form
      {{{"id", "halo"}}, "in", "halo"},
      {{}, "en", ""},
      {{{"es", "hola"}}, "fr", ""},
  };
  for (const auto& c : casos) EXPECT_EQ(notasDaAtualizacao(comNotas(c.notas), c.idioma), c.esperado) << c.idioma;
}

TEST(ConteudoDaAtualizacao, ButtonsAndNotesPerPhase) {
  struct Caso {
    FaseDaAtualizacao fase;
    UpdateButtons botoes;
    bool notas;
  } casos[] = {
      {FaseDaAtualizacao::disponivel, UpdateButtons::sairEAtualizar, true},
      {FaseDaAtualizacao::baixando, UpdateButtons::cancelar, false},
      {FaseDaAtualizacao::instalando, UpdateButtons::nenhum, false},
      {FaseDaAtualizacao::falhou, UpdateButtons::sairETentarDeNovo, true},
      {FaseDaAtualizacao::procurando, UpdateButtons::sairEAtualizar, true},
      {FaseDaAtualizacao::emDia, UpdateButtons::sairEAtualizar, true},
      {FaseDaAtualizacao::ociosa, UpdateButtons::sairEAtualizar, true},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(botoesDaAtualizacao(c.fase), c.botoes) << core::textoDaFase(c.fase);
    EXPECT_EQ(mostraCaixaDeNotas(c.fase, "notes"), c.notas) << core::textoDaFase(c.fase);
    // Empty notes hide the box in every phase, including those that would show it.
    EXPECT_FALSE(mostraCaixaDeNotas(c.fase, ""));
  }
}

}  // namespace
