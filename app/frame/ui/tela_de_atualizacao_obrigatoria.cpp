/*
 * Builds a centred column of icon, title, hidden notice and button, and runs the injected update
 * action from it. Both the button press and the first map lead to verificar(), which detaches the
 * coroutine executar() unless a check is already running. ocupada_ ties them together: it is set
 * before the action is awaited, cleared after it, and passed on to the button by aplicarEstado().
 * Code that resumes later checks a lifetime token before touching the widget, which may be gone by
 * then.
 */
#include "app/frame/ui/tela_de_atualizacao_obrigatoria.hpp"

#include <glibmm/main.h>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/l10n/localized_text.hpp"
#include "app/ui_kit/ui/botoes.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"

namespace narvo::frame {

using M = l10n::GeneratedMessages;

TelaDeAtualizacaoObrigatoria::TelaDeAtualizacaoObrigatoria(AcaoDeAtualizar acao, bool verificarAoAbrir,
                                                           std::function<std::string()> textoDoAviso)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      acao_(std::move(acao)),
      verificarAoAbrir_(verificarAoAbrir),
      textoDoAviso_(std::move(textoDoAviso)) {
  set_name("tela-de-atualizacao-obrigatoria");
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_CENTER);

  icone_ = ui_kit::criarIcone("system_update_alt", 56);
  icone_->set_name("icone-da-atualizacao");
  titulo_.set_name("titulo-da-atualizacao");
  titulo_.set_text(
      l10n::localizedOr(&M::versionNoLongerSupported,
                        "Esta versão não é mais suportada. Atualize para continuar usando o Narvo Player."));
  titulo_.set_justify(Gtk::JUSTIFY_CENTER);
  titulo_.set_line_wrap(true);
  titulo_.set_max_width_chars(48);
  aviso_.set_name("aviso-da-atualizacao");
  aviso_.set_text(l10n::localizedOr(&M::updateDownloadFailed, "Não foi possível baixar a atualização. Tente de novo."));
  aviso_.set_justify(Gtk::JUSTIFY_CENTER);
  aviso_.set_line_wrap(true);
  aviso_.set_halign(Gtk::ALIGN_CENTER);
  // Keeps the show_all_children() below, or a show_all() from a parent, from revealing the notice
  // before a check has ended without an offer.
  aviso_.set_no_show_all(true);
  aviso_.definirLarguraMaxima(static_cast<int>(core::scaled(kLarguraMaximaDaAtualizacao)));

  ui_kit::ButtonOptions opcoes;
  opcoes.label = l10n::localizedOr(&M::updateNowAction, "Atualizar agora");
  opcoes.icon = "system_update_alt";
  opcoes.variant = ui_kit::VarianteDoBotao::primario;
  if (acao_) opcoes.onPressed = [this] { verificar(); };
  botao_ = Gtk::manage(new ui_kit::BotaoDesktop(std::move(opcoes)));
  botao_->set_name("botao-atualizar-agora");
  botao_->set_halign(Gtk::ALIGN_CENTER);

  pack_start(*icone_, Gtk::PACK_SHRINK);
  pack_start(titulo_, Gtk::PACK_SHRINK);
  pack_start(aviso_, Gtk::PACK_SHRINK);
  // The button's own widget takes no stylesheet margin: a row carries the gap.
  auto* linha = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL));
  linha->set_name("linha-do-botao-de-atualizacao");
  linha->set_halign(Gtk::ALIGN_CENTER);
  linha->pack_start(*botao_, Gtk::PACK_SHRINK);
  pack_start(*linha, Gtk::PACK_SHRINK);
  show_all_children();
  aviso_.hide();
}

TelaDeAtualizacaoObrigatoria::~TelaDeAtualizacaoObrigatoria() = default;

void TelaDeAtualizacaoObrigatoria::on_map() {
  Gtk::Box::on_map();
  if (!verificarAoAbrir_) return;
  // Cleared before the check is scheduled, so hiding and mapping the screen again does not start a
  // second automatic check.
  verificarAoAbrir_ = false;
  // After the first frame: the screen is on show before the check starts.
  ui_kit::afterFrame(*this, [this, viva = vida_.token()] {
    if (viva) verificar();
  });
}

void TelaDeAtualizacaoObrigatoria::verificar() {
  if (ocupada_ || !acao_) return;
  core::detach(executar(this, vida_.token()), "TelaDeAtualizacaoObrigatoria");
}

// Static, with the pointer and the token as parameters: both are kept in the coroutine's frame, so
// the token can still be read after the widget is destroyed.
core::Task<void> TelaDeAtualizacaoObrigatoria::executar(TelaDeAtualizacaoObrigatoria* tela, core::LifetimeToken viva) {
  tela->ocupada_ = true;
  tela->aviso_.hide();
  tela->aplicarEstado();
  // The copy in the coroutine's frame keeps the callable and its captures alive if the screen is
  // destroyed during the await.
  auto acao = tela->acao_;
  bool oferecida = false;
  try {
    oferecida = co_await acao();
  } catch (...) {
    // A throwing action ends like one that found nothing, so the busy state below is still cleared
    // and the button can be pressed again.
    oferecida = false;
  }
  if (!viva) co_return;  // the demand cleared meanwhile and took the screen with it
  tela->ocupada_ = false;
  // Without textoDoAviso_ the text set in the constructor stays.
  if (!oferecida && tela->textoDoAviso_) tela->aviso_.set_text(tela->textoDoAviso_());
  tela->aviso_.set_visible(!oferecida);
  tela->aplicarEstado();
}

void TelaDeAtualizacaoObrigatoria::aplicarEstado() { botao_->definirOcupado(ocupada_); }

}  // namespace narvo::frame
