#pragma once
// What the sports agenda page and its cards share: their texts, the crests and the dots. Main
// thread.
#include <optional>
#include <string>

namespace Gtk {
class Box;
}
namespace narvo::l10n {
class AppLocalizations;
}
namespace narvo::ui_kit {
class ImagemDoConteudo;
struct Cor;
}  // namespace narvo::ui_kit

namespace narvo::browse::detail {

const l10n::AppLocalizations* textosDaAgendaAtual();

struct TextosDaAgenda {
  std::string titulo, recarregar, tentarDeNovo, erro, semJogos, semJogosNoFiltro, versus;
};
TextosDaAgenda textosDaAgenda();

// A small logo or crest, contained, with a faint icon while there is none.
ui_kit::ImagemDoConteudo* escudo(const std::optional<std::string>& url, double lado, const std::string& icone);

Gtk::Box* ponto(double lado, const ui_kit::Cor& cor);

}  // namespace narvo::browse::detail
