/*
 * Forwards each window call of the player to the desktop window service and hands back that
 * service's own answer or task, with no state or waiting added. The service's full header is
 * needed here because the class header only forward-declares it.
 */
#include "app/playback/janela_do_player_desktop.hpp"

#include "app/shell/janela_desktop.hpp"

namespace narvo::playback {

bool JanelaDoPlayerDesktop::telaCheia() const { return janela_.telaCheia(); }
bool JanelaDoPlayerDesktop::miniPlayer() const { return janela_.miniPlayer(); }
core::Task<void> JanelaDoPlayerDesktop::definirTitulo(std::string titulo) { return janela_.definirTitulo(std::move(titulo)); }
core::Task<void> JanelaDoPlayerDesktop::definirTelaCheia(bool telaCheia) { return janela_.definirTelaCheia(telaCheia); }
core::Task<void> JanelaDoPlayerDesktop::alternarTelaCheia() { return janela_.alternarTelaCheia(); }
core::Task<void> JanelaDoPlayerDesktop::abrirMiniPlayer() { return janela_.abrirMiniPlayer(); }
core::Task<void> JanelaDoPlayerDesktop::sairDoMiniPlayer() { return janela_.sairDoMiniPlayer(); }

}  // namespace narvo::playback
