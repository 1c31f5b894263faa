/*
 * Holds a details page's scroll view with the back button floating over it, and keeps sizes that
 * were set in code in step with the UI scale. A scale change reaches seguirAEscala through the
 * metrics listener, which queues an idle turn that builds the button again and then lets the page
 * rebuild through aoMudarDeEscala. escala_ is the scale the present button was built at, and
 * decides whether a rebuild is due.
 */
#include "app/browse/ui/moldura_dos_detalhes.hpp"

#include <glibmm/main.h>

#include <cmath>
#include <utility>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/l10n/localized_text.hpp"
#include "app/ui_kit/cores.hpp"
#include "app/ui_kit/ui/botoes.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"

namespace narvo::browse {

namespace {

std::string textoDeVoltar() {
  auto t = l10n::currentLocalizations();
  return l10n::localizedOr(t, &l10n::GeneratedMessages::backAction, "Voltar") + "   Esc";
}

}  // namespace

MolduraDosDetalhes::MolduraDosDetalhes(std::string nome, std::function<void()> voltar)
    : acaoDeVoltar_(std::move(voltar)) {
  set_name(nome);
  ui_kit::fundoArredondado(*this, ui_kit::paleta::fundoDaTela, 0);
  rolagem_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  rolagem_.add(conteudo_);
  add(rolagem_);
  suave_ = std::make_unique<ui_kit::RolagemSuaveDesktop>(rolagem_, Gtk::ORIENTATION_VERTICAL, 1.0);
  construirVoltar();
  show_all();
  if (auto* b = core::ScaledAppBinding::instanceOrNull())
    ouvinteDaEscala_ = b->addMetricsListener([this](const core::ViewConfiguration&) { seguirAEscala(); });
}

MolduraDosDetalhes::~MolduraDosDetalhes() {
  // A rebuild still waiting in the idle queue finds its token dead and returns before touching the
  // page.
  vidaDaMoldura_.revoke();
  if (auto* b = core::ScaledAppBinding::instanceOrNull(); b && ouvinteDaEscala_) b->removeMetricsListener(ouvinteDaEscala_);
}

void MolduraDosDetalhes::construirVoltar() {
  escala_ = core::currentUiScale();
  conteudo_.set_margin_bottom(core::scaledPx(56));
  // Read while the old button is still in place; the new one takes the focus back at the end.
  const bool tinhaFoco = voltar_ && voltar_->has_focus();
  if (voltar_) {
    Gtk::Container::remove(*voltar_);  // managed: removing it frees it
    voltar_ = nullptr;
  }
  ui_kit::IconButtonOptions o;
  o.icon = "arrow_back";
  o.tooltip = textoDeVoltar();
  o.onPressed = [this] {
    if (acaoDeVoltar_) acaoDeVoltar_();
  };
  o.size = 40;
  o.iconSize = 22;
  o.overImage = true;
  voltar_ = Gtk::manage(new ui_kit::BotaoDeIconeDesktop(std::move(o)));
  voltar_->set_halign(Gtk::ALIGN_START);
  voltar_->set_valign(Gtk::ALIGN_START);
  voltar_->set_margin_start(core::scaledPx(24));
  voltar_->set_margin_top(core::scaledPx(18));
  add_overlay(ui_kit::comFolgaParaOAnel(*voltar_));
  voltar_->show_all();
  if (tinhaFoco) voltar_->grab_focus();
}

void MolduraDosDetalhes::seguirAEscala() {
  // The pending flag folds several notifications into one rebuild, which reads whatever scale is
  // current by then.
  if (reconstrucaoPendente_ || std::abs(core::currentUiScale() - escala_) < 1e-9) return;
  reconstrucaoPendente_ = true;
  // Not inside the binding's notification (nor a layout pass): on the next idle turn.
  core::LifetimeToken viva = vidaDaMoldura_.token();
  Glib::signal_idle().connect_once([this, viva] {
    if (!viva) return;
    reconstrucaoPendente_ = false;
    // The scale may have returned meanwhile: 1.0 to 1.25 and back to 1.0 leaves nothing to build.
    if (std::abs(core::currentUiScale() - escala_) < 1e-9) return;
    construirVoltar();
    aoMudarDeEscala();
  }, ui_kit::kAfterEventPriority);
}

}  // namespace narvo::browse
