/*
 * Runs a search dialog from the opening call to the action on the chosen result. showSearchDialog
 * gathers the dependencies, awaits the dialog and then opens, plays or navigates. Inside the
 * screen, typed text goes to EstadoDaBusca, which searches a catalogue snapshot in the background
 * and calls montarLinhas when its rows or selection change. Keyboard and pointer both move that
 * one selection, and rows are addressed by their index in estado_->linhas(). Every way out goes
 * through fecharCom, which lets only the first request close the dialog.
 */
#include "app/browse/regras_do_catalogo.hpp"
#include "app/browse/ui/search_screen.hpp"

#include <gdk/gdkkeysyms.h>
#include <glibmm/main.h>

#include <algorithm>
#include <any>
#include <cmath>

#include "app/browse/buscas_recentes.hpp"
#include "app/browse/ui/content_actions.hpp"
#include "app/browse/ui/estilo_do_catalogo.hpp"
#include "app/catalogue/text_rules.hpp"
#include "app/core/async/worker_pool.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/core/settings/settings_provider.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/settings/parental_control_provider.hpp"
#include "app/shell/navegacao_desktop.hpp"
#include "app/ui_kit/provider_scope.hpp"
#include "app/ui_kit/ui/area_interativa_desktop.hpp"
#include "app/ui_kit/ui/botao_de_icone_desktop.hpp"
#include "app/ui_kit/ui/botao_desktop.hpp"
#include "app/ui_kit/ui/botoes.hpp"
#include "app/ui_kit/ui/campo_de_texto_desktop.hpp"
#include "app/ui_kit/ui/descarte_de_filhos.hpp"
#include "app/ui_kit/ui/imagem_do_conteudo.hpp"
#include "app/ui_kit/ui/logo_do_canal_desktop.hpp"
#include "app/ui_kit/ui/notifier_connection.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"
#include "app/l10n/localized_text.hpp"

namespace narvo::browse {

using catalogue::ContentItem;
using catalogue::TipoDeItem;

namespace {

// textosDaBusca fills these by position. Since all are strings, a field moved here without moving
// its initialiser compiles and silently swaps captions.
struct TextosDaBusca {
  std::string dica, filmes, series, canais, verTudo, recentes, remover, nada, digite, navegar, abrir, tocar, fechar,
      canal;
};

TextosDaBusca textosDaBusca() {
  using M = l10n::GeneratedMessages;
  // May be null; the Portuguese literals below are the fallback texts for that case.
  const auto t = l10n::currentLocalizations();
  return {l10n::localizedOr(t, &M::searchEverythingHint, "Pesquisar filmes, séries e canais"),
          l10n::localizedOr(t, &M::moviesShortTitle, "Filmes"),
          l10n::localizedOr(t, &M::seriesShortTitle, "Séries"),
          l10n::localizedOr(t, &M::channelsTitle, "Canais"),
          l10n::localizedOr(t, &M::viewAllAction, "Ver tudo"),
          l10n::localizedOr(t, &M::searchRecentSection, "Recentes"),
          l10n::localizedOr(t, &M::removeMenuItem, "Remover"),
          l10n::localizedOr(t, &M::noResultsFound, "Nenhum resultado encontrado"),
          l10n::localizedOr(t, &M::searchMinLettersHint, "Digite pelo menos 2 letras para buscar"),
          l10n::localizedOr(t, &M::tvSearchHintNavigate, "Navegar"),
          l10n::localizedOr(t, &M::viewDetails, "Ver detalhes"),
          l10n::localizedOr(t, &M::playAction, "Reproduzir"),
          l10n::localizedOr(t, &M::closeAction, "Fechar"),
          l10n::localizedOr(t, &M::channelLabel, "Canal")};
}

std::string legendaDoTipo(const TextosDaBusca& t, TipoDeItem k) {
  return k == TipoDeItem::filme ? t.filmes : k == TipoDeItem::serie ? t.series : t.canais;
}

std::string maiusculas(const std::string& s) {
  // Uppercases by Unicode character, so "Séries" becomes "SÉRIES"; a byte-wise conversion would
  // leave the accented letter as it was.
  Glib::ustring u(s);
  return u.uppercase();
}

// Runs on a worker, so it takes the snapshot by shared pointer and the query by value: both stay
// valid even if the dialog closes first. Without a snapshot the result is empty.
catalogue::CatalogSearchResult buscarNoRetrato(std::shared_ptr<const catalogue::CatalogIndex::Build> retrato,
                                               std::string consulta) {
  if (!retrato) return {};
  return catalogue::CatalogIndex::searchIn(*retrato, consulta);
}

// The meta line of a result: channel and number, or the year; then the category.
std::string metaDaLinha(const TextosDaBusca& t, const ContentItem& i) {
  // With the fallback texts, channel 12 in a category captioned "Esportes" gives "Canal 12  ·
  // Esportes". An item with no number or year shows just the category.
  std::vector<std::string> partes;
  if (i.kind() == TipoDeItem::canal) {
    if (i.number()) partes.push_back(t.canal + " " + *i.number());
  } else if (auto ano = i.year()) {
    partes.push_back(std::to_string(*ano));
  }
  partes.push_back(specialCategoryCaption(l10n::currentLocalizations().get(), i.categoryDisplayName()));
  std::string out;
  for (const auto& p : partes) out += (out.empty() ? "" : "  \u00B7  ") + p;
  return out;
}

Gtk::Widget* tecla(const std::string& texto) {
  auto* caixa = Gtk::manage(new Gtk::Box());
  caixa->get_style_context()->add_class("tecla");
  auto* r = Gtk::manage(new Gtk::Label(texto));
  caixa->pack_start(*r, Gtk::PACK_SHRINK);
  caixa->set_valign(Gtk::ALIGN_CENTER);
  return caixa;
}

// Cubic ease-out for t from 0 to 1: fast at first, then settling. Half the time covers 1 - 0.5³ =
// 0.875 of the distance.
double desaceleracaoDaBusca(double t) { return 1 - std::pow(1 - t, 3); }

}  // namespace

SearchScreen::SearchScreen(ui_kit::DialogContextPtr contexto, DependenciasDaBusca deps, std::string inicial)
    : contexto_(std::move(contexto)), deps_(std::move(deps)) {
  instalarEstiloDoCatalogo();
  set_visible_window(false);
  set_halign(Gtk::ALIGN_FILL);
  set_valign(Gtk::ALIGN_FILL);
  set_hexpand(true);
  set_vexpand(true);
  set_name("busca");
  add_events(Gdk::KEY_PRESS_MASK | Gdk::BUTTON_PRESS_MASK);
  const TextosDaBusca t = textosDaBusca();

  // Captures the snapshot rather than this, so the background work never touches the widget. Every
  // search in one dialog sees the same catalogue, even if the index is rebuilt meanwhile.
  auto buscar = [retrato = deps_.retrato](std::string q) { return core::runInBackground(buscarNoRetrato, retrato, std::move(q)); };
  estado_ = std::make_unique<EstadoDaBusca>(deps_.relogio ? *deps_.relogio : core::defaultClock(), buscar,
                                            [this] { montarLinhas(); });
  estado_->definirParental(estadoParentalDe(deps_.parental.get()));

  texto_ = Gtk::EntryBuffer::create();
  texto_->set_text(inicial);
  ui_kit::FieldOptions campo;
  campo.controller = texto_;
  campo.hint = t.dica;
  campo.prefixIcon = "search";
  campo.clearButton = true;
  campo.autofocus = true;
  campo.height = 46;
  // The parental state is read again before the new text is handled, so a lock changed while the
  // dialog is open counts from the next edit.
  campo.onChanged = [this](const std::string& s) {
    estado_->definirParental(estadoParentalDe(deps_.parental.get()));
    estado_->textoMudou(s);
  };
  campo.onEscape = [this] { fecharCom({}); };
  campo_ = Gtk::manage(new ui_kit::CampoDeTextoDesktop(campo));
  campo_->set_margin_start(core::scaledPx(16));
  campo_->set_margin_end(core::scaledPx(16));
  campo_->set_margin_top(core::scaledPx(16));
  campo_->set_margin_bottom(core::scaledPx(12));
  // Connected ahead of the entry's default handler. Otherwise the entry would act on the arrows
  // and Enter first, and they would not drive the rows.
  campo_->entrada().signal_key_press_event().connect([this](GdkEventKey* ev) { return tratarTecla(ev); }, false);

  cartao_.get_style_context()->add_class("nv-busca");
  cartao_.pack_start(*campo_, Gtk::PACK_SHRINK);
  // Makes a new widget per call, because a GTK widget can have only one parent and the line is
  // needed twice.
  auto divisor = [] {
    auto* d = Gtk::manage(new Gtk::Box());
    d->get_style_context()->add_class("divisor");
    return d;
  };
  cartao_.pack_start(*divisor(), Gtk::PACK_SHRINK);

  rolagem_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  // Lets the card grow with its rows until the maximum height set in on_size_allocate, after which
  // the list scrolls.
  rolagem_.set_propagate_natural_height(true);
  rolagem_.add(colunaDeLinhas_);
  colunaDeLinhas_.set_margin_bottom(core::scaledPx(8));
  cartao_.pack_start(rolagem_, Gtk::PACK_EXPAND_WIDGET);
  vazio_.get_style_context()->add_class("vazio");
  vazio_.set_size_request(-1, core::scaledPx(120));
  // Keeps the show_all below from revealing the message; montarLinhas decides when it is seen.
  vazio_.set_no_show_all(true);
  cartao_.pack_start(vazio_, Gtk::PACK_SHRINK);
  cartao_.pack_start(*divisor(), Gtk::PACK_SHRINK);

  // Key hints.
  auto* dicas = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, core::scaledPx(6)));
  dicas->set_margin_start(core::scaledPx(16));
  dicas->set_margin_end(core::scaledPx(16));
  dicas->set_margin_top(core::scaledPx(10));
  dicas->set_margin_bottom(core::scaledPx(10));
  const auto dica = [](const std::string& s) {
    auto* l = Gtk::manage(new Gtk::Label(s));
    l->get_style_context()->add_class("dica-da-tecla");
    return l;
  };
  dicas->pack_start(*tecla("\u2191"), Gtk::PACK_SHRINK);
  dicas->pack_start(*tecla("\u2193"), Gtk::PACK_SHRINK);
  dicas->pack_start(*dica(t.navegar), Gtk::PACK_SHRINK, core::scaledPx(4));
  dicas->pack_start(*tecla("\u21B5"), Gtk::PACK_SHRINK, core::scaledPx(6));
  dicas->pack_start(*dica(t.abrir), Gtk::PACK_SHRINK, core::scaledPx(4));
  dicas->pack_start(*tecla("Shift"), Gtk::PACK_SHRINK, core::scaledPx(6));
  dicas->pack_start(*tecla("\u21B5"), Gtk::PACK_SHRINK);
  dicas->pack_start(*dica(t.tocar), Gtk::PACK_SHRINK, core::scaledPx(4));
  dicas->pack_end(*dica(t.fechar), Gtk::PACK_SHRINK);
  dicas->pack_end(*tecla("Esc"), Gtk::PACK_SHRINK, core::scaledPx(6));
  cartao_.pack_start(*dicas, Gtk::PACK_SHRINK);

  add(cartao_);
  show_all();

  if (deps_.preferencias) estado_->definirRecentes(loadRecentSearches(*deps_.preferencias));
  // textoMudou is not called for the initial text: the search runs now, or never below 2.
  if (catalogue::characterCount(catalogue::trimText(inicial)) >= 2) {
    estado_->buscarAgora(inicial);
  }
  // Builds the first view directly: without stored preferences and with a short initial text,
  // neither step above gives the state anything new.
  montarLinhas();
}

SearchScreen::~SearchScreen() = default;

Gtk::Entry& SearchScreen::entrada() { return campo_->entrada(); }

// Asks for almost nothing, so the dialog never forces the window to grow. The card's real size is
// worked out from whatever space on_size_allocate receives.
void SearchScreen::get_preferred_width_vfunc(int& minimo, int& natural) const { minimo = natural = 1; }
void SearchScreen::get_preferred_height_vfunc(int& minimo, int& natural) const { minimo = natural = 1; }

void SearchScreen::on_size_allocate(Gtk::Allocation& a) {
  set_allocation(a);
  // Without a visible window get_window() is the parent's, and moving that would shift everything
  // else drawn in it.
  if (get_realized() && get_window() && get_window() != get_parent_window())
    get_window()->move_resize(a.get_x(), a.get_y(), a.get_width(), a.get_height());
  set_data("nv-superficie", &cartao_);
  const double escala = std::max(0.1, core::currentUiScale());
  const double hLogica = a.get_height() / escala;
  // Changing the maximum content height can queue another layout, so it is done only when the
  // window height differs from the last one seen.
  if (alturaDaJanela_ != a.get_height()) {
    alturaDaJanela_ = a.get_height();
    const double vao = std::max(32.0, hLogica * 0.11);
    // Leaves room for the top gap and 190 px for the rest of the card. At scale 1 a 600 px window
    // gives 600 - 66 - 190 = 344; a 900 px one gives 611, capped at 520.
    const double maximo = std::clamp(hLogica - vao - 190, 120.0, 520.0);
    rolagem_.set_max_content_height(core::scaledPx(maximo));
  }
  const int margem = core::scaledPx(24);
  // At scale 1 a 1000 px window gives a 780 px card with 110 px on each side, while a 500 px
  // window gives 452 px with 24 px on each side.
  const int largura = std::max(1, std::min(core::scaledPx(780), a.get_width() - 2 * margem));
  const int topo = core::scaledPx(std::max(32.0, hLogica * 0.11));
  int minimo = 0, natural = 0;
  cartao_.get_preferred_height_for_width(largura, minimo, natural);
  // The natural height is cut to the space above the bottom margin, but never goes below the
  // card's minimum, which GTK needs to lay it out.
  const int altura = std::max(minimo, std::min(natural, a.get_height() - topo - margem));
  // An event box without a visible window places its child in the parent's window.
  const int baseX = get_has_window() ? 0 : a.get_x(), baseY = get_has_window() ? 0 : a.get_y();
  Gtk::Allocation c(baseX + (a.get_width() - largura) / 2, baseY + topo, largura, altura);
  cartao_.size_allocate(c);
}

// Covers Escape while the focus is somewhere other than the entry, whose own keys go through
// tratarTecla.
bool SearchScreen::on_key_press_event(GdkEventKey* ev) {
  if (ev->keyval == GDK_KEY_Escape) {
    fecharCom({});
    return true;
  }
  return Gtk::EventBox::on_key_press_event(ev);
}

bool SearchScreen::on_button_press_event(GdkEventButton*) {
  // Outside the card: the route's barrier takes it.
  return false;
}

// Returning true keeps the key from the entry. The arrows are consumed even when the selection
// can't move, so the caret stays put at either end of the list; other keys fall through and are
// typed.
bool SearchScreen::tratarTecla(GdkEventKey* ev) {
  if (ev->type != GDK_KEY_PRESS) return false;
  switch (ev->keyval) {
    case GDK_KEY_Down:
      if (estado_->mover(+1)) rolarParaSelecao();
      return true;
    case GDK_KEY_Up:
      if (estado_->mover(-1)) rolarParaSelecao();
      return true;
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
      // Shift or Control with Enter plays the result instead of opening its details.
      ativarSelecionada((ev->state & (GDK_SHIFT_MASK | GDK_CONTROL_MASK)) != 0);
      return true;
    case GDK_KEY_Escape:
      fecharCom({});
      return true;
    default: return false;
  }
}

void SearchScreen::ativarSelecionada(bool tocar) {
  if (auto linha = estado_->linhaSelecionada()) ativarLinha(*linha, tocar);
}

void SearchScreen::ativarLinha(std::size_t i, bool tocar) {
  // The index comes from a row widget or the selection, so it is checked against the current list
  // before use.
  if (fechando_ || i >= estado_->linhas().size()) return;
  // Copied, because the recent-search case goes on to change the state that owns this list.
  const LinhaDaBusca l = estado_->linhas()[i];
  switch (l.tipo) {
    case TipoDeLinhaDaBusca::recente:
      texto_->set_text(l.texto);
      entrada().set_position(-1);
      estado_->buscarAgora(l.texto);
      entrada().grab_focus();
      // grab_focus selects the entry's whole text by default, and the next key would replace it.
      // Setting the position again drops that selection and leaves the caret at the end.
      entrada().set_position(-1);
      return;
    case TipoDeLinhaDaBusca::resultado: {
      EscolhaDaBusca e;
      e.item = l.item;
      e.tocar = tocar;
      fecharCom(std::move(e));
      return;
    }
    case TipoDeLinhaDaBusca::cabecalho:
      // Activating a section header does something only when it offers the full list.
      if (l.verTudo()) verTudo(l.kind);
      return;
    default: return;
  }
}

void SearchScreen::verTudo(TipoDeItem kind) {
  EscolhaDaBusca e;
  e.verTudo = kind;
  // The trimmed query travels with the choice, so the section that opens can be filtered by it.
  e.consulta = std::string(catalogue::trimText(texto_->get_text().raw()));
  fecharCom(std::move(e));
}

void SearchScreen::fecharCom(EscolhaDaBusca escolha) {
  // Escape, a click and Enter can each ask to close. The flag makes sure the context is closed
  // once and the search is remembered once.
  if (fechando_) return;
  fechando_ = true;
  // Only a search that led to a choice is remembered; a dismissed one leaves the recent list as it
  // was.
  if ((escolha.item || escolha.verTudo) && deps_.preferencias)
    rememberRecentSearch(*deps_.preferencias, texto_->get_text().raw());
  // A value is passed only when item or verTudo is set. showSearchDialog relies on this: once it
  // has ruled out verTudo, it reads item without checking.
  if (escolha.item || escolha.verTudo)
    contexto_->close(std::move(escolha));
  else
    contexto_->close();
}

void SearchScreen::esquecer(const std::string& texto) {
  if (!deps_.preferencias) return;
  // The stored list is changed first, and what remains of it becomes the state's new recent list.
  estado_->definirRecentes(forgetRecentSearch(*deps_.preferencias, texto));
}

Gtk::Widget* SearchScreen::cabecalho(const LinhaDaBusca& l) {
  const TextosDaBusca t = textosDaBusca();
  auto* linha = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, core::scaledPx(8)));
  linha->set_size_request(-1, core::scaledPx(kAlturaDoCabecalho));
  linha->set_margin_start(core::scaledPx(20));
  linha->set_margin_end(core::scaledPx(12));
  // One builder serves both header kinds. The recent-searches caption has no total and no button,
  // since those belong to a result section.
  const bool recentes = l.tipo == TipoDeLinhaDaBusca::legendaDosRecentes;
  auto* titulo = Gtk::manage(new Gtk::Label(maiusculas(recentes ? t.recentes : legendaDoTipo(t, l.kind))));
  titulo->get_style_context()->add_class("legenda-da-secao");
  titulo->set_valign(Gtk::ALIGN_END);
  titulo->set_margin_bottom(core::scaledPx(6));
  linha->pack_start(*titulo, Gtk::PACK_SHRINK);
  if (!recentes) {
    auto* total = Gtk::manage(new Gtk::Label(std::to_string(l.total)));
    total->get_style_context()->add_class("total-da-secao");
    total->set_valign(Gtk::ALIGN_END);
    total->set_margin_bottom(core::scaledPx(6));
    linha->pack_start(*total, Gtk::PACK_SHRINK);
    if (l.verTudo()) {
      ui_kit::ButtonOptions b;
      b.label = t.verTudo;
      b.variant = ui_kit::VarianteDoBotao::fantasma;
      b.compact = true;
      // Held by value, because l refers to a row in the state's list and that list can change
      // before the button is pressed.
      const TipoDeItem kind = l.kind;
      b.onPressed = [this, kind] { verTudo(kind); };
      auto* botao = Gtk::manage(new ui_kit::BotaoDesktop(b));
      botao->set_valign(Gtk::ALIGN_END);
      botao->set_name(std::string("ver-tudo-") + std::string(catalogue::name(kind)));
      linha->pack_end(*botao, Gtk::PACK_SHRINK);
    }
  }
  return linha;
}

Gtk::Widget* SearchScreen::linhaDeResultado(std::size_t i, const LinhaDaBusca& l) {
  const TextosDaBusca t = textosDaBusca();
  // The menu handler outlives this call, so it needs its own item rather than a reference into the
  // state's rows.
  const ContentItem item = *l.item;
  ui_kit::InteractiveAreaOptions o;
  o.onTap = [this, i] { ativarLinha(i, false); };
  o.onSecondaryTap = [this, item](ui_kit::Ponto p) {
    auto* abridor = this;
    core::detach(ContentActions::menuEntries(abridor, item, p), "SearchScreen.menu");
  };
  o.semanticLabel = std::string(item.displayName());
  auto* area = Gtk::manage(new ui_kit::AreaInterativaDesktop(o));
  // Focus stays in the entry, so typing and the arrow keys go on working after a click on a row.
  area->set_can_focus(false);
  area->get_style_context()->add_class("linha-da-busca");
  area->set_size_request(-1, core::scaledPx(kAlturaDoResultado));
  area->set_margin_start(core::scaledPx(8));
  area->set_margin_end(core::scaledPx(8));
  auto* caixa = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, core::scaledPx(12)));
  caixa->get_style_context()->add_class("linha-da-busca");
  caixa->set_border_width(0);
  if (item.kind() == TipoDeItem::canal) {
    auto* logo = Gtk::manage(new ui_kit::LogoDoCanalDesktop(std::string(item.displayName()), item.posterUrl().value_or(""),
                                                           40, 8));
    logo->set_valign(Gtk::ALIGN_CENTER);
    caixa->pack_start(*logo, Gtk::PACK_SHRINK);
  } else {
    ui_kit::ImageOptions img;
    img.url = item.posterUrl();
    img.largura = 36;
    img.raioDaBorda = 5;
    img.marker.titulo = std::string(item.displayName());
    img.marker.icone = "movie";
    auto* capa = Gtk::manage(new ui_kit::ImagemDoConteudo(img));
    capa->set_size_request(core::scaledPx(36), core::scaledPx(50));
    capa->set_valign(Gtk::ALIGN_CENTER);
    caixa->pack_start(*capa, Gtk::PACK_SHRINK);
  }
  auto* textos = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, core::scaledPx(2)));
  textos->set_valign(Gtk::ALIGN_CENTER);
  auto* titulo = Gtk::manage(new Gtk::Label(std::string(item.displayName())));
  titulo->get_style_context()->add_class("titulo-da-linha");
  titulo->set_xalign(0);
  titulo->set_ellipsize(Pango::ELLIPSIZE_END);
  auto* meta = Gtk::manage(new Gtk::Label(metaDaLinha(t, item)));
  meta->get_style_context()->add_class("meta-da-linha");
  meta->set_xalign(0);
  meta->set_ellipsize(Pango::ELLIPSIZE_END);
  textos->pack_start(*titulo, Gtk::PACK_SHRINK);
  textos->pack_start(*meta, Gtk::PACK_SHRINK);
  caixa->pack_start(*textos, Gtk::PACK_EXPAND_WIDGET);
  auto* acoes = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, core::scaledPx(6)));
  ui_kit::IconButtonOptions play;
  play.icon = "play_arrow";
  play.tooltip = t.tocar;
  // The button plays at once, while a tap on the row itself opens the details; both go through
  // ativarLinha.
  play.onPressed = [this, i] { ativarLinha(i, true); };
  auto* botao = Gtk::manage(new ui_kit::BotaoDeIconeDesktop(play));
  botao->set_valign(Gtk::ALIGN_CENTER);
  botao->set_can_focus(false);
  acoes->pack_start(*botao, Gtk::PACK_SHRINK);
  auto* enter = ui_kit::criarIcone("keyboard_return", 16);
  enter->get_style_context()->add_class("icone-apagado");
  acoes->pack_start(*enter, Gtk::PACK_SHRINK);
  acoes->set_no_show_all(true);
  acoes->show_all();
  acoes->hide();
  caixa->pack_end(*acoes, Gtk::PACK_SHRINK);
  // Needs acoesDaLinha_ to be sized already, which montarLinhas does before it builds any row.
  // Headers and recent searches keep null here.
  acoesDaLinha_[i] = acoes;
  area->add(*caixa);
  // Hovering moves the same selection as the arrow keys, so there is one highlighted row at a
  // time. Returning false lets the area handle the event as well.
  area->signal_enter_notify_event().connect([this, i](GdkEventCrossing*) {
    estado_->selecionarLinha(i);
    return false;
  });
  return area;
}

Gtk::Widget* SearchScreen::linhaRecente(std::size_t i, const LinhaDaBusca& l) {
  const TextosDaBusca t = textosDaBusca();
  ui_kit::InteractiveAreaOptions o;
  o.onTap = [this, i] { ativarLinha(i, false); };
  auto* area = Gtk::manage(new ui_kit::AreaInterativaDesktop(o));
  area->set_can_focus(false);
  area->get_style_context()->add_class("linha-da-busca");
  area->set_size_request(-1, core::scaledPx(kAlturaDoRecente));
  area->set_margin_start(core::scaledPx(8));
  area->set_margin_end(core::scaledPx(8));
  auto* caixa = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, core::scaledPx(12)));
  caixa->get_style_context()->add_class("linha-da-busca");
  caixa->get_style_context()->add_class("recente");
  auto* icone = ui_kit::criarIcone("history", 18);
  icone->get_style_context()->add_class("icone-apagado");
  caixa->pack_start(*icone, Gtk::PACK_SHRINK);
  auto* texto = Gtk::manage(new Gtk::Label(l.texto));
  texto->get_style_context()->add_class("texto-recente");
  texto->set_xalign(0);
  texto->set_ellipsize(Pango::ELLIPSIZE_END);
  caixa->pack_start(*texto, Gtk::PACK_EXPAND_WIDGET);
  ui_kit::IconButtonOptions remover;
  remover.icon = "close";
  remover.tooltip = t.remover;
  const std::string consulta = l.texto;
  // Removes by text, not by index, so it still names the right search if the recent list has
  // shifted.
  remover.onPressed = [this, consulta] { esquecer(consulta); };
  auto* botao = Gtk::manage(new ui_kit::BotaoDeIconeDesktop(remover));
  botao->set_can_focus(false);
  botao->set_valign(Gtk::ALIGN_CENTER);
  caixa->pack_end(*botao, Gtk::PACK_SHRINK);
  area->add(*caixa);
  area->signal_enter_notify_event().connect([this, i](GdkEventCrossing*) {
    estado_->selecionarLinha(i);
    return false;
  });
  return area;
}

// Called by the state after each change and once from the constructor. It brings the widgets in
// line with the state, replacing rows only if needed, then picks between list and message and
// updates the highlight.
void SearchScreen::montarLinhas() {
  const auto& ls = estado_->linhas();
  // Rebuild the rows only when what they show changed; a move only re-marks them.
  std::vector<ContentItem> itens;
  std::vector<std::string> recentes;
  bool mostrandoRecentes = false;
  for (const auto& l : ls) {
    if (l.item) itens.push_back(*l.item);
    if (l.tipo == TipoDeLinhaDaBusca::recente) recentes.push_back(l.texto);
    if (l.tipo == TipoDeLinhaDaBusca::legendaDosRecentes) mostrandoRecentes = true;
  }
  std::vector<std::size_t> totais;
  for (const auto& l : ls)
    if (l.tipo == TipoDeLinhaDaBusca::cabecalho) totais.push_back(l.total);
  const bool iguais = itens == exibidos_ && recentes == recentesExibidos_ && mostrandoRecentes == mostrandoRecentes_ &&
                      linhas_.size() == ls.size();
  if (!iguais) {
    for (Gtk::Widget* w : linhas_) ui_kit::discardChild(colunaDeLinhas_, *w);
    linhas_.clear();
    acoesDaLinha_.assign(ls.size(), nullptr);
    // The old mark pointed at a removed widget. If it were kept and the new selection had the same
    // index, marcarSelecao would return early and leave the new row unmarked.
    marcada_.reset();
    for (std::size_t i = 0; i < ls.size(); ++i) {
      const LinhaDaBusca& l = ls[i];
      Gtk::Widget* w = nullptr;
      switch (l.tipo) {
        case TipoDeLinhaDaBusca::cabecalho:
        case TipoDeLinhaDaBusca::legendaDosRecentes: w = cabecalho(l); break;
        case TipoDeLinhaDaBusca::resultado: w = linhaDeResultado(i, l); break;
        case TipoDeLinhaDaBusca::recente: w = linhaRecente(i, l); break;
      }
      colunaDeLinhas_.pack_start(*w, Gtk::PACK_SHRINK);
      w->show_all();
      linhas_.push_back(w);
    }
    exibidos_ = std::move(itens);
    recentesExibidos_ = std::move(recentes);
    mostrandoRecentes_ = mostrandoRecentes;
    // New content starts from the top instead of at the old list's offset.
    rolagem_.get_vadjustment()->set_value(0);
  }
  const TextosDaBusca t = textosDaBusca();
  const bool semLinhas = ls.empty();
  // Counts characters after trimming, the same test the constructor uses: " a " asks for more
  // letters, "ab" reports no results.
  vazio_.set_text(catalogue::characterCount(catalogue::trimText(texto_->get_text().raw())) >= 2 ? t.nada : t.digite);
  vazio_.set_visible(semLinhas);
  rolagem_.set_visible(!semLinhas);
  marcarSelecao();
}

void SearchScreen::marcarSelecao() {
  const auto sel = estado_->linhaSelecionada();
  // Both sides are optional, so this also covers no selection before and after.
  if (marcada_ == sel) return;
  // The row's box draws the highlight (the tap target has no window of its own).
  const auto caixaDe = [](Gtk::Widget* w) -> Gtk::Widget* {
    auto* bin = dynamic_cast<Gtk::Bin*>(w);
    return bin && bin->get_child() ? bin->get_child() : w;
  };
  // Takes the mark off the old row before setting the new one. The class goes on both the area and
  // its box, so both must be cleared; the bounds check covers an index with no row behind it.
  if (marcada_ && *marcada_ < linhas_.size()) {
    caixaDe(linhas_[*marcada_])->get_style_context()->remove_class("selecionado");
    linhas_[*marcada_]->get_style_context()->remove_class("selecionado");
    if (acoesDaLinha_[*marcada_]) acoesDaLinha_[*marcada_]->hide();
  }
  marcada_ = sel;
  if (sel && *sel < linhas_.size()) {
    linhas_[*sel]->get_style_context()->add_class("selecionado");
    caixaDe(linhas_[*sel])->get_style_context()->add_class("selecionado");
    if (acoesDaLinha_[*sel]) acoesDaLinha_[*sel]->show();
  }
}

void SearchScreen::rolarParaSelecao() {
  // After the next frame, so the rows have their sizes.
  ui_kit::afterFrame(*this, [this] {
    // Read again here, since the selection can have moved or vanished while waiting for the frame.
    const auto sel = estado_->linhaSelecionada();
    if (!sel) return;
    auto aj = rolagem_.get_vadjustment();
    const double escala = std::max(0.1, core::currentUiScale());
    const double maximo = (aj->get_upper() - aj->get_page_size()) / escala;
    // alvoDaRolagem works in logical pixels and the adjustment in scaled ones, so values are
    // divided by the scale on the way in and multiplied on the way out. At scale 1.5 an offset of
    // 300 goes in as 200, and a target of 240 comes back as 360.
    alvo_ = alvoDaRolagem(estado_->linhas(), *sel, aj->get_value() / escala, aj->get_page_size() / escala, maximo);
    if (!alvo_) return;
    const double de = aj->get_value(), para = *alvo_ * escala;
    // Takes 120 ms, with the elapsed time in microseconds. It starts from the current offset, so a
    // key pressed during a scroll carries on from where the list is.
    tique_.start([this, de, para](gint64 us) {
      const double t = std::min(1.0, us / 120000.0);
      rolagem_.get_vadjustment()->set_value(de + (para - de) * desaceleracaoDaBusca(t));
      return t < 1.0;
    });
  });
}

core::Task<void> showSearchDialog(Gtk::Widget* contexto, std::string textoInicial) {
  auto& escopo = ui_kit::scopeOf(contexto);
  DependenciasDaBusca deps;
  // Each provider may be absent. Without an index searches come back empty, and without settings
  // there are no recent searches to show or store.
  if (auto indice = escopo.findOrNull<catalogue::CatalogIndex>()) deps.retrato = indice->snapshot();
  if (auto s = escopo.findOrNull<core::SettingsProvider>()) deps.preferencias = &s->preferences();
  deps.parental = escopo.findOrNull<settings::ParentalControlProvider>();
  auto navegacao = escopo.findOrNull<shell::NavegacaoDesktop>();
  // The await below can outlast the calling widget. This token tells afterwards whether contexto
  // may still be used.
  const core::LifetimeToken vivo = contexto ? ui_kit::widgetLifetime(*contexto) : core::LifetimeToken();
  std::function<Gtk::Widget*(ui_kit::DialogContextPtr)> construir = [deps, textoInicial](ui_kit::DialogContextPtr ctx) -> Gtk::Widget* {
    return new SearchScreen(std::move(ctx), deps, textoInicial);
  };
  ui_kit::ShowDialogOptions opcoes;
  opcoes.barrierColor = ui_kit::preto(0.60);
  std::any valor = co_await ui_kit::mostrarDialogo(contexto, construir, opcoes);
  // The pointer form yields null instead of throwing when the dialog closed without a choice. The
  // result points into valor, which must stay alive while it is used.
  const auto* escolha = std::any_cast<EscolhaDaBusca>(&valor);
  if (!escolha || !vivo) co_return;
  if (escolha->verTudo) {
    if (!navegacao) co_return;
    // Any kind other than film or series leads to the live section.
    const shell::SecaoDesktop secao = *escolha->verTudo == TipoDeItem::filme   ? shell::SecaoDesktop::filmes
                                      : *escolha->verTudo == TipoDeItem::serie ? shell::SecaoDesktop::series
                                                                               : shell::SecaoDesktop::aoVivo;
    navegacao->focarSecao(secao, escolha->consulta);
    co_return;
  }
  // The action runs on its own: a movie's play lasts until the player closes.
  const ContentItem item = *escolha->item;
  if (escolha->tocar)
    core::detach(ContentActions::playContent(contexto, item), "showSearchDialog.play");
  else
    core::detach(ContentActions::openContent(contexto, item), "showSearchDialog.open");
}

}  // namespace narvo::browse
