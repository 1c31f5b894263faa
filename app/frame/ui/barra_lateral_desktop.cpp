// The side bar that animates its width.
#include "app/frame/ui/barra_lateral_desktop.hpp"

#include <algorithm>
#include <string>
#include <utility>
#include <glibmm/main.h>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/shell/preferencias_desktop.hpp"
#include "app/ui_kit/cores.hpp"
#include "app/ui_kit/curva.hpp"
#include "app/ui_kit/ui/botoes.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"

namespace narvo::frame {

namespace {
// Builds a collapsible column of section entries and keeps it in step with the current section,
// the saved open or closed preference and the window's logical width. A change in one of the three
// runs atualizar, which decides between expanded and collapsed, pushes that state to the entries
// and then sets the width at once or animates it with a frame ticker. Each entry paints itself in
// redraw from its selected and expanded flags plus hover and press. Picking an entry only asks the
// navigation for the section; the highlight follows through the listener.
constexpr ui_kit::Curva kCurvaDaLateral{0.215, 0.61, 0.355, 1.0};
}  // namespace

// The navigation is kept by reference and must outlive the sidebar. The entries are managed
// widgets owned by their containers, so entradas_ holds plain pointers that are valid only as long
// as those containers.
BarraLateralDesktop::BarraLateralDesktop(shell::NavegacaoDesktop& navegacao, std::shared_ptr<shell::PreferenciasDesktop> preferencias)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      navegacao_(navegacao),
      preferencias_(std::move(preferencias)),
      conteudo_(Gtk::ORIENTATION_VERTICAL),
      coluna_(Gtk::ORIENTATION_VERTICAL, core::scaledPx(2)),
      separador_(Gtk::ORIENTATION_VERTICAL) {
  set_name("barra_lateral");
  // Its labels expand inside it; the sidebar itself keeps its own width.
  set_hexpand(false);
  // With the external policy no horizontal scroll bar shows and the content does not force its
  // width on the sidebar, so the column can be narrower than its labels while it folds.
  rolagem_.set_policy(Gtk::POLICY_EXTERNAL, Gtk::POLICY_AUTOMATIC);
  rolagem_.set_vexpand(true);
  coluna_.set_margin_top(core::scaledPx(12));
  rolagem_.add(coluna_);
  auto divisor = [] {
    auto* d = Gtk::manage(new Gtk::Box());
    d->set_size_request(-1, 1);
    d->set_margin_top(core::scaledPx(8));
    d->set_margin_bottom(core::scaledPx(8));
    d->set_margin_start(core::scaledPx(16));
    d->set_margin_end(core::scaledPx(16));
    ui_kit::fundoArredondado(*d, ui_kit::branco(0.08), 0);
    return d;
  };
  for (const auto& item : shell::itensDaBarraLateral()) {
    const shell::SecaoDesktop secao = item.secao;
    auto* entrada = Gtk::manage(new SidebarEntry(item, [this, secao] { navegacao_.selecionarSecao(secao); }));
    entradas_.push_back(entrada);
    if (secao == shell::SecaoDesktop::minhaLista) coluna_.pack_start(*divisor(), Gtk::PACK_SHRINK);
    // This section stays pinned under the scrolling column. The branch is also the one place that
    // packs rolagem_, so the list of items must contain it, and items after it still go into the
    // column above.
    if (secao == shell::SecaoDesktop::configuracoes) {
      conteudo_.pack_start(rolagem_, true, true);
      conteudo_.pack_start(*divisor(), Gtk::PACK_SHRINK);
      entrada->set_margin_bottom(core::scaledPx(12));
      conteudo_.pack_start(*entrada, Gtk::PACK_SHRINK);
    } else {
      coluna_.pack_start(*entrada, Gtk::PACK_SHRINK);
    }
  }
  pack_start(conteudo_, true, true);
  ligacaoDaNavegacao_ = ui_kit::NotifierConnection(navegacao_, navegacao_.addListener([this] { atualizar(); }));
  if (preferencias_)
    ligacaoDasPreferencias_ = ui_kit::NotifierConnection(*preferencias_, preferencias_->addListener([this] { atualizar(); }));
  // Before atualizar, because show_all would bring back the labels and hints that setState hides.
  show_all();
  atualizar();
}

// Linear search over the few entries; null when no entry has that section, which callers must
// check.
SidebarEntry* BarraLateralDesktop::entrada(shell::SecaoDesktop secao) const {
  for (auto* e : entradas_)
    if (e->section() == secao) return e;
  return nullptr;
}

int BarraLateralDesktop::larguraAlvo() const { return expandida_ ? kLateralExpandida : kLateralRecolhida; }

// Takes logical pixels. An unchanged width returns before any work; a width of 0 counts as unknown
// and leaves the decision to the preference.
void BarraLateralDesktop::definirLargura(double larguraLogica) {
  if (larguraLogica == largura_) return;
  // The first width given is taken at once: a sidebar built again (at a new zoom) must not be
  // born open and fold on the next frames, which widens the window while it is open.
  if (largura_ <= 0) primeira_ = true;
  largura_ = larguraLogica;
  atualizar();
}

void BarraLateralDesktop::definirContagemDeDownloads(int quantidade) {
  if (auto* e = entrada(shell::SecaoDesktop::downloads)) e->setCount(quantidade);
}

void BarraLateralDesktop::atualizar() {
  const bool preferencia = preferencias_ ? preferencias_->lateralAberta() : true;
  const bool era = expandida_;
  // Before the first allocation the width is unknown: follow the preference.
  expandida_ = largura_ > 0 ? lateralExpandida(preferencia, largura_) : preferencia;
  // Labels show only at the expanded width; while collapsing they go at the end.
  for (auto* e : entradas_) e->setState(e->section() == navegacao_.secao(), expandida_ || (era && tique_.running()));
  // A jump instead of an animation. The ticker stops first, or a fold already running would
  // overwrite the width set here on its next frame.
  if (primeira_ || !get_mapped()) {
    primeira_ = false;
    tique_.stop();
    larguraMostrada_ = larguraAlvo();
    set_size_request(core::scaledPx(larguraMostrada_), -1);
    return;
  }
  // Starts from the width now on screen, so a toggle halfway through turns back without a jump. A
  // refresh that leaves expandida_ as it was does not restart a running animation.
  if (era != expandida_) animarLargura(larguraMostrada_, larguraAlvo());
}

void BarraLateralDesktop::animarLargura(int de, int para) {
  tique_.start([this, de, para](gint64 us) {
    // The ticker counts microseconds and the duration is in milliseconds, hence the factor of
    // 1000. The cap at 1 stops a late frame from overshooting.
    const double t = std::min(1.0, us / (kDuracaoDaLateralMs * 1000.0));
    larguraMostrada_ = int(de + (para - de) * kCurvaDaLateral.transformar(t));
    set_size_request(core::scaledPx(larguraMostrada_), -1);
    if (t >= 1)
      for (auto* e : entradas_) e->setState(e->section() == navegacao_.secao(), expandida_);
    return t < 1;
  });
}

SidebarEntry::SidebarEntry(const shell::ItemDaBarraLateral& item, std::function<void()> onPick)
    : item_(item), label_(shell::rotuloDaSecao(item.secao)), row_(Gtk::ORIENTATION_HORIZONTAL) {
  set_name(std::string("lateral_") + std::string(shell::name(item.secao)));
  ui_kit::InteractiveAreaOptions o;
  o.onTap = std::move(onPick);
  o.cursor = "pointer";
  o.semanticLabel = label_;
  definirOpcoes(std::move(o));
  definirAnel(ui_kit::AnelDeFocoDesktop{10, 1, 2});
  set_size_request(-1, core::scaledPx(42));
  set_margin_start(core::scaledPx(10));
  set_margin_end(core::scaledPx(10));

  background_.set_hexpand(true);
  // The background is the overlay's base child; the bar and then the row are stacked over it.
  overlay_.add(background_);
  bar_.set_size_request(core::scaledPx(3), core::scaledPx(20));
  bar_.set_halign(Gtk::ALIGN_START);
  bar_.set_valign(Gtk::ALIGN_CENTER);
  ui_kit::fundoArredondado(bar_, ui_kit::paleta::vermelhoDaMarca, 2);
  bar_.set_opacity(0);
  overlay_.add_overlay(bar_);

  icon_ = ui_kit::criarIcone(item.iconeVazado, 22);
  iconBox_.add(*icon_);
  iconBox_.set_size_request(core::scaledPx(48), -1);
  // setCount alone decides whether the badge shows, so a show_all must skip it.
  badge_.set_no_show_all(true);
  badge_.set_halign(Gtk::ALIGN_END);
  badge_.set_valign(Gtk::ALIGN_START);
  badge_.set_margin_top(core::scaledPx(4));
  badge_.set_margin_end(core::scaledPx(6));
  badge_.set_size_request(core::scaledPx(16), core::scaledPx(16));
  ui_kit::estiloProprio(badge_, "background-color: " + ui_kit::paleta::vermelhoDaMarca.css() +
                                    "; border-radius: " + std::to_string(core::scaledPx(8)) + "px; color: white; "
                                   "padding: 0 " + std::to_string(core::scaledPx(4)) + "px; font-weight: 700; font-size: " +
                                   std::to_string(core::scaledPx(10)) + "px;");
  iconBox_.add_overlay(badge_);
  badge_.set_name("selo_de_downloads");
  row_.pack_start(iconBox_, Gtk::PACK_SHRINK);
  text_.set_text(label_);
  text_.set_xalign(0);
  text_.set_ellipsize(Pango::ELLIPSIZE_END);
  text_.set_single_line_mode(true);
  text_.set_hexpand(true);
  row_.pack_start(text_, true, true);
  hint_.set_text(item.dica);
  hint_.set_margin_end(core::scaledPx(12));
  ui_kit::estiloDoTexto(hint_, ui_kit::paleta::textoApagado, 11.5, 500);
  row_.pack_start(hint_, Gtk::PACK_SHRINK);
  row_.set_valign(Gtk::ALIGN_CENTER);
  overlay_.add_overlay(row_);
  // Lets pointer events over the icon and text through to what lies below the row.
  overlay_.set_overlay_pass_through(row_, true);
  add(overlay_);
  overlay_.show_all();
  // Set after the widgets are built, since redraw dereferences icon_ and styles the labels.
  definirConstrutor([this](const ui_kit::EstadoDaInteracao& e) { redraw(e); });
}

bool SidebarEntry::showsLabel() const { return text_.get_visible(); }

void SidebarEntry::setState(bool selected, bool expanded) {
  // Compared before selected_ is overwritten; otherwise the bar would never fade.
  const bool barChanged = selected != selected_;
  selected_ = selected;
  expanded_ = expanded;
  text_.set_visible(expanded);
  auto o = opcoes();
  // The tooltip stands in for the label, so it is empty while the label shows.
  o.tooltip = expanded ? "" : dicaDoItemRecolhido(label_, item_);
  definirOpcoes(o);
  set_tooltip_text(o.tooltip);
  ui_kit::mostrarIcone(*icon_, selected ? item_.iconeCheio : item_.iconeVazado);
  if (selected) get_style_context()->add_class("selecionado");
  else get_style_context()->remove_class("selecionado");
  if (barChanged) {
    // Fades from the current opacity: deselected at 0.4, the bar is at 0.2 halfway through.
    const double from = barOpacity_, to = selected ? 1.0 : 0.0;
    if (!get_mapped()) {
      barOpacity_ = to;
      bar_.set_opacity(to);
    } else {
      barTicker_.start([this, from, to](gint64 us) {
        const double t = std::min(1.0, us / (kDuracaoDaLateralMs * 1000.0));
        barOpacity_ = from + (to - from) * t;
        bar_.set_opacity(barOpacity_);
        return t < 1;
      });
    }
  }
  redraw(estado());
}

// A count of 0 or less hides the badge.
void SidebarEntry::setCount(int count) {
  count_ = count;
  badge_.set_text(std::to_string(count));
  badge_.set_visible(count > 0);
}

void SidebarEntry::redraw(const ui_kit::EstadoDaInteracao& e) {
  // Selected gives 0.08 and hover alone 0.06; both together stay at 0.08 through the max. A press
  // replaces either with 0.12.
  double alpha = 0;
  if (selected_) alpha = 0.08;
  if (e.hovered) alpha = std::max(alpha, 0.06);
  if (e.pressed) alpha = 0.12;
  ui_kit::fundoArredondado(background_, ui_kit::branco(alpha), 10);
  const bool bright = selected_ || e.hovered;
  ui_kit::estiloDoTexto(*icon_, bright ? ui_kit::paleta::textoClaro : ui_kit::branco(0.55));
  ui_kit::estiloDoTexto(text_, bright ? ui_kit::paleta::textoClaro : ui_kit::paleta::textoSuave, 14,
                        selected_ ? 600 : 500);
  hint_.set_visible(expanded_ && (e.hovered || selected_));
}

}  // namespace narvo::frame
