/*
 * Turns a list of entries into a floating panel and carries the user's choice back to the route
 * that shows it. showContextMenu converts the position to the navigator's layer, opens the list as
 * a modal route and returns a task for its end. Inside the list, pointer and keyboard choices both
 * go through escolher, which passes the entry's action to the closing callback. The action waits
 * in a holder shared with the route's closing handler and runs there, once the route is gone. Rows
 * and entries share one index, and escolhido_ lets a single choice or Escape through.
 */
#include "app/ui_kit/ui/lista_de_opcoes_desktop.hpp"

#include <sigc++/adaptors/track_obj.h>

#include <glibmm/main.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/label.h>

#include <cmath>

#include "app/core/async/completer.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/ui_kit/rolagem_suave.hpp"
#include "app/ui_kit/ui/botoes.hpp"
#include "app/ui_kit/ui/desktop_navigator.hpp"

namespace narvo::ui_kit {

namespace {

// An unknown cursor name gives null, which makes the window fall back to its parent's cursor. The
// window takes its own reference, so the one created here is released.
void definirCursor(GdkWindow* janela, const char* nome) {
  if (!janela) return;
  GdkCursor* c = gdk_cursor_new_from_name(gdk_window_get_display(janela), nome);
  gdk_window_set_cursor(janela, c);
  if (c) g_object_unref(c);
}

// Takes 9 logical pixels of height: 4 above, a line of 1, 4 below. Scrolling adds up alturaDoItem
// instead of asking the widgets, so a height changed in these builders has to change there too.
Gtk::Widget* divisorDoMenu() {
  auto* d = Gtk::manage(new Gtk::Box());
  d->get_style_context()->add_class("nv-divisor-do-menu");
  d->set_margin_start(core::scaledPx(10));
  d->set_margin_end(core::scaledPx(10));
  d->set_margin_top(core::scaledPx(4));
  d->set_margin_bottom(core::scaledPx(4));
  d->set_size_request(-1, core::scaledPx(1));
  return d;
}

Gtk::Widget* secaoDoMenu(const std::string& rotulo) {
  auto* l = Gtk::manage(new Gtk::Label(rotulo));
  l->get_style_context()->add_class("nv-secao-do-menu");
  l->set_xalign(0);
  l->set_margin_start(core::scaledPx(16));
  l->set_margin_end(core::scaledPx(16));
  l->set_margin_top(core::scaledPx(8));
  l->set_margin_bottom(core::scaledPx(4));
  l->set_size_request(-1, core::scaledPx(18));
  return l;
}

// An entry's line: the mark or icon, the label and the shortcut hint.
Gtk::Box* caixaDoItem(const ItemDeMenuDesktop& item) {
  auto* caixa = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
  caixa->get_style_context()->add_class("nv-item-do-menu");
  if (item.destrutivo) caixa->get_style_context()->add_class("destrutivo");
  if (item.desabilitado) caixa->get_style_context()->add_class("desabilitado");
  caixa->set_size_request(-1, core::scaledPx(34));
  // The leading slot is packed even when it has no icon, so the labels of all entries start at the
  // same x.
  auto* lead = Gtk::manage(new Gtk::Box());
  lead->set_size_request(core::scaledPx(22), -1);
  // The check mark takes the place of the entry's own icon: a marked entry shows just the mark.
  if (item.marcado || !item.icone.empty()) {
    auto* ic = criarIcone(item.marcado ? "check" : item.icone, 17);
    if (item.marcado) ic->get_style_context()->add_class("marca");
    lead->set_center_widget(*ic);
  }
  caixa->pack_start(*lead, Gtk::PACK_SHRINK);
  auto* rotulo = Gtk::manage(new Gtk::Label(item.rotulo));
  rotulo->get_style_context()->add_class("rotulo");
  rotulo->set_xalign(0);
  rotulo->set_ellipsize(Pango::ELLIPSIZE_END);
  rotulo->set_margin_start(core::scaledPx(8));
  // The label takes the spare width and ellipsizes, so a long one shortens before it pushes the
  // shortcut hint out of the row.
  caixa->pack_start(*rotulo, true, true);
  if (!item.dicaDeAtalho.empty()) {
    auto* dica = Gtk::manage(new Gtk::Label(item.dicaDeAtalho));
    dica->get_style_context()->add_class("atalho");
    dica->set_margin_start(core::scaledPx(12));
    caixa->pack_end(*dica, Gtk::PACK_SHRINK);
  }
  return caixa;
}
}  // namespace

ListaDeOpcoesDesktop::ListaDeOpcoesDesktop(Ponto ancora, std::vector<ItemDeMenuDesktop> itens, double larguraPedida,
                                           Alinhamento alinhamento, Fechar fechar)
    : ancora_(ancora),
      itens_(std::move(itens)),
      larguraPedida_(larguraPedida),
      alinhamento_(alinhamento),
      fechar_(std::move(fechar)),
      coluna_(Gtk::ORIENTATION_VERTICAL) {
  set_name("menuDesktop");
  painel_.get_style_context()->add_class("nv-menu");
  painel_.set_visible_window(false);
  // An event box takes no focus by default; without this the grab_focus below would fail and the
  // arrow keys would never reach tratarTecla.
  painel_.set_can_focus(true);
  painel_.add_events(Gdk::KEY_PRESS_MASK | Gdk::BUTTON_PRESS_MASK);
  painel_.signal_key_press_event().connect(sigc::mem_fun(*this, &ListaDeOpcoesDesktop::tratarTecla), false);
  // Swallows presses on the padding, dividers and section titles, so they do not travel on to the
  // panel's ancestors.
  painel_.signal_button_press_event().connect([](GdkEventButton*) { return true; }, false);
  // The panel draws its own surface: EventBox has no background of its own.
  painel_.signal_draw().connect(
      [this](const Cairo::RefPtr<Cairo::Context>& cr) {
        auto ctx = painel_.get_style_context();
        ctx->render_background(cr, 0, 0, painel_.get_allocated_width(), painel_.get_allocated_height());
        ctx->render_frame(cr, 0, 0, painel_.get_allocated_width(), painel_.get_allocated_height());
        return false;
      },
      false);
  rolagem_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  coluna_.set_margin_top(core::scaledPx(6));
  coluna_.set_margin_bottom(core::scaledPx(6));
  for (int i = 0; i < int(itens_.size()); ++i) {
    const auto& it = itens_[i];
    if (it.divisor || it.rotuloDeSecao) {
      coluna_.pack_start(*(it.divisor ? divisorDoMenu() : secaoDoMenu(it.rotulo)), Gtk::PACK_SHRINK);
      // The null placeholder keeps linhas_ and itens_ on the same index; destacar tests for it
      // before touching a row.
      linhas_.push_back(nullptr);
      continue;
    }
    auto* linha = Gtk::manage(new Gtk::EventBox());
    linha->set_visible_window(false);
    linha->add_events(Gdk::ENTER_NOTIFY_MASK | Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
    linha->set_margin_start(core::scaledPx(6));
    linha->set_margin_end(core::scaledPx(6));
    linha->add(*caixaDoItem(it));
    linha->signal_enter_notify_event().connect(
        [this, i](GdkEventCrossing* ev) {
          definirCursor(ev->window, itens_[i].selecionavel() ? "pointer" : "default");
          if (itens_[i].selecionavel()) destacar(i);
          return false;
        },
        false);
    // The choice falls on the release of the primary button. A release on a disabled entry is
    // consumed as well: nothing is chosen and the menu stays open.
    linha->signal_button_release_event().connect(
        [this, i](GdkEventButton* ev) {
          if (ev->button == 1 && itens_[i].selecionavel()) escolher(i);
          return true;
        },
        false);
    coluna_.pack_start(*linha, Gtk::PACK_SHRINK);
    linhas_.push_back(linha);
  }
  rolagem_.add(coluna_);
  painel_.add(rolagem_);
  put(painel_, 0, 0);
  // Measured once, before the first allocation, which needs the width to place the panel.
  larguraMedida_ = medirLargura(itens_, [this](const std::string& t, MenuTextStyle e) { return medirTexto(t, e); });
  show_all();
  // Opening: focus, and the current choice of a picker scrolled into view, centred. A 0 ms
  // timeout: an idle would wait behind a playing video's redraws. Tracked: a list closed before
  // it runs drops the call.
  Glib::signal_timeout().connect_once(sigc::track_obj([this] {
    painel_.grab_focus();
    for (int i = 0; i < int(itens_.size()); ++i)
      if (itens_[i].marcado) {
        auto adj = rolagem_.get_vadjustment();
        // Starts at the column's 6 px top margin, then adds the entries above. For instance, with
        // three entries of 34 at scale 1 and the third marked, y is 74 and its middle 91; a page
        // of 100 then scrolls to 41, before the clamp.
        double y = 6;
        for (int k = 0; k < i; ++k) y += alturaDoItem(itens_[k]);
        double centro = core::scaled(y + alturaDoItem(itens_[i]) / 2) - adj->get_page_size() / 2;
        adj->set_value(std::clamp(centro, adj->get_lower(), adj->get_upper() - adj->get_page_size()));
        break;
      }
  }, *this), 0);
}

ListaDeOpcoesDesktop::~ListaDeOpcoesDesktop() = default;

// Keeps the font family of the widget's style and replaces size and weight according to the kind
// of text. The size is absolute, so the screen's DPI does not alter it, and the UI scale is left
// out on purpose of the result's unit: posicionarMenu works in logical pixels.
double ListaDeOpcoesDesktop::medirTexto(const std::string& texto, MenuTextStyle estilo) {
  auto layout = create_pango_layout(texto);
  Pango::FontDescription fd = get_style_context()->get_font();
  fd.set_absolute_size((estilo == MenuTextStyle::item ? 13 : 12) * PANGO_SCALE);
  fd.set_weight(estilo == MenuTextStyle::item ? Pango::WEIGHT_MEDIUM
                : estilo == MenuTextStyle::secao ? Pango::WEIGHT_SEMIBOLD
                                                 : Pango::WEIGHT_NORMAL);
  layout->set_font_description(fd);
  int w = 0, h = 0;
  layout->get_pixel_size(w, h);
  return w;  // measured at the logical size: logical pixels
}

// Placement is worked out in logical pixels and scaled back for the widgets. The anchor arrives in
// scaled pixels, so it is divided as the area is: at a scale of 1.5, an x of 300 becomes 200. The
// requested width is already logical and goes in unchanged.
void ListaDeOpcoesDesktop::on_size_allocate(Gtk::Allocation& a) {
  double s = core::currentUiScale();
  double W = a.get_width() / s, H = a.get_height() / s;
  posicao_ = posicionarMenu(ancora_.x / s, ancora_.y / s, medirAltura(itens_), larguraMedida_, larguraPedida_,
                            alinhamento_, W, H);
  painel_.set_size_request(int(std::lround(posicao_.largura * s)), int(std::lround(posicao_.altura * s)));
  rolagem_.set_size_request(-1, int(std::lround(posicao_.altura * s)));
  move(painel_, int(std::lround(posicao_.esquerda * s)), int(std::lround(posicao_.topo * s)));
  // Runs last: Gtk::Fixed hands its children their place from the position and size request set
  // just above.
  Gtk::Fixed::on_size_allocate(a);
}

bool ListaDeOpcoesDesktop::tratarTecla(GdkEventKey* ev) {
  switch (ev->keyval) {
    case GDK_KEY_Down:
    case GDK_KEY_KP_Down:
      mover(+1);
      break;
    case GDK_KEY_Up:
    case GDK_KEY_KP_Up:
      mover(-1);
      break;
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
    case GDK_KEY_space:
      // With no highlight yet, Enter and Space do nothing and the menu stays open.
      if (destaque_ >= 0) escolher(destaque_);
      break;
    case GDK_KEY_Escape:
      // Shares its flag with escolher, so an Escape during the closing fade cannot close the route
      // a second time or replace the action already chosen. The null action means that nothing
      // runs afterwards.
      if (!escolhido_) {
        escolhido_ = true;
        fechar_(nullptr);
      }
      break;
    default:
      break;
  }
  return true;  // every key stays in the menu: shortcuts below do not fire while it is open
}

void ListaDeOpcoesDesktop::mover(int passo) {
  auto novo = moverDestaque(itens_, destaque_, passo);
  if (!novo) return;
  // Read before destacar overwrites it. The scroll edge follows from the two indices and not from
  // the step: wrapping down from entry 4 to entry 0 moves upwards on screen, so entry 0 is aligned
  // by its top edge.
  int anterior = destaque_;
  destacar(*novo);
  rolarPara(*novo, anterior < 0 || *novo > anterior);
}

// An index of -1 stands for no highlight. The pointer comes here directly and the keys through
// mover, so only the keys scroll the list.
void ListaDeOpcoesDesktop::destacar(int indice) {
  if (indice == destaque_) return;
  if (destaque_ >= 0 && linhas_[destaque_]) linhas_[destaque_]->get_child()->get_style_context()->remove_class("destacado");
  destaque_ = indice;
  if (destaque_ >= 0 && linhas_[destaque_]) linhas_[destaque_]->get_child()->get_style_context()->add_class("destacado");
}

// Scrolls just far enough to show the entry, with 6 px to spare at the edge it came in by. At
// scale 1, moving down to an entry whose bottom is at 400, with a page of 300 scrolled to 0, gives
// 400 - 300 + 6 = 106. An entry already in view leaves the target at the current value, and no
// glide starts.
void ListaDeOpcoesDesktop::rolarPara(int indice, bool bordaDeBaixo) {
  auto adj = rolagem_.get_vadjustment();
  double topo = 6;
  for (int k = 0; k < indice; ++k) topo += alturaDoItem(itens_[k]);
  double t = core::scaled(topo), b = core::scaled(topo + alturaDoItem(itens_[indice]));
  double v = adj->get_value(), pagina = adj->get_page_size();
  double alvo = v;
  if (bordaDeBaixo && b > v + pagina) alvo = b - pagina + core::scaled(6);
  else if (!bordaDeBaixo && t < v) alvo = t - core::scaled(6);
  else if (t < v || b > v + pagina) alvo = bordaDeBaixo ? b - pagina : t;
  // std::clamp needs ordered bounds; the inner max provides them when the content is shorter than
  // the page.
  alvo = std::clamp(alvo, adj->get_lower(), std::max(adj->get_lower(), adj->get_upper() - pagina));
  if (alvo == v) return;
  // Glides over 80 ms with the menu's curve.
  tique_.start([adj, v, alvo](gint64 decorrido) {
    // The elapsed time is in microseconds: 40000 gives 0.5. The cap keeps a late frame from
    // running past the end of the curve.
    double t = std::min(1.0, decorrido / 80000.0);
    adj->set_value(v + (alvo - v) * curvaDoMenu.transformar(t));
    return t < 1;
  });
}

void ListaDeOpcoesDesktop::escolher(int indice) {
  if (escolhido_ || indice < 0 || indice >= int(itens_.size()) || !itens_[indice].selecionavel()) return;
  escolhido_ = true;
  auto fechar = fechar_;  // may destroy this list
  // The action is copied into the argument before the callback's body runs, so it survives the
  // list and its entries.
  fechar(itens_[indice].acao);
}

core::Task<void> showContextMenu(Gtk::Widget* contexto, std::vector<ItemDeMenuDesktop> itens, Ponto posicao,
                                 double largura, Alinhamento alinhamento) {
  core::Completer<void> fim;
  auto tarefa = fim.task();
  auto* nav = DesktopNavigator::of(contexto);
  if (!nav) {
    // Without a navigator there is nowhere to open the menu: the task returned is already complete
    // and no action runs.
    fim.complete();
    return tarefa;
  }
  // The position is the toplevel's; the menu lies on the navigator's layer, which in the shell
  // starts right of the sidebar and under the top bar.
  int ox = 0, oy = 0;
  // If the layer starts at (240, 48) in the window, a click at (300, 100) becomes (60, 52). When
  // the navigator is itself the toplevel, or the translation fails, the position is used as given.
  if (auto* topo = nav->get_toplevel(); topo && topo != nav && nav->translate_coordinates(*topo, 0, 0, ox, oy)) {
    posicao.x -= ox;
    posicao.y -= oy;
  }
  // The action chosen is held here until the route is gone, then run.
  auto escolhida = std::make_shared<std::function<void()>>();
  // The list needs its closing callback before the route exists, so the callback holds this shared
  // slot, filled once openModal returns. The closing handler empties it again, and a later call
  // then finds no route to close.
  auto rota = std::make_shared<ModalRoute*>(nullptr);
  // The route closes with a value only when the user closed it; a navigator that goes away
  // with the menu still fading out delivers none, and the chosen action is dropped with it.
  auto fechar = [nav, rota, escolhida](std::function<void()> acao) {
    *escolhida = std::move(acao);
    if (*rota) nav->closeModal(**rota, std::any(true));
  };
  auto lista = std::make_unique<ListaDeOpcoesDesktop>(posicao, std::move(itens), largura, alinhamento, fechar);
  auto* listaPtr = lista.get();
  listaPtr->set_data("nv-superficie", &listaPtr->painel());
  ModalRouteOptions o;
  o.barrierColor = transparente();
  o.barrierDismissible = true;
  o.barrierLabel = "menu";
  o.durationMs = 120;
  *rota = &nav->openModal(std::move(lista), o, [fim, escolhida, rota](std::any fechadoPeloUsuario) mutable {
    *rota = nullptr;
    // Escape arrives with a value but an empty action, a navigator going away with no value; the
    // test below needs both. The task is completed before the action starts, so it does not wait
    // for the action's work.
    auto acao = std::move(*escolhida);
    fim.complete();
    if (acao && fechadoPeloUsuario.has_value()) acao();
  });
  return tarefa;
}

}  // namespace narvo::ui_kit
