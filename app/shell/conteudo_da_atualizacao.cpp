/*
 * Chooses what the update dialog shows, using functions that keep no state: the notes text comes
 * from the manifest, and the box and buttons from the phase.
 */
#include "app/shell/conteudo_da_atualizacao.hpp"

#include "app/l10n/app_locale.hpp"

namespace narvo::shell {

namespace {
// Trims both ends: two spaces, "a b" and a newline give first 2, last 4, length 3. Blank text
// returns early, since substr would throw on npos.
std::string aparado(const std::string& texto) {
  constexpr std::string_view kEspacos = " \t\r\n\f\v";
  const auto inicio = texto.find_first_not_of(kEspacos);
  if (inicio == std::string::npos) return {};
  return texto.substr(inicio, texto.find_last_not_of(kEspacos) - inicio + 1);
}
}  // namespace

std::string notasDaAtualizacao(const core::ManifestoDaAtualizacao& manifesto, std::string_view codigoDoIdioma) {
  const std::string idioma = codigoDoIdioma.empty() ? std::string() : l10n::AppLocale(codigoDoIdioma).languageCode();
  for (const std::string& codigo : {idioma, std::string("pt"), std::string("en")}) {
    if (codigo.empty()) continue;
    auto it = manifesto.notas.find(codigo);
    // The first entry found ends the search even if it trims to nothing; mostraCaixaDeNotas then
    // hides the box.
    if (it != manifesto.notas.end()) return aparado(it->second);
  }
  return {};
}

bool mostraCaixaDeNotas(core::FaseDaAtualizacao fase, const std::string& notas) {
  return !notas.empty() && fase != core::FaseDaAtualizacao::baixando && fase != core::FaseDaAtualizacao::instalando;
}

UpdateButtons botoesDaAtualizacao(core::FaseDaAtualizacao fase) {
  switch (fase) {
    case core::FaseDaAtualizacao::baixando: return UpdateButtons::cancelar;
    case core::FaseDaAtualizacao::instalando: return UpdateButtons::nenhum;
    case core::FaseDaAtualizacao::falhou: return UpdateButtons::sairETentarDeNovo;
    default: return UpdateButtons::sairEAtualizar;
  }
}

}  // namespace narvo::shell
