/*
 * Supplies the agenda page and its cards with their texts, falling back to Portuguese when no
 * localizations are loaded, and with managed crest and dot widgets that the container they are
 * added to will own.
 */
#include "app/browse/ui/pecas_da_agenda.hpp"

#include <gtkmm/box.h>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"
#include "app/ui_kit/ui/imagem_do_conteudo.hpp"

namespace narvo::browse::detail {

const l10n::AppLocalizations* textosDaAgendaAtual() { return l10n::currentLocalizations().get(); }

TextosDaAgenda textosDaAgenda() {
  // Both lists fill the struct by position, so they must keep the order of its fields.
  if (auto* t = textosDaAgendaAtual())
    return {t->gamesTitle(), t->refreshAction(), t->retryAction(), t->matchScheduleLoadFailed(),
            t->noMatchesTodayTomorrow(), t->noMatchesInCompetition(), t->matchVersus()};
  return {"Jogos", "Atualizar", "Tentar Novamente", "Não foi possível carregar a agenda de jogos.",
          "Nenhum jogo encontrado para hoje e amanhã.", "Nenhum jogo nesta competição.", "x"};
}

ui_kit::ImagemDoConteudo* escudo(const std::optional<std::string>& url, double lado, const std::string& icone) {
  ui_kit::ImageOptions o;
  // An empty address counts as none, which leaves the marker icon to show.
  o.url = url && !url->empty() ? url : std::nullopt;
  o.largura = lado;
  o.ajuste = ui_kit::ImageFit::contain;
  o.marker.icone = icone;
  o.marker.compacta = true;
  auto* img = Gtk::manage(new ui_kit::ImagemDoConteudo(o));
  img->set_size_request(core::scaledPx(lado), core::scaledPx(lado));
  img->set_valign(Gtk::ALIGN_CENTER);
  return img;
}

Gtk::Box* ponto(double lado, const ui_kit::Cor& cor) {
  auto* p = Gtk::manage(new Gtk::Box());
  p->set_size_request(core::scaledPx(lado), core::scaledPx(lado));
  p->set_valign(Gtk::ALIGN_CENTER);
  // A radius of half the side turns the square into a circle: side 8, radius 4.
  ui_kit::fundoArredondado(*p, cor, lado / 2);
  return p;
}

}  // namespace narvo::browse::detail
