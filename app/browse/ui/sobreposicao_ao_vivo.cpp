/*
 * Draws the live view's bottom overlay and forwards its buttons to the actions given at
 * construction. The constructor builds the whole widget tree once; afterwards definirCanal() fills
 * in the channel and guide texts, and definirEstado() the mute, favourite, list and full-screen
 * marks. The overlay keeps no playback state of its own: a click only calls an action, and the
 * icons change when the owner calls definirEstado().
 */
#include "app/browse/ui/sobreposicao_ao_vivo.hpp"

#include <algorithm>

#include "app/browse/programa_ao_vivo.hpp"
#include "app/core/async/value_notifier.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/l10n/localized_text.hpp"
#include "app/playback/ui/player_icon_button.hpp"
#include "app/playback/ui/player_volume_control.hpp"
#include "app/ui_kit/ui/desenho.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"
#include "app/ui_kit/ui/logo_do_canal_desktop.hpp"
#include "app/ui_kit/ui/tema_do_kit.hpp"

namespace narvo::browse {

using M = l10n::GeneratedMessages;

// Works byte by byte and touches only a to z, so the bytes of UTF-8 accented letters pass through
// intact: "Próximo" becomes "PRóXIMO".
std::string maiusculasAoVivo(std::string t) {
  for (auto& c : t)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return t;
}

// The button handlers call the actions without testing them for empty, so the caller has to fill
// in each one.
SobreposicaoAoVivo::SobreposicaoAoVivo(core::ValueNotifier<double>& volume, l10n::AppLocalizationsPtr t, Acoes a)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL), t_(std::move(t)), a_(std::move(a)) {
  set_name("sobreposicao_ao_vivo");
  set_app_paintable(true);
  set_spacing(core::scaledPx(16));
  const int m = core::scaledPx(28);
  lugarDoLogo_.set_margin_start(m);
  lugarDoLogo_.set_margin_top(core::scaledPx(70));
  lugarDoLogo_.set_margin_bottom(m);
  lugarDoLogo_.set_valign(Gtk::ALIGN_END);
  pack_start(lugarDoLogo_, Gtk::PACK_SHRINK);

  coluna_.set_valign(Gtk::ALIGN_END);
  coluna_.set_margin_bottom(m);
  coluna_.set_margin_end(m);
  coluna_.set_spacing(core::scaledPx(4));
  // These labels and the bar are exempt from show_all(), because the call at the end of the
  // constructor would otherwise show the "no guide" line and the programme lines together.
  // definirCanal() decides which of them appear.
  for (auto* l : {&semGuia_, &agora_, &titulo_, &horario_, &seguinte_}) {
    l->set_xalign(0);
    l->set_ellipsize(Pango::ELLIPSIZE_END);
    l->set_no_show_all(true);
  }
  ui_kit::estiloDoTexto(semGuia_, ui_kit::branco(0.72), 14);
  ui_kit::estiloProprio(agora_, "color: " + kVermelhoAoVivo.css() + "; font-weight: 700; letter-spacing: " +
                                    ui_kit::cssPx(1.2, core::currentUiScale()) + "; font-size: " +
                                    ui_kit::cssPxDeTexto(12, core::currentUiScale()) + ";");
  ui_kit::estiloDoTexto(titulo_, ui_kit::branco(1), 20, 700);
  ui_kit::estiloDoTexto(horario_, ui_kit::branco(0.72), 13);
  ui_kit::estiloDoTexto(seguinte_, ui_kit::branco(0.72), 13);
  barra_.set_margin_top(core::scaledPx(4));
  barra_.set_margin_bottom(core::scaledPx(4));
  barra_.set_no_show_all(true);
  agora_.set_text(maiusculasAoVivo(l10n::localizedOr(t_, &M::guideNow, "Agora")));
  semGuia_.set_text(l10n::localizedOr(t_, &M::noGuideInformation, "Sem informações do guia"));
  for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*>{&semGuia_, &agora_, &titulo_, &horario_, &barra_, &seguinte_})
    coluna_.pack_start(*w, Gtk::PACK_SHRINK);

  auto botao = [](std::string icone, std::string dica, std::function<void()> f) {
    return std::make_unique<playback::PlayerIconButton>(
        playback::PlayerIconButtonOptions{std::move(icone), std::move(dica), std::move(f), 26});
  };
  // The tooltip carries the shortcut after the translated text. Previous goes with Page Down and a
  // step of -1, next with Page Up and +1.
  anterior_ = botao("skip_previous", l10n::localizedOr(t_, &M::previousAction, "Anterior") + "   PgDn",
                    [this] { a_.zapar(-1); });
  proximo_ = botao("skip_next", l10n::localizedOr(t_, &M::nextAction, "Próximo") + "   PgUp", [this] { a_.zapar(+1); });
  volume_ = std::make_unique<playback::PlayerVolumeControl>(
      volume,
      playback::PlayerVolumeControlTexts{l10n::localizedOr(t_, &M::muteAction, "Silenciar"),
                                         l10n::localizedOr(t_, &M::unmuteAction, "Ativar o som")},
      [this](double v) { a_.volume(v); }, [this] { a_.mudo(); });
  favorito_ = botao("star_border", l10n::localizedOr(t_, &M::addToFavorites, "Adicionar aos Favoritos"),
                    [this] { a_.favorito(); });
  lista_ = botao("list", l10n::localizedOr(t_, &M::channelsTitle, "Canais") + "   L", [this] { a_.lista(); });
  mini_ = botao("picture_in_picture_alt", l10n::localizedOr(t_, &M::miniPlayerAction, "Mini player"),
                [this] { a_.mini(); });
  telaCheia_ = botao("fullscreen", l10n::localizedOr(t_, &M::fullscreenAction, "Tela cheia") + "   F",
                     [this] { a_.telaCheia(); });
  anterior_->set_name("ao_vivo_anterior");
  proximo_->set_name("ao_vivo_proximo");
  favorito_->set_name("ao_vivo_favorito");
  lista_->set_name("ao_vivo_lista");
  mini_->set_name("ao_vivo_mini");
  telaCheia_->set_name("ao_vivo_tela_cheia");
  botoes_.set_spacing(core::scaledPx(4));
  botoes_.set_margin_top(core::scaledPx(10));
  for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*>{anterior_.get(), proximo_.get(), volume_.get()})
    botoes_.pack_start(*w, Gtk::PACK_SHRINK);
  // pack_end() fills from the right edge, so the first in this list is the rightmost: on screen
  // the order reads favourite, list, mini-player, full screen.
  for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*>{telaCheia_.get(), mini_.get(), lista_.get(), favorito_.get()})
    botoes_.pack_end(*w, Gtk::PACK_SHRINK);
  coluna_.pack_start(botoes_, Gtk::PACK_SHRINK);
  pack_start(coluna_, Gtk::PACK_EXPAND_WIDGET);
  show_all();
}

// Can be called repeatedly for the same channel as time passes: texts and progress are refreshed
// each time, while the logo is replaced only when the channel differs from the one it was made
// for.
void SobreposicaoAoVivo::definirCanal(const ContentItem& canal, const std::optional<sources::EpgProgramme>& atual,
                  const std::optional<sources::EpgProgramme>& proximo, sources::GuideTime agora) {
  if (!logoDe_ || !(*logoDe_ == canal)) {
    if (logo_) {
      static_cast<Gtk::Container&>(lugarDoLogo_).remove(*logo_);
      delete logo_;  // removed, a managed widget is the remover's
    }
    logo_ = Gtk::manage(new ui_kit::LogoDoCanalDesktop(std::string(canal.displayName()),
                                                       canal.posterUrl().value_or(""), 52, 10));
    lugarDoLogo_.pack_start(*logo_, Gtk::PACK_SHRINK);
    logo_->show_all();
    logoDe_ = canal;
  }
  // Either the "no guide" line or the group of programme lines is visible, depending on whether
  // there is a current programme.
  semGuia_.set_visible(!atual);
  for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*>{&agora_, &titulo_, &horario_, &barra_}) w->set_visible(bool(atual));
  if (atual) {
    titulo_.set_text(atual->title.str());
    horario_.set_text(horarioDoPrograma(*atual));
    barra_.definirValor(progressoDoPrograma(*atual, agora));
  }
  // The next programme is shown only beside a current one and only if it starts strictly after
  // `agora`; an entry that starts at 20:00 is dropped once `agora` reaches 20:00.
  const bool comSeguinte = atual && proximo && proximo->start > agora;
  seguinte_.set_visible(comSeguinte);
  if (comSeguinte)
    seguinte_.set_text(maiusculasAoVivo(l10n::localizedOr(t_, &M::guideUpNext, "A seguir")) + "  " +
                       horaDoPrograma(proximo->start) + "  " + proximo->title.str());
}

// Each call sets icon, tooltip and highlight anew from the arguments, so the owner passes the
// complete state, not just what changed. The full-screen button keeps its tooltip and swaps only
// the icon.
void SobreposicaoAoVivo::definirEstado(bool mudo, bool favorito, bool listaAberta, bool telaCheia) {
  volume_->setMuted(mudo);
  favorito_->setIcon(favorito ? "star" : "star_border",
                     favorito ? l10n::localizedOr(t_, &M::removeFromFavorites, "Remover dos Favoritos")
                              : l10n::localizedOr(t_, &M::addToFavorites, "Adicionar aos Favoritos"));
  favorito_->setHighlighted(favorito);
  lista_->setHighlighted(listaAberta);
  telaCheia_->setIcon(telaCheia ? "fullscreen_exit" : "fullscreen",
                      l10n::localizedOr(t_, &M::fullscreenAction, "Tela cheia") + "   F");
}

// The gradient runs upwards, from y = h to 0. With a height of 200 it is 90 % black at the bottom,
// 60 % at y = 80 and transparent at the top. It must be painted before the base class draws the
// children, or it would cover them.
bool SobreposicaoAoVivo::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double h = get_allocated_height();
  auto g = Cairo::LinearGradient::create(0, h, 0, 0);
  g->add_color_stop_rgba(0, 0, 0, 0, 0.9);
  g->add_color_stop_rgba(0.6, 0, 0, 0, 0.6);
  g->add_color_stop_rgba(1, 0, 0, 0, 0);
  cr->set_source(g);
  cr->paint();
  return Gtk::Box::on_draw(cr);
}

// The track is painted over the full width and the red part over it. The red part's corner radius
// is limited to half its own width: at 280 x 3 and a value of 0.005 it is 1.4 wide, so the radius
// is 0.7 and not 1.5. At 0 nothing red is drawn.
bool BarraDaSobreposicao::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = get_allocated_width(), h = get_allocated_height();
  ui_kit::caminhoArredondado(cr, 0, 0, w, h, h / 2);
  cr->set_source_rgba(1, 1, 1, 0.18);
  cr->fill();
  if (valor_ > 0) {
    ui_kit::caminhoArredondado(cr, 0, 0, w * valor_, h, std::min(h / 2, w * valor_ / 2));
    cr->set_source_rgb(kVermelhoAoVivo.r / 255.0, kVermelhoAoVivo.g / 255.0, kVermelhoAoVivo.b / 255.0);
    cr->fill();
  }
  return true;
}

}  // namespace narvo::browse
