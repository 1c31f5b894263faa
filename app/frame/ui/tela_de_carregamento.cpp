/*
 * Shows the progress of one account's loading run and lets the user close it or try again. The
 * constructor builds the widgets and subscribes to estado_, which owns the run; from then on data
 * flows one way, from its progress notifier to mostrar() and from its time-out callback to
 * mostrarEsgotado(). The buttons only call back into estado_ and leave the widgets alone. The run
 * itself starts once, from an idle callback queued by the first on_map().
 */
#include "app/frame/ui/tela_de_carregamento.hpp"

#include <glibmm/main.h>

#include <string>
#include <utility>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/frame/ui/moldura_da_marca.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/l10n/localized_text.hpp"
#include "app/settings/regras_das_fontes.hpp"
#include "app/ui_kit/cores.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"

namespace narvo::frame {

TelaDeCarregamento::TelaDeCarregamento(LoadingDependencies deps, catalogue::XtreamAccount conta, bool temCache,
                                       LoadingActions acoes)
    : estado_(std::move(deps), std::move(conta), temCache, std::move(acoes)) {
  set_name("tela_de_carregamento");
  auto t = l10n::currentLocalizations();
  auto* cartao = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, core::scaledPx(12)));
  // 360 logical pixels wide at least; -1 leaves the height to the content.
  cartao->set_size_request(core::scaledPx(360), -1);
  cartao->set_halign(Gtk::ALIGN_CENTER);
  nome_.set_text(settings::accountDisplayName(estado_.conta()));
  nome_.set_name("carregamento_nome");
  // With the single-line mode below, a long account name is cut with an ellipsis instead of
  // widening or heightening the card.
  nome_.set_ellipsize(Pango::ELLIPSIZE_END);
  nome_.set_single_line_mode(true);
  ui_kit::estiloDoTexto(nome_, ui_kit::paleta::textoClaro, 20, 600);
  cartao->pack_start(nome_, Gtk::PACK_SHRINK);
  barra_ = Gtk::manage(new ui_kit::BarraDeProgressoDesktop(0.0, false));
  cartao->pack_start(*barra_, Gtk::PACK_SHRINK);
  auto* linha = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, core::scaledPx(10)));
  texto_.set_xalign(0);
  texto_.set_hexpand(true);
  texto_.set_ellipsize(Pango::ELLIPSIZE_END);
  texto_.set_single_line_mode(true);
  texto_.set_name("carregamento_texto");
  ui_kit::estiloDoTexto(texto_, ui_kit::paleta::textoSuave, 13);
  porcentagem_.set_name("carregamento_porcentagem");
  // "tnum" asks the font for digits of equal width, so the progress text beside the percentage
  // does not shift with every new figure.
  ui_kit::estiloProprio(porcentagem_, "color: " + ui_kit::paleta::textoSuave.css() +
                                          "; font-feature-settings: \"tnum\"; font-size: " +
                                          std::to_string(core::scaledPx(13)) + "px;");
  linha->pack_start(texto_, true, true);
  linha->pack_start(porcentagem_, Gtk::PACK_SHRINK);
  cartao->pack_start(*linha, Gtk::PACK_SHRINK);

  // Shown when the run gave up: why, and a way to try again.
  esgotada_.set_name("carregamento_esgotado");
  esgotada_.set_spacing(core::scaledPx(12));
  // The show_all() at the end of the constructor skips this box and everything in it, so it stays
  // hidden until mostrarEsgotado() shows it.
  esgotada_.set_no_show_all(true);
  avisoEsgotado_.set_name("carregamento_aviso_esgotado");
  avisoEsgotado_.set_text(l10n::localizedOr(
      t, &l10n::GeneratedMessages::loadingTookTooLong,
      "O carregamento está demorando demais. Verifique sua conexão e tente de novo."));
  avisoEsgotado_.set_line_wrap(true);
  // Keeps the label's natural width tiny, so the long sentence wraps at the width the card gives
  // it instead of stretching the card.
  avisoEsgotado_.set_max_width_chars(1);
  avisoEsgotado_.set_xalign(0);
  ui_kit::estiloDoTexto(avisoEsgotado_, ui_kit::Cor{255, 180, 174, 1.0}, 13.5);
  esgotada_.pack_start(avisoEsgotado_, Gtk::PACK_SHRINK);
  ui_kit::ButtonOptions r;
  r.label = l10n::localizedOr(t, &l10n::GeneratedMessages::retryAction, "Tentar novamente");
  r.icon = "refresh";
  r.expanded = true;
  // Does not hide the box itself: mostrarEsgotado() does that when estado_ reports that timedOut()
  // has changed.
  r.onPressed = [this] { estado_.retry(); };
  auto* repetir = Gtk::manage(new ui_kit::BotaoDesktop(std::move(r)));
  repetir->set_name("carregamento_tentar_de_novo");
  esgotada_.pack_start(*repetir, Gtk::PACK_SHRINK);
  cartao->pack_start(esgotada_, Gtk::PACK_SHRINK);
  auto* moldura = Gtk::manage(new MolduraDaMarca(cartao, true));
  add(*moldura);

  ui_kit::ButtonOptions o;
  o.label = l10n::localizedOr(t, &l10n::GeneratedMessages::closeAction, "Fechar");
  o.icon = "close";
  o.variant = ui_kit::VarianteDoBotao::fantasma;
  o.onPressed = [this] { estado_.pular(); };
  auto* fechar = Gtk::manage(new ui_kit::BotaoDesktop(std::move(o)));
  fechar->set_name("carregamento_fechar");
  fechar->set_halign(Gtk::ALIGN_START);
  fechar->set_valign(Gtk::ALIGN_START);
  fechar->set_margin_start(core::scaledPx(24));
  fechar->set_margin_top(core::scaledPx(20));
  add_overlay(ui_kit::comFolgaParaOAnel(*fechar));
  show_all();
  // From here each progress change reaches mostrar(). The connection is kept in a member so that
  // the destructor can cut it.
  ligacao_ = ui_kit::NotifierConnection(estado_.progressoExibido(), estado_.progressoExibido().addListener([this] { mostrar(); }));
  estado_.onTimedOutChanged = [this] { mostrarEsgotado(); };
  // Fills the text, the percentage and the bar from the current value, without waiting for the
  // first notification.
  mostrar();
}

void TelaDeCarregamento::mostrarEsgotado() {
  if (estado_.timedOut()) {
    // The children were skipped by the constructor's show_all(), and show_all() on the box itself
    // would do nothing because of its no-show-all flag, so each child is shown on its own.
    for (auto* filho : esgotada_.get_children()) filho->show_all();
    esgotada_.show();
  } else {
    esgotada_.hide();
  }
}

// The listener captures this and writes to the labels and the bar, so it is cut before any member
// is destroyed.
TelaDeCarregamento::~TelaDeCarregamento() { ligacao_.disconnect(); }

void TelaDeCarregamento::on_map() {
  Gtk::Overlay::on_map();
  if (iniciado_) return;
  // Set before the callback is queued, so a second map cannot queue another run. track_obj ties
  // the callback to this widget: if the widget is destroyed first, the queued call does nothing.
  iniciado_ = true;
  // After the first frame.
  Glib::signal_idle().connect_once(
      sigc::track_obj([this] { core::detach(estado_.iniciarCarregamento(), "TelaDeCarregamento.iniciarCarregamento"); },
                      *this),
      ui_kit::kAfterEventPriority);
}

void TelaDeCarregamento::mostrar() {
  const catalogue_data::PreloadProgress& p = estado_.progressoExibido().value();
  std::string texto = p.text;
  // A progress step without a text of its own shows the general loading message, looked up at each
  // call in the message set then current.
  if (texto.empty()) {
    auto t = l10n::currentLocalizations();
    texto = l10n::localizedOr(t, &l10n::GeneratedMessages::loadingStatus, "Carregando...");
  }
  texto_.set_text(texto);
  porcentagem_.set_text(std::to_string(p.percent()) + "%");
  barra_->definirValor(p.fraction());
}

}  // namespace narvo::frame
