/*
 * Builds the framed dialog and runs it as an awaitable modal. The constructor lays out header,
 * content and action row once; afterwards each setter updates the stored options and the matching
 * widget together, so the options mirror what is on screen. To show a dialog, a context is
 * created, a builder makes the widget around it, and the navigator's modal route takes the widget
 * over. When the route ends, its callback completes the task with the closing value. A
 * confirmation is such a dialog whose buttons close with false or true, reduced to a plain bool
 * for the caller.
 */
#include "app/ui_kit/ui/dialogo_desktop.hpp"

#include <glibmm/main.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <cmath>

#include "app/core/async/completer.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/ui_kit/kit_texts.hpp"
#include "app/ui_kit/ui/botao_de_icone_desktop.hpp"
#include "app/ui_kit/ui/botao_desktop.hpp"
#include "app/ui_kit/ui/botoes.hpp"
#include "app/ui_kit/ui/descarte_de_filhos.hpp"
#include "app/ui_kit/ui/desktop_navigator.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"

namespace narvo::ui_kit {

// The parameter is moved into opcoes_ first, so the body must read opcoes_ and not opcoes, which
// is left moved-from.
DialogoDesktop::DialogoDesktop(DialogContextPtr contexto, DialogOptions opcoes)
    : contexto_(std::move(contexto)), opcoes_(std::move(opcoes)), superficie_(Gtk::ORIENTATION_VERTICAL) {
  // The event box only catches input; the visible frame is drawn by superficie_ through its
  // nv-dialogo class.
  set_visible_window(false);
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_CENTER);
  add_events(Gdk::KEY_PRESS_MASK | Gdk::BUTTON_PRESS_MASK);
  superficie_.get_style_context()->add_class("nv-dialogo");
  // At most maxWidth wide: narrower windows get a narrower dialog, 24 px from each side.
  set_margin_start(core::scaledPx(24));
  set_margin_end(core::scaledPx(24));

  auto* cabecalho = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, core::scaledPx(14)));
  // Every part exists from the start (hidden while empty), so a state can change it later.
  quadroDoIcone_ = Gtk::manage(new Gtk::Box());
  quadroDoIcone_->get_style_context()->add_class("quadro-do-icone");
  quadroDoIcone_->set_size_request(core::scaledPx(40), core::scaledPx(40));
  quadroDoIcone_->set_valign(Gtk::ALIGN_START);
  // Keeps the show_all at the end of the constructor from revealing the tile when there is no
  // icon. It also skips the tile's children, so the icon is shown explicitly below.
  quadroDoIcone_->set_no_show_all(true);
  // "info" is only a placeholder: the label has to exist so that definirIcone can give it a glyph
  // later.
  icone_ = criarIcone(opcoes_.icon.empty() ? std::string("info") : opcoes_.icon, 22);
  quadroDoIcone_->set_center_widget(*icone_);
  icone_->show();
  cabecalho->pack_start(*quadroDoIcone_, Gtk::PACK_SHRINK);
  corDoQuadro_ = Gtk::CssProvider::create();
  // A provider added to a style context reaches that widget alone, not its children, so tile and
  // icon both get it. The raised priority lets it win over rules at application priority.
  quadroDoIcone_->get_style_context()->add_provider(corDoQuadro_, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
  icone_->get_style_context()->add_provider(corDoQuadro_, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
  auto* textos = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, core::scaledPx(6)));
  titulo_ = Gtk::manage(new Gtk::Label(opcoes_.title));
  titulo_->get_style_context()->add_class("titulo");
  titulo_->set_xalign(0);
  titulo_->set_line_wrap(true);
  // With wrapping on, this keeps a long title from asking for width; the label wraps to whatever
  // the expanding text column gives it.
  titulo_->set_max_width_chars(1);
  textos->pack_start(*titulo_, Gtk::PACK_SHRINK);
  subtitulo_ = Gtk::manage(new Gtk::Label(opcoes_.subtitle));
  subtitulo_->get_style_context()->add_class("subtitulo");
  subtitulo_->set_xalign(0);
  subtitulo_->set_line_wrap(true);
  subtitulo_->set_max_width_chars(1);
  subtitulo_->set_no_show_all(true);
  textos->pack_start(*subtitulo_, Gtk::PACK_SHRINK);
  // Has to wait until titulo_ exists, because it also adjusts the title's top margin.
  pintarIcone();
  subtitulo_->set_visible(!opcoes_.subtitle.empty());
  cabecalho->pack_start(*textos, true, true);
  if (opcoes_.closeButton) {
    IconButtonOptions f;
    f.icon = "close";
    f.tooltip = textosDoKit().close;
    f.size = 30;
    f.iconSize = 18;
    f.onPressed = [this] { fecharPedido(); };
    auto* botao = Gtk::manage(new BotaoDeIconeDesktop(f));
    botao->set_valign(Gtk::ALIGN_START);
    cabecalho->pack_start(*botao, Gtk::PACK_SHRINK);
  }
  superficie_.pack_start(*cabecalho, Gtk::PACK_SHRINK);

  if (opcoes_.content) {
    Gtk::Widget* c = opcoes_.content;
    if (opcoes_.scrollableContent) {
      auto* rolagem = Gtk::manage(new Gtk::ScrolledWindow());
      // The content never scrolls sideways. It is as tall as its natural height until
      // on_size_allocate sets a maximum.
      rolagem->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
      rolagem->set_propagate_natural_height(true);
      rolagem->add(*c);
      c = rolagem;
      // Kept as an untyped pointer for on_size_allocate, which must cast back to exactly
      // Gtk::ScrolledWindow. Without scrollable content the key is unset and reads back as null.
      superficie_.set_data("nv-rolagem", rolagem);
    }
    c->set_margin_top(core::scaledPx(18));
    superficie_.pack_start(*c, true, true);
  }
  linhaDeAcoes_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, core::scaledPx(10)));
  linhaDeAcoes_->set_halign(Gtk::ALIGN_END);
  linhaDeAcoes_->set_margin_top(core::scaledPx(22));
  // An empty row must stay hidden through show_all, which therefore skips the buttons too; each
  // one is shown as it is packed.
  linhaDeAcoes_->set_no_show_all(true);
  for (auto* a : opcoes_.actions) {
    linhaDeAcoes_->pack_start(*a, Gtk::PACK_SHRINK);
    a->show_all();
  }
  linhaDeAcoes_->set_visible(!opcoes_.actions.empty());
  superficie_.pack_end(*linhaDeAcoes_, Gtk::PACK_SHRINK);
  add(superficie_);
  show_all();
}

// Used by the constructor and by definirIcone. The tile background is the icon colour at 14%
// opacity, and loading the provider replaces its earlier rules, so repeated calls do not pile up.
void DialogoDesktop::pintarIcone() {
  const bool tem = !opcoes_.icon.empty();
  quadroDoIcone_->set_visible(tem);
  titulo_->set_margin_top(tem ? core::scaledPx(2) : 0);
  if (!tem) return;
  mostrarIcone(*icone_, opcoes_.icon);
  Cor cor = opcoes_.iconColor.value_or(paleta::vermelhoDaMarca);
  Cor fundo = cor;
  fundo.alfa = 0.14;
  corDoQuadro_->load_from_data("* { background-color: " + fundo.css() + "; } label { color: " + cor.css() + "; }");
}

void DialogoDesktop::definirTitulo(const std::string& titulo) {
  if (titulo == opcoes_.title) return;
  opcoes_.title = titulo;
  titulo_->set_text(titulo);
}

void DialogoDesktop::definirSubtitulo(const std::string& subtitulo) {
  if (subtitulo == opcoes_.subtitle) return;
  opcoes_.subtitle = subtitulo;
  subtitulo_->set_text(subtitulo);
  subtitulo_->set_visible(!subtitulo.empty());
}

void DialogoDesktop::definirIcone(const std::string& icone, std::optional<Cor> cor) {
  if (icone == opcoes_.icon && cor == opcoes_.iconColor) return;
  opcoes_.icon = icone;
  opcoes_.iconColor = cor;
  pintarIcone();
}

// The current buttons are discarded before the new ones are packed, so the list must hold new
// widgets, not ones still in the row.
void DialogoDesktop::definirAcoes(std::vector<Gtk::Widget*> acoes) {
  // A button may be replacing itself from its own press: it goes once that handler returned.
  discardChildren(*linhaDeAcoes_);
  opcoes_.actions = std::move(acoes);
  for (auto* a : opcoes_.actions) {
    linhaDeAcoes_->pack_start(*a, Gtk::PACK_SHRINK);
    a->show_all();
  }
  linhaDeAcoes_->set_visible(!opcoes_.actions.empty());
}

// A given onClose replaces the default entirely and must close the dialog itself. Otherwise the
// context closes with an empty value, and with neither nothing happens.
void DialogoDesktop::fecharPedido() {
  if (opcoes_.onClose) opcoes_.onClose();
  else if (contexto_) contexto_->close({});
}

bool DialogoDesktop::on_key_press_event(GdkEventKey* ev) {
  if (Gtk::EventBox::on_key_press_event(ev)) return true;
  // The default mask leaves out the lock keys, so Escape with Caps Lock on still closes, while
  // Shift+Escape does not.
  auto mods = ev->state & gtk_accelerator_get_default_mod_mask();
  if (ev->keyval == GDK_KEY_Escape && mods == 0 && opcoes_.closesOnEscape) {
    fecharPedido();
    return true;
  }
  return false;
}

bool DialogoDesktop::on_button_press_event(GdkEventButton*) {
  return true;  // a click on the dialog is not a click on the barrier
}

// The natural width is the scaled maxWidth whatever the content asks for, and the minimum is
// capped to it so it cannot exceed the natural. For a width of 440, a content minimum of 300 gives
// 300 and 440, and one of 500 gives 440 and 440.
void DialogoDesktop::get_preferred_width_vfunc(int& minimo, int& natural) const {
  Gtk::EventBox::get_preferred_width_vfunc(minimo, natural);
  const int largura = core::scaledPx(opcoes_.maxWidth);
  minimo = std::min(minimo, largura);
  natural = largura;
}

void DialogoDesktop::on_size_allocate(Gtk::Allocation& a) {
  Gtk::EventBox::on_size_allocate(a);
  // Scrolling content may shrink so the whole dialog fits in the screen height minus 80.
  if (auto* r = static_cast<Gtk::ScrolledWindow*>(superficie_.get_data("nv-rolagem"))) {
    if (auto* pai = get_parent()) {
      int limite = pai->get_allocated_height() - core::scaledPx(80);
      int resto = superficie_.get_allocated_height() - r->get_allocated_height();
      // At scale 1, a parent 700 high gives a limit of 620; a surface of 500 holding a 300
      // scroller leaves 200 for the rest, so the content may reach 420. The floor of 60 keeps some
      // of it visible in very low windows.
      int max = std::max(core::scaledPx(60), limite - resto);
      // A resize asked from inside this allocation is dropped: the next main-loop turn sets it.
      if (r->get_max_content_height() != max)
        Glib::signal_idle().connect_once(sigc::track_obj([r, max] { r->set_max_content_height(max); }, *this),
                                         ui_kit::kAfterEventPriority);
    }
  }
}

core::Task<std::any> mostrarDialogoEm(DesktopNavigator* nav, std::function<Gtk::Widget*(DialogContextPtr)> construtor,
                                      ShowDialogOptions opcoes) {
  core::Completer<std::any> fim;
  auto tarefa = fim.task();
  // Without a navigator the builder is never called and the caller gets an empty value at once.
  if (!nav) {
    fim.complete(std::any{});
    return tarefa;
  }
  auto ctx = std::make_shared<DialogContext>();
  ctx->nav_ = nav;
  // While the builder runs, the context knows its navigator but not yet its widget or route; those
  // are filled in below.
  Gtk::Widget* pagina = construtor(ctx);
  // The route owns the page from here.
  std::unique_ptr<Gtk::Widget> dono(pagina);
  // For a builder that returned a managed widget: the extra reference keeps a container's release
  // from destroying a page that dono still owns.
  if (pagina->is_managed_()) pagina->reference();
  ctx->widget_ = pagina;
  pagina->set_data("nv-superficie", pagina);
  ModalRouteOptions o;
  o.barrierColor = opcoes.barrierColor;
  o.barrierDismissible = opcoes.barrierDismissible;
  o.barrierLabel = "dialogo";
  o.durationMs = 160;
  o.refusesBack = opcoes.refusesBack;
  // closed_ is set before completing, so code resumed by the completion already sees the context
  // as closed.
  auto& rota = nav->openModal(std::move(dono), o, [fim, ctx](std::any valor) mutable {
    ctx->closed_ = true;
    fim.complete(std::move(valor));
  });
  ctx->route_ = &rota;
  return tarefa;
}

core::Task<std::any> mostrarDialogo(Gtk::Widget* contexto, std::function<Gtk::Widget*(DialogContextPtr)> construtor,
                                    ShowDialogOptions opcoes) {
  return mostrarDialogoEm(DesktopNavigator::of(contexto), std::move(construtor), opcoes);
}

Gtk::Widget* construirDialogoDeConfirmacao(DialogContextPtr ctx, const std::string& titulo,
                                           const std::string& mensagem, const std::string& rotuloDeConfirmar,
                                           const ConfirmationOptions& opcoes) {
  ButtonOptions cancelar;
  cancelar.label = opcoes.cancelLabel.empty() ? textosDoKit().cancel : opcoes.cancelLabel;
  cancelar.variant = VarianteDoBotao::fantasma;
  cancelar.onPressed = [ctx] { fecharDialogoComFalso(ctx); };
  // Focus starts on Cancel when the action is destructive and on the confirm button otherwise, so
  // a hasty Enter does not destroy anything.
  cancelar.autofocus = opcoes.destructive;
  ButtonOptions confirmar;
  confirmar.label = rotuloDeConfirmar;
  confirmar.variant = opcoes.destructive ? VarianteDoBotao::perigo : VarianteDoBotao::primario;
  confirmar.onPressed = [ctx] { fecharDialogoComVerdadeiro(ctx); };
  confirmar.autofocus = !opcoes.destructive;

  DialogOptions d;
  d.title = titulo;
  d.subtitle = mensagem;
  d.maxWidth = 440;
  d.icon = !opcoes.icon.empty() ? opcoes.icon : opcoes.destructive ? "warning_amber" : "help_outline";
  d.iconColor = opcoes.destructive ? paleta::vermelhoDePerigo : paleta::vermelhoDaMarca;
  // Escape then closes with an explicit false instead of an empty value, which matters to callers
  // that show this dialog themselves.
  d.onClose = [ctx] { fecharDialogoComFalso(ctx); };
  d.actions = {Gtk::manage(new BotaoDesktop(cancelar)), Gtk::manage(new BotaoDesktop(confirmar))};
  auto* dialogo = new DialogoDesktop(ctx, d);
  dialogo->set_name("confirmacao");
  return dialogo;
}

// The arguments are taken by value because the coroutine outlives the call that started it.
core::Task<bool> mostrarConfirmacao(Gtk::Widget* contexto, std::string titulo, std::string mensagem,
                                    std::string rotuloDeConfirmar, ConfirmationOptions opcoes) {
  auto construtor = [titulo, mensagem, rotuloDeConfirmar, opcoes](DialogContextPtr ctx) {
    return construirDialogoDeConfirmacao(std::move(ctx), titulo, mensagem, rotuloDeConfirmar, opcoes);
  };
  auto tarefa = mostrarDialogo(contexto, construtor);
  std::any valor = co_await tarefa;
  // The pointer form yields null for an empty value, such as after a barrier click, instead of
  // throwing, so that case becomes false.
  auto* b = std::any_cast<bool>(&valor);
  co_return b && *b;
}

}  // namespace narvo::ui_kit
