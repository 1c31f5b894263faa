#pragma once
// What the app-update dialog shows for a state of the self-update service: the release notes
// in the interface language (with its fallbacks) and the buttons of each phase. Pure; any thread.
#include <string>
#include <string_view>

#include "app/core/update/atualizacao_do_app.hpp"

namespace narvo::shell {

// The "notas" entry of the language (deprecated codes in their current form: "iw" is "he"),
// else "pt", else "en", else empty; an entry counts even when its text is empty. Trimmed.
std::string notasDaAtualizacao(const core::ManifestoDaAtualizacao& manifesto, std::string_view codigoDoIdioma);

// The notes box shows when there are notes, except while downloading or installing.
bool mostraCaixaDeNotas(core::FaseDaAtualizacao fase, const std::string& notas);

enum class UpdateButtons {
  cancelar,          // downloading: cancel only
  nenhum,            // installing
  sairEAtualizar,    // exit, and update now (download icon)
  sairETentarDeNovo  // after a failure: exit, and retry (refresh icon)
};
UpdateButtons botoesDaAtualizacao(core::FaseDaAtualizacao fase);

}  // namespace narvo::shell
