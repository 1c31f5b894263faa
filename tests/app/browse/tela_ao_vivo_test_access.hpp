/*
 * Opens the private state of a TelaAoVivo to window tests through static functions, with no state
 * of its own. The page under test goes in as the argument. The reference results are views of the
 * live page, so they show later changes and must not be used once the page is destroyed. The rest
 * come back by value: the filter text, the flags and some widget pointers.
 */
#pragma once
// The live TV page's state and parts as the window tests reach them: test support, outside the
// product class.
#include <gtkmm/entry.h>
#include <gtkmm/label.h>

#include <optional>
#include <string>
#include <vector>

#include "app/browse/live_watch_tracker.hpp"
#include "app/browse/ui/barra_do_player_ao_vivo.hpp"
#include "app/browse/ui/cabecalho_da_pasta.hpp"
#include "app/browse/ui/tela_ao_vivo.hpp"

namespace narvo::browse::test {

struct TelaAoVivoTestAccess {
  using Screen = TelaAoVivo;
  static const std::string& currentFolder(const Screen& s) { return s.pastaAtual_; }
  // Calls the page's own filtro() and returns a string by value, so a test that waits for a new
  // filter has to call this again.
  static std::string filter(const Screen& s) { return s.filtro(); }
  static const std::optional<catalogue::ContentItem>& selectedChannel(const Screen& s) { return s.canalSelecionado_; }
  static bool playing(const Screen& s) { return s.tocando_; }
  static bool watching(const Screen& s) { return s.assistindo_; }
  static bool interceptingBack(const Screen& s) { return s.interceptandoVoltar_; }
  static const PastasDesbloqueadas& unlockedFolders(const Screen& s) { return s.pastasDesbloqueadas_; }
  static bool showsFolders(const Screen& s) { return s.mostraPastas(); }
  static const std::vector<EntradaDaPasta>& entries(const Screen& s) { return s.entradas_; }
  // Dereferences the page's pointer unchecked, as the other widget accessors with a star do, so
  // the page must already have built that part.
  static ui_kit::VirtualGrid& folderList(Screen& s) { return *s.pastas_; }
  static ui_kit::VirtualGrid& channelList(Screen& s) { return *s.canais_; }
  static Gtk::Entry& filterField(Screen& s) { return s.campoDoFiltro(); }
  static CabecalhoDaPasta& header(Screen& s) { return *s.cabecalho_; }
  static playback::PlayerVideoView& video(Screen& s) { return *s.video_; }
  static BarraDoPlayerAoVivo& bar(Screen& s) { return *s.barra_; }
  static bool barVisible(const Screen& s) { return s.barraVisivel(); }
  static Gtk::Widget& videoArea(Screen& s) { return s.areaDoVideo_; }
  // Returned as the raw pointer the page holds, like the two buttons below, so a test can compare
  // it with null before using it.
  static Gtk::Widget* guideCard(const Screen& s) { return s.cartao_; }
  static ui_kit::BotaoDesktop* favouriteButton(const Screen& s) { return s.favorito_; }
  static ui_kit::BotaoDesktop* fullscreenButton(const Screen& s) { return s.telaCheiaBotao_; }
  static const Gtk::Label& channelName(const Screen& s) { return s.nome_; }
  static const Gtk::Label& channelDetails(const Screen& s) { return s.detalhes_; }
  static LiveWatchTracker& tracker(Screen& s) { return *s.rastreador_; }
};

}  // namespace narvo::browse::test
