/*
 * Runs the start page, a stack with a spinner, an empty state and a scrolling column of rows.
 * Changes in the sources lead to reconstruir, which copies their state, picks the stack page and
 * turns the result of entradas into ordered places of fixed height. construirVisiveis then creates
 * or updates the rows near the view in short passes between frames. Trending lists arrive later
 * from a coroutine, which asks for another rebuild. The row classes at the end translate their
 * lists into ContentRow options.
 */
#include "app/browse/ui/home_screen.hpp"

#include <glibmm/main.h>
#include <gtkmm/adjustment.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "app/browse/poster_grid_sizing.hpp"
#include "app/browse/regras_do_inicio.hpp"
#include "app/browse/textos_do_inicio.hpp"
#include "app/browse/ui/category_screen.hpp"
#include "app/browse/ui/channel_card.hpp"
#include "app/browse/ui/content_actions.hpp"
#include "app/browse/ui/content_row.hpp"
#include "app/browse/ui/estilo_do_catalogo.hpp"
#include "app/browse/ui/featured_carousel.hpp"
#include "app/browse/ui/poster_card.hpp"
#include "app/catalogue/content_item.hpp"
#include "app/catalogue/key_set.hpp"
#include "app/catalogue_data/trending_service.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/core/settings/settings_provider.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/library/content_progress_provider.hpp"
#include "app/settings/parental_control_provider.hpp"
#include "app/settings/regras_das_fontes.hpp"
#include "app/settings/ui/server_login_screen.hpp"
#include "app/shell/acoes_desktop.hpp"
#include "app/shell/navegacao_desktop.hpp"
#include "app/shell/pagina_desktop.hpp"
#include "app/shell/preferencias_desktop.hpp"
#include "app/ui_kit/cores.hpp"
#include "app/ui_kit/provider_scope.hpp"
#include "app/ui_kit/ui/botao_desktop.hpp"
#include "app/ui_kit/ui/botoes.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"
#include "app/ui_kit/ui/notifier_connection.hpp"
#include "app/ui_kit/ui/rolagem_suave_desktop.hpp"

namespace narvo::browse {

// The start page's recent-channel row. Main thread.
// The height of the row's channel cards (logical px).
inline constexpr double kAlturaDoCanal = 132;

// The recent-channel row: channel cards (236 × s wide in 252 × s), see all opens the live section.
class RecentChannelsRow : public ContentRow {
 public:
  RecentChannelsRow(std::vector<catalogue::ContentItem> canais, double escala, std::function<void()> verTudo);
  void setChannels(std::vector<catalogue::ContentItem> canais, double escala, std::function<void()> verTudo);
  // Used by both the constructor and setChannels, so a new row and an updated one are configured
  // alike.
  static OpcoesDaFileira options(std::vector<catalogue::ContentItem> canais, double escala, std::function<void()> verTudo);
};

// The start page's continue-watching row. Main thread.
// The continue-watching row: poster cards with the progress bar and the time left; a click plays.
class ContinueWatchingRow : public ContentRow {
 public:
  ContinueWatchingRow(std::vector<EntradaDeContinuar> entradas, double larguraDoCartao);
  void setEntries(std::vector<EntradaDeContinuar> entradas, double larguraDoCartao);
  static OpcoesDaFileira options(std::vector<EntradaDeContinuar> entradas, double larguraDoCartao);
};

using catalogue::ContentItem;
using catalogue::TipoDeItem;

namespace {

// In logical px; construirVisiveis multiplies it by the interface scale.
constexpr double kFaixaConstruida = 900;  // rows built within this distance of the view
constexpr double kEspacoEntreEntradas = 14;
constexpr double kFimDaLista = 56;

// Title line 36, 8 above the strip, the strip itemHeight + 26.
double alturaDaFileira(double itemHeight) { return 36 + 8 + itemHeight + 26; }

}  // namespace

// Collects the page's sources from the widget's scope. A source that is not found stays null, and
// the page then leaves out what depends on it.
FontesDoInicio fontesDoInicioDe(Gtk::Widget& contexto) {
  auto& e = ui_kit::scopeOf(&contexto);
  FontesDoInicio f;
  f.indice = e.findOrNull<catalogue::CatalogIndex>();
  f.provedor = e.findOrNull<catalogue::XtreamProvider>();
  f.parental = e.findOrNull<settings::ParentalControlProvider>();
  f.navegacao = e.findOrNull<shell::NavegacaoDesktop>();
  f.preferencias = e.findOrNull<shell::PreferenciasDesktop>();
  f.ajustes = e.findOrNull<core::SettingsProvider>();
  f.progresso = e.findOrNull<library::ContentProgressProvider>();
  f.acoes = e.findOrNull<shell::AcoesDesktop>();
  return f;
}

// ---- HomeScreen -------------------------------------------------------------------------------

HomeScreen::HomeScreen(FontesDoInicio fontes) : fontes_(std::move(fontes)) {
  instalarEstiloDoCatalogo();
  set_name("inicio");
  set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);
  // An index always exists from here on, so the rest of the class dereferences it without a check.
  // The same goes for the trending source below.
  if (!fontes_.indice) fontes_.indice = std::make_shared<catalogue::CatalogIndex>(nullptr);
  if (!fontes_.tendencias)
    fontes_.tendencias = FonteDeTendencias::de(fontes_.provedor, catalogue_data::TrendingService::instance());

  spinner_.set_halign(Gtk::ALIGN_CENTER);
  spinner_.set_valign(Gtk::ALIGN_CENTER);
  spinner_.set_size_request(core::scaledPx(32), core::scaledPx(32));
  add(spinner_, "carregando");
  add(caixaDoVazio_, "vazio");
  lista_.set_name("inicio:vertical");
  lista_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  coluna_.set_margin_bottom(core::scaledPx(kFimDaLista));
  lista_.add(coluna_);
  add(lista_, "conteudo");
  rolagem_ = std::make_unique<ui_kit::RolagemSuaveDesktop>(lista_, Gtk::ORIENTATION_VERTICAL, 1.0);
  // One signal reports scrolling, the other a new range or page size. Both can bring unbuilt rows
  // near the view.
  lista_.get_vadjustment()->signal_value_changed().connect([this] { agendarConstrucao(); });
  lista_.get_vadjustment()->signal_changed().connect([this] { agendarConstrucao(); });

  auto& indice = *fontes_.indice;
  // Any index change rebuilds. The listeners on preferences, settings, progress and favourites
  // first compare with the values saved by the last reconstruir, so a notification about something
  // else costs no rebuild.
  ui_kit::listenWhileAlive(*this, indice, [this] { reconstruir(); });
  if (fontes_.preferencias)
    ui_kit::listenWhileAlive(*this, *fontes_.preferencias, [this] {
      if (fontes_.preferencias->gradeCompacta() != gradeCompacta_) reconstruir();
    });
  if (fontes_.ajustes)
    ui_kit::listenWhileAlive(*this, *fontes_.ajustes, [this] {
      if (fontes_.ajustes->hideFeaturedCarousel() != semCarrossel_) reconstruir();
    });
  if (fontes_.progresso)
    ui_kit::listenWhileAlive(*this, *fontes_.progresso, [this] {
      if (fontes_.progresso->continueWatching() != continuar_ || fontes_.progresso->recentChannels() != canaisRecentes_)
        reconstruir();
    });
  if (fontes_.provedor)
    ui_kit::listenWhileAlive(*this, *fontes_.provedor, [this] {
      if (fontes_.provedor->favoriteChannelIds().keys() != canaisFavoritos_) reconstruir();
    });
  if (fontes_.parental) ui_kit::listenWhileAlive(*this, *fontes_.parental, [this] { reconstruir(); });
  show_all();
  // Runs before the page has a size: it saves the source values and picks the stack page. The rows
  // follow when on_size_allocate delivers a width.
  reconstruir();
}

HomeScreen::~HomeScreen() {
  // The idle sources hold a raw pointer to this page, so a pending one must be removed before the
  // page goes. Zero means none is pending.
  if (reconstrucao_) g_source_remove(reconstrucao_);
  if (construcao_) g_source_remove(construcao_);
}

void HomeScreen::on_size_allocate(Gtk::Allocation& a) {
  Gtk::Stack::on_size_allocate(a);
  const double s = core::currentUiScale();
  // Sizes are compared in logical px: 1500 device px at scale 1.25 are 1200.
  const double w = a.get_width() / s, h = a.get_height() / s;
  const bool compacta = gradeCompacta_;
  // Compares the resulting card width and scale, not the raw widths, so dragging the window edge
  // within one breakpoint rebuilds nothing.
  const bool larguraMudou = posterCardWidth(w, compacta) != posterCardWidth(larguraLogica_, compacta) ||
                            posterGridScale(w, compacta) != posterGridScale(larguraLogica_, compacta);
  // The test for no previous width makes the first allocation count as a change, even if the
  // carousel height comes out the same.
  const bool alturaMudou = alturaDoCarrossel(h) != alturaDoCarrossel(alturaLogica_) || larguraLogica_ <= 0;
  larguraLogica_ = w;
  alturaLogica_ = h;
  // Card sizes follow the width's breakpoints and the carousel the height: rebuilt after layout.
  if (larguraMudou || alturaMudou) agendarReconstrucao();
  // Needed even when no size class changed: a taller window can uncover rows that were never
  // built.
  agendarConstrucao();
}

// In a window but not mapped: another page is shown. Its rebuild (lists over the whole
// catalogue, the trending match, new rows) would cost the page in view whole frames.
bool HomeScreen::escondida() const {
  // get_toplevel returns the widget itself when it has no parent, so a page not yet placed in a
  // window does not count as hidden.
  const Gtk::Widget* topo = get_toplevel();
  return topo && topo != this && topo->get_is_toplevel() && !get_mapped();
}

void HomeScreen::on_map() {
  Gtk::Stack::on_map();
  // However many changes came in while the page was hidden, they are made up for by one rebuild.
  // The construction pass is requested as well, since it also does nothing on a hidden page.
  if (reconstrucaoPendente_) {
    reconstrucaoPendente_ = false;
    agendarReconstrucao();
  }
  agendarConstrucao();
}

void HomeScreen::agendarReconstrucao() {
  // Requests made while one is pending merge into it, so several size changes in a row lead to one
  // rebuild.
  if (reconstrucao_) return;
  reconstrucao_ = g_idle_add_full(
      G_PRIORITY_HIGH_IDLE + 15,  // before the redraw
      [](gpointer p) -> gboolean {
        auto* self = static_cast<HomeScreen*>(p);
        // Cleared before the work: the source ends when this function returns, and its id must not
        // be left for the destructor to remove. It also lets the rebuild schedule another one.
        self->reconstrucao_ = 0;
        self->reconstruir();
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
}

void HomeScreen::agendarConstrucao(bool afterFrame) {
  // At most one pass is waiting, either as an idle or for the next frame. A request dropped here
  // loses nothing, because the waiting pass looks at the scroll position afresh.
  if (construcao_ || construcaoAposOQuadro_) return;
  if (afterFrame) {
    // What is left of a pass waits for the frame: its tick, since an idle below the redraws
    // would wait as long as slow frames keep coming.
    construcaoAposOQuadro_ = true;
    ui_kit::afterFrame(*this, [this] {
      // Must be cleared first, or the call below would return at once and the remaining rows would
      // never be built.
      construcaoAposOQuadro_ = false;
      agendarConstrucao();
    });
    return;
  }
  // After layout (G_PRIORITY_HIGH_IDLE + 10) and before the redraw (+ 20).
  construcao_ = g_idle_add_full(
      G_PRIORITY_HIGH_IDLE + 15,
      [](gpointer p) -> gboolean {
        auto* self = static_cast<HomeScreen*>(p);
        self->construcao_ = 0;
        self->construirVisiveis();
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
}

// Starts a trending load once per index revision. reconstruir calls this on each visible run, and
// the load itself ends in reconstruir, so without the revision check the two would call each other
// forever.
void HomeScreen::conferirTendencias() {
  auto& index = *fontes_.indice;
  if (!index.built() || lastRevision_ == index.revision()) return;
  lastRevision_ = index.revision();
  core::detach(carregarTendencias(*lastRevision_, vida_.token()), "HomeScreen.trending");
}

core::Task<void> HomeScreen::carregarTendencias(std::uint64_t revisao, core::LifetimeToken vivo) {
  // Numbers the request, so that a slow older load can tell it has been overtaken.
  const std::uint64_t pedido = ++pedidoDeTendencias_;
  // This copy keeps the index alive while the coroutine is suspended.
  std::shared_ptr<const catalogue::CatalogIndex> index = fontes_.indice;
  // Movies, then series: one after the other.
  core::Task<TrendingRowData> filmes = trendingItems(index, TipoDeItem::filme, *fontes_.tendencias);
  TrendingRowData f = co_await filmes;
  // After each wait the token is tested before any member is touched, because the page may have
  // been destroyed in the meantime.
  if (!vivo) co_return;
  core::Task<TrendingRowData> series = trendingItems(index, TipoDeItem::serie, *fontes_.tendencias);
  TrendingRowData s = co_await series;
  // Drops outdated results. If request 1 is still waiting when a new revision starts request 2,
  // then request 1 finds 1 != 2 and leaves the stored lists alone.
  if (!vivo || pedido != pedidoDeTendencias_ || lastRevision_ != revisao) co_return;
  // Both lists are stored together, so one rebuild shows the two rows and the carousel from the
  // same load.
  trendingMovies_ = std::move(f);
  trendingSeries_ = std::move(s);
  reconstruir();
}

OpcoesDaFileira HomeScreen::fileiraDePosteres(std::string chave, std::string titulo, std::vector<ContentItem> itens,
                                              bool ranks, std::function<void()> verTudo) const {
  const double c = posterCardWidth(larguraLogica_, gradeCompacta_);
  // The list is shared by the two closures below and lives as long as either of them.
  auto dados = std::make_shared<const std::vector<ContentItem>>(std::move(itens));
  OpcoesDaFileira o;
  o.rowKey = std::move(chave);
  o.title = std::move(titulo);
  o.itemCount = dados->size();
  o.itemWidth = c;
  o.itemHeight = alturaDoCartaoDoInicio(c);
  o.rodaVerticalRolaAPagina = true;
  // Without a callback the row gets no action label.
  if (verTudo) {
    o.actionLabel = textosDoInicio().verTudo;
    o.onAction = std::move(verTudo);
  }
  // A new card starts with the first item and ligar then gives it the right one. front() needs a
  // non-empty list; entradas drops empty lists before coming here.
  o.fabrica = [dados, c] { return Gtk::manage(new PosterCard(dados->front(), c)); };
  o.ligar = [dados, c, ranks](Gtk::Widget& w, std::size_t i) {
    if (i >= dados->size()) return;
    ExtrasDoPosterCard extras;
    // Ranks count from 1, so the item at index 0 shows rank 1.
    if (ranks) extras.rank = int(i) + 1;
    static_cast<PosterCard&>(w).setItem((*dados)[i], c, std::nullopt, std::move(extras));
  };
  return o;
}

// Describes the page's rows in display order without creating a widget. Each entry has a key, a
// height in logical px, and two closures, one that builds the row and one that updates an existing
// one. A list with no items adds no entry, so its row disappears from the page. Keys must be
// unique, since reconstruir files the places under them.
std::vector<HomeScreen::Entrada> HomeScreen::entradas() {
  std::vector<Entrada> out;
  const auto& index = *fontes_.indice;
  const TextosDoInicio t = textosDoInicio();
  const double c = posterCardWidth(larguraLogica_, gradeCompacta_);
  const double alturaPoster = alturaDaFileira(alturaDoCartaoDoInicio(c));
  auto navegacao = fontes_.navegacao;

  const auto posteres = [&](std::string chave, std::string titulo, std::vector<ContentItem> itens, bool ranks,
                            std::function<void()> verTudo) {
    if (itens.empty()) return;
    // The key is copied here because it is moved into the entry just below.
    OpcoesDaFileira o = fileiraDePosteres(chave, std::move(titulo), std::move(itens), ranks, std::move(verTudo));
    // Shared so that building and updating use the same options, whichever of them the
    // construction pass ends up calling.
    auto compartilhada = std::make_shared<OpcoesDaFileira>(std::move(o));
    out.push_back({std::move(chave), alturaPoster,
                   [compartilhada] { return static_cast<Gtk::Widget*>(Gtk::manage(new ContentRow(*compartilhada))); },
                   [compartilhada](Gtk::Widget& w) { static_cast<ContentRow&>(w).update(*compartilhada); }});
  };
  const auto secao = [navegacao](shell::SecaoDesktop s) -> std::function<void()> {
    // An empty function means no link to the section, which fileiraDePosteres turns into a row
    // without an action.
    if (!navegacao) return {};
    return [navegacao, s] { navegacao->selecionarSecao(s); };
  };
  const auto semOcultos = [this](std::vector<ContentItem> itens) {
    // The stored trending lists are filtered on each rebuild, so a change in the parental state
    // takes effect without loading them again.
    std::erase_if(itens, [this](const ContentItem& i) { return ocultos_.oculto(i); });
    return itens;
  };

  // 1. The carousel.
  if (!semCarrossel_) {
    std::vector<ContentItem> slides = featuredSlides(trendingMovies_, trendingSeries_, index, ocultos_);
    if (!slides.empty()) {
      const double altura = alturaDoCarrossel(alturaLogica_);
      auto dados = std::make_shared<std::vector<ContentItem>>(std::move(slides));
      // The closure takes its own copy of the sources and does not reach back into the page.
      auto fontes = fontes_;
      out.push_back({"carrossel", altura,
                     [dados, altura, fontes]() -> Gtk::Widget* {
                       OpcoesDoCarrossel o;
                       o.items = *dados;
                       o.altura = altura;
                       o.provedor = fontes.provedor;
                       o.detalhes = fontes.detalhes;
                       o.clock = fontes.clock;
                       return Gtk::manage(new FeaturedCarousel(std::move(o)));
                     },
                     [dados, altura](Gtk::Widget& w) {
                       auto& carrossel = static_cast<FeaturedCarousel&>(w);
                       carrossel.setHeight(altura);
                       carrossel.setItems(*dados);
                     }});
    }
  }
  // 2. Continue watching.
  {
    auto lista = continueWatchingEntries(continuar_, index, ocultos_);
    if (!lista.empty()) {
      auto dados = std::make_shared<std::vector<EntradaDeContinuar>>(std::move(lista));
      out.push_back({"continuar-assistindo", alturaPoster,
                     [dados, c] { return static_cast<Gtk::Widget*>(Gtk::manage(new ContinueWatchingRow(*dados, c))); },
                     [dados, c](Gtk::Widget& w) { static_cast<ContinueWatchingRow&>(w).setEntries(*dados, c); }});
    }
  }
  // 3-4. Trending.
  posteres("em-alta:filmes", trendingRowTitle(l10n::currentLocalizations().get(), TipoDeItem::filme, trendingMovies_.usedFallback),
           semOcultos(trendingMovies_.items), !trendingMovies_.usedFallback, {});
  // A list that came from the fallback is shown without rank numbers, and the title is chosen with
  // the same flag.
  posteres("em-alta:series", trendingRowTitle(l10n::currentLocalizations().get(), TipoDeItem::serie, trendingSeries_.usedFallback),
           semOcultos(trendingSeries_.items), !trendingSeries_.usedFallback, {});
  // 5-6. Recently added.
  posteres("recentes:filmes", t.recentesFilmes, index.recentlyAdded(TipoDeItem::filme, kLimiteDaFileiraDoInicio, ocultos_.filmes),
           false, secao(shell::SecaoDesktop::filmes));
  posteres("recentes:series", t.recentesSeries, index.recentlyAdded(TipoDeItem::serie, kLimiteDaFileiraDoInicio, ocultos_.series),
           false, secao(shell::SecaoDesktop::series));
  // 7. Recent channels.
  {
    // Looks favourites up in a set made from the saved keys, the same ones the provider's listener
    // compares against.
    const catalogue::KeySet favoritos(canaisFavoritos_);
    auto canais = recentChannelEntries(canaisRecentes_, index, favoritos, ocultos_);
    if (!canais.empty()) {
      const double s = posterGridScale(larguraLogica_, gradeCompacta_);
      auto dados = std::make_shared<std::vector<ContentItem>>(std::move(canais));
      auto verTudo = secao(shell::SecaoDesktop::aoVivo);
      // The height does not follow the scale s: 36 + 8 + 132 + 26 gives 202 logical px at any
      // width. Just the cards get wider.
      out.push_back({"canais-recentes", alturaDaFileira(kAlturaDoCanal),
                     [dados, s, verTudo] { return static_cast<Gtk::Widget*>(Gtk::manage(new RecentChannelsRow(*dados, s, verTudo))); },
                     [dados, s, verTudo](Gtk::Widget& w) { static_cast<RecentChannelsRow&>(w).setChannels(*dados, s, verTudo); }});
    }
  }
  // 8-9. Top rated.
  posteres("melhores-notas:filmes", t.melhoresFilmes, index.topRated(TipoDeItem::filme, kLimiteDaFileiraDoInicio, ocultos_.filmes),
           false, {});
  posteres("melhores-notas:series", t.melhoresSeries, index.topRated(TipoDeItem::serie, kLimiteDaFileiraDoInicio, ocultos_.series),
           false, {});
  // 10+. Categories.
  const auto* textos = l10n::currentLocalizations().get();
  for (const auto* s : categoryRows(index, ocultos_)) {
    std::function<void()> verTudo;
    if (navegacao) {
      // Copied by value, because the click comes later, when the pointer from categoryRows may no
      // longer be valid.
      catalogue::CategorySection copia = *s;
      verTudo = [navegacao, copia] {
        // The coroutine lambda captures nothing and takes its data as parameters. Parameters are
        // copied into the coroutine's frame, while captures would vanish with the temporary lambda
        // at the first suspension.
        core::detach(
            [](std::shared_ptr<shell::NavegacaoDesktop> n, catalogue::CategorySection secao) -> core::Task<void> {
              auto pagina = std::make_shared<const shell::PaginaDesktop>(
                  "categoria:" + secao.key,
                  [secao](Gtk::Widget& contexto) { return construirPaginaDaCategoria(contexto, secao); });
              core::Task<std::any> t = n->abrirPagina(pagina);
              co_await t;
            }(navegacao, copia),
            "HomeScreen.verTudo");
      };
    }
    posteres("categoria:" + s->key, tituloDaFileiraDeCategoria(textos, *s), itensDaFileiraDeCategoria(*s), false,
             std::move(verTudo));
  }
  return out;
}

// Shows the empty state and keeps the existing page when it would come out the same, so a rebuild
// does not replace the button under the pointer.
void HomeScreen::mostrarVazio() {
  bool temContas = false;
  std::string nome;
  if (fontes_.provedor) {
    temContas = !fontes_.provedor->accounts().empty();
    if (const auto* conta = fontes_.provedor->activeAccount()) nome = settings::accountDisplayName(*conta);
  }
  // A message exists just on the page made for accounts. If the last account is removed, temContas
  // is false while the message is not empty, the two sides differ and the page is replaced.
  if (vazio_ && vazio_->button() && (temContas == !vazio_->message().empty())) {
    // Same kind of page: only the message may have changed.
    if (!temContas || vazio_->message() == textosDoInicio().mensagemDaConta(nome)) {
      set_visible_child("vazio");
      return;
    }
  }
  if (vazio_) {
    caixaDoVazio_.remove(*vazio_);
    delete vazio_;  // gtkmm's remove() keeps a managed widget alive: the remover frees it
  }
  auto acoes = fontes_.acoes;
  vazio_ = Gtk::manage(new HomeEmptyState(
      temContas, nome,
      [acoes] {
        // Works on a shared copy of the actions; without them the reload button does nothing.
        if (acoes) core::detach(acoes->recarregarConteudo(), "HomeScreen.recarregar");
      },
      [this] { abrirAdicionarLista(); }));
  vazio_->set_vexpand(true);
  caixaDoVazio_.pack_start(*vazio_, Gtk::PACK_EXPAND_WIDGET);
  caixaDoVazio_.show_all();
  set_visible_child("vazio");
}

void HomeScreen::abrirAdicionarLista() {
  auto navegacao = fontes_.navegacao;
  // Without navigation there is nowhere to open the login page, so the button has no effect.
  if (!navegacao) return;
  auto pagina = std::make_shared<const shell::PaginaDesktop>("adicionar-lista", [navegacao](Gtk::Widget&) {
    settings::OpcoesDaTelaDeLogin o;
    o.isFirstSource = false;
    // Adding a source and going back both leave the page the same way.
    o.onAdded = [navegacao] { navegacao->voltar(); };
    o.onBack = [navegacao] { navegacao->voltar(); };
    return std::unique_ptr<Gtk::Widget>(new settings::ServerLoginScreen(std::move(o)));
  });
  // As with the categories, the coroutine receives its values as parameters so that they outlive
  // the temporary lambda.
  core::detach(
      [](std::shared_ptr<shell::NavegacaoDesktop> n, shell::PaginaPtr p) -> core::Task<void> {
        core::Task<std::any> t = n->abrirPagina(std::move(p));
        co_await t;
      }(navegacao, pagina),
      "HomeScreen.adicionarLista");
}

// Brings the page in line with its sources. A hidden page just notes that a rebuild is due, and
// on_map catches up. Otherwise the source values are saved first, then the stack page is chosen,
// and the rows are laid out last, because entradas works from the saved values.
void HomeScreen::reconstruir() {
  if (escondida()) {
    reconstrucaoPendente_ = true;
    return;
  }
  ++reconstrucoes_;
  auto& index = *fontes_.indice;
  // These saved values are also what the listeners compare with, so a value used by entradas but
  // not saved here would go stale unnoticed.
  gradeCompacta_ = fontes_.preferencias && fontes_.preferencias->gradeCompacta();
  semCarrossel_ = fontes_.ajustes && fontes_.ajustes->hideFeaturedCarousel();
  if (fontes_.progresso) {
    continuar_ = fontes_.progresso->continueWatching();
    canaisRecentes_ = fontes_.progresso->recentChannels();
  }
  if (fontes_.provedor) canaisFavoritos_ = fontes_.provedor->favoriteChannelIds().keys();
  // The parental state has to be set before the hidden sets are computed from it.
  adultos_.definirEstado(estadoParentalDe(fontes_.parental.get()));
  ocultos_ = ocultosDoInicio(index, adultos_);
  // Called before the early returns below, so trending can load while the page still has no width.
  // It ignores an index that is not built.
  conferirTendencias();

  if (!index.built()) {
    spinner_.start();
    set_visible_child("carregando");
    return;
  }
  spinner_.stop();
  if (index.movies().empty() && index.series().empty() && index.channels().empty()) {
    mostrarVazio();
    return;
  }
  set_visible_child("conteudo");
  if (larguraLogica_ <= 0) return;  // laid out once the page has a size

  std::vector<Entrada> novas = entradas();
  std::vector<std::string> ordem;
  for (std::size_t i = 0; i < novas.size(); ++i) {
    Entrada& e = novas[i];
    ordem.push_back(e.chave);
    // A new key creates an empty place; a known one keeps its box and its row widget. That way a
    // rebuild updates rows instead of recreating them.
    Lugar& lugar = lugares_[e.chave];
    if (!lugar.caixa) {
      lugar.caixa = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
      lugar.caixa->set_name("lugar:" + e.chave);
      coluna_.pack_start(*lugar.caixa, Gtk::PACK_SHRINK);
    }
    // Boxes are appended when created, so each is moved to its position in the new order.
    coluna_.reorder_child(*lugar.caixa, int(i));
    lugar.caixa->set_margin_top(i == 0 ? 0 : core::scaledPx(kEspacoEntreEntradas));
    // The full height is reserved before the row exists. Scroll range and row positions are then
    // right from the start, and nothing jumps when a row is built.
    lugar.caixa->set_size_request(-1, core::scaledPx(e.altura));
    lugar.caixa->show();
    // Replaced on each rebuild, also for rows not yet built, so the closures carry the latest data
    // when the pass gets to them.
    lugar.entrada = std::move(e);
    // Built rows take the new values when the construction pass reaches them (those in view
    // first); until then they keep the old ones.
    if (lugar.conteudo) lugar.desatualizado = true;
  }
  // Entries that built nothing this time leave the list.
  for (auto it = lugares_.begin(); it != lugares_.end();) {
    // Compares with the new order, which therefore is moved into ordem_ after this loop.
    if (std::find(ordem.begin(), ordem.end(), it->first) == ordem.end()) {
      // Freed with its row (a hidden carousel stops its timer and details pass): gtkmm's
      // remove() keeps a managed widget alive.
      coluna_.remove(*it->second.caixa);
      delete it->second.caixa;
      it = lugares_.erase(it);
    } else {
      ++it;
    }
  }
  ordem_ = std::move(ordem);
  agendarConstrucao();
}

// Creates missing rows and updates outdated ones close to the visible part. It stops early when
// its time is used up and asks for another pass after the next frame.
void HomeScreen::construirVisiveis() {
  if (get_visible_child_name() != "conteudo" || escondida()) return;
  auto ajuste = lista_.get_vadjustment();
  const double s = core::currentUiScale();
  const double vista0 = ajuste->get_value();
  // Takes the larger of the two heights, so a page size that layout has not yet caught up with
  // does not shorten the view.
  const double vista1 = vista0 + std::max(ajuste->get_page_size(), double(lista_.get_allocated_height()));
  // At scale 1.25 the band reaches 1125 device px above and below the view.
  const double faixa0 = vista0 - kFaixaConstruida * s, faixa1 = vista1 + kFaixaConstruida * s;
  // Rows in view first, then the rest of the band; about one row's work per main-loop turn, so
  // a frame never waits for several rows being built or re-laid at once.
  const auto inicio = std::chrono::steady_clock::now();
  bool resta = false;
  for (int passo = 0; passo < 2; ++passo) {
    const double a0 = passo == 0 ? vista0 : faixa0, a1 = passo == 0 ? vista1 : faixa1;
    for (const auto& chave : ordem_) {
      Lugar& lugar = lugares_[chave];
      // Skips finished rows, including those the first round has just handled, as the second
      // round's band covers the view again.
      if (lugar.conteudo && !lugar.desatualizado) continue;
      const Gtk::Allocation a = lugar.caixa->get_allocation();
      if (a.get_y() < 0 && a.get_height() <= 1) continue;  // not laid out yet
      // Tests for overlap, so a row that is partly inside the range counts.
      if (a.get_y() > a1 || a.get_y() + a.get_height() < a0) continue;
      // The time is checked before a row, not during it. If two rows take 4 and 5 ms, the third
      // finds 9 ms gone and waits for the next pass.
      if (std::chrono::steady_clock::now() - inicio > std::chrono::milliseconds(6)) {
        resta = true;
        break;
      }
      if (lugar.conteudo) {
        lugar.entrada.atualizar(*lugar.conteudo);
      } else {
        lugar.conteudo = lugar.entrada.construir();
        // From here the box owns the row; conteudo is a plain pointer that is valid as long as the
        // place exists.
        lugar.caixa->pack_start(*lugar.conteudo, Gtk::PACK_SHRINK);
        lugar.conteudo->show();
      }
      lugar.desatualizado = false;
    }
    if (resta) break;
  }
  // Waits for a frame to be drawn first, so that a long list of rows does not hold up scrolling.
  if (resta) agendarConstrucao(true);
}

std::vector<std::string> HomeScreen::chaves() const { return ordem_; }

// A place that has reserved its height but has no row yet counts as not built.
bool HomeScreen::construida(const std::string& chave) const { return entrada(chave) != nullptr; }

Gtk::Widget* HomeScreen::entrada(const std::string& chave) const {
  // Uses find, because the index operator would add an empty place for an unknown key.
  auto it = lugares_.find(chave);
  return it == lugares_.end() ? nullptr : it->second.conteudo;
}

// A dynamic_cast of null gives null, so a carousel that is missing or not yet built needs no
// separate check.
FeaturedCarousel* HomeScreen::carousel() const { return dynamic_cast<FeaturedCarousel*>(entrada("carrossel")); }

ContentRow* HomeScreen::fileira(const std::string& chave) const { return dynamic_cast<ContentRow*>(entrada(chave)); }

using catalogue::ContentItem;

namespace {

void detachAcao(core::Task<void> t) { core::detach(std::move(t), "ContentActions"); }

}  // namespace

OpcoesDaFileira ContinueWatchingRow::options(std::vector<EntradaDeContinuar> entradas, double c) {
  auto dados = std::make_shared<const std::vector<EntradaDeContinuar>>(std::move(entradas));
  OpcoesDaFileira o;
  o.rowKey = "continuar-assistindo";
  o.title = textosDoInicio().continuar;
  o.itemCount = dados->size();
  o.itemWidth = c;
  o.itemHeight = alturaDoCartaoDoInicio(c);
  o.rodaVerticalRolaAPagina = true;
  // Relies on a non-empty list, which entradas checks before it adds this row.
  o.fabrica = [dados, c] { return Gtk::manage(new PosterCard(dados->front().item, c)); };
  o.ligar = [dados, c](Gtk::Widget& w, std::size_t i) {
    if (i >= dados->size()) return;
    const EntradaDeContinuar& e = (*dados)[i];
    auto& card = static_cast<PosterCard&>(w);
    ExtrasDoPosterCard extras;
    extras.subtitle = legendaDeContinuar(l10n::currentLocalizations().get(), e.origem);
    const ContentItem item = e.item;
    // The item is copied, so the handler does not depend on this list staying alive. The card is
    // captured by reference, as the handler is handed to that same card.
    extras.onTap = [&card, item] { detachAcao(ContentActions::playContent(&card, item)); };
    card.setItem(e.item, c, progressoDaEntrada(e.origem), std::move(extras));
  };
  return o;
}

ContinueWatchingRow::ContinueWatchingRow(std::vector<EntradaDeContinuar> entradas, double c)
    : ContentRow(options(std::move(entradas), c)) {}

// Builds fresh options and passes them to update, so the row widget itself stays in place.
void ContinueWatchingRow::setEntries(std::vector<EntradaDeContinuar> entradas, double c) {
  update(options(std::move(entradas), c));
}

using catalogue::ContentItem;

OpcoesDaFileira RecentChannelsRow::options(std::vector<ContentItem> canais, double s, std::function<void()> verTudo) {
  auto dados = std::make_shared<const std::vector<ContentItem>>(std::move(canais));
  const TextosDoInicio t = textosDoInicio();
  OpcoesDaFileira o;
  o.rowKey = "canais-recentes";
  o.title = t.canaisRecentes;
  o.itemCount = dados->size();
  // The slot is 16 × s wider than the card, which makes the gap between cards. At s = 1.25 that is
  // a 295 card in a 315 slot, so 20 between them.
  o.itemWidth = 252 * s;
  o.itemHeight = kAlturaDoCanal;
  o.rodaVerticalRolaAPagina = true;
  o.actionLabel = t.verTudo;
  o.onAction = std::move(verTudo);
  o.fabrica = [dados, s] { return Gtk::manage(new ChannelCard(dados->front(), 236 * s)); };
  o.ligar = [dados, s](Gtk::Widget& w, std::size_t i) {
    // An index past the end leaves the card as it was.
    if (i < dados->size()) static_cast<ChannelCard&>(w).setItem((*dados)[i], 236 * s);
  };
  return o;
}

RecentChannelsRow::RecentChannelsRow(std::vector<ContentItem> canais, double s, std::function<void()> verTudo)
    : ContentRow(options(std::move(canais), s, std::move(verTudo))) {}

void RecentChannelsRow::setChannels(std::vector<ContentItem> canais, double s, std::function<void()> verTudo) {
  update(options(std::move(canais), s, std::move(verTudo)));
}

HomeEmptyState::HomeEmptyState(bool temContas, const std::string& nomeDaConta, std::function<void()> recarregar,
                               std::function<void()> adicionarLista)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
  set_name("inicio_vazio");
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_CENTER);
  const TextosDoInicio t = textosDoInicio();
  auto* icone = ui_kit::criarIcone("movie_filter", 40);
  ui_kit::estiloProprio(*icone, "color: #7C7C88; font-size: " + std::to_string(core::scaledPx(56)) + "px;");
  pack_start(*icone, Gtk::PACK_SHRINK);
  auto* titulo = ui_kit::rotuloComEstilo(t.vazioTitulo, ui_kit::paleta::textoClaro, 20, 600);
  titulo->set_justify(Gtk::JUSTIFY_CENTER);
  titulo->set_xalign(0.5);
  titulo->set_margin_top(core::scaledPx(18));
  titulo->set_max_width_chars(40);
  pack_start(*titulo, Gtk::PACK_SHRINK);
  if (temContas) {
    mensagem_ = t.mensagemDaConta(nomeDaConta);
    auto* m = ui_kit::rotuloComEstilo(mensagem_, ui_kit::paleta::textoSuave, 13.5, 0);
    m->set_justify(Gtk::JUSTIFY_CENTER);
    m->set_xalign(0.5);
    m->set_max_width_chars(52);  // about 460 px
    m->set_margin_top(core::scaledPx(10));
    pack_start(*m, Gtk::PACK_SHRINK);
  }
  ui_kit::ButtonOptions b;
  b.variant = ui_kit::VarianteDoBotao::primario;
  if (temContas) {
    b.label = t.recarregar;
    b.icon = "refresh";
    b.onPressed = std::move(recarregar);
  } else {
    b.label = t.adicionarLista;
    b.icon = "add";
    b.onPressed = std::move(adicionarLista);
  }
  auto* botao = Gtk::manage(new ui_kit::BotaoDesktop(b));
  botao->set_halign(Gtk::ALIGN_CENTER);
  botao->set_margin_top(core::scaledPx(22));
  botao_ = botao;
  pack_start(*botao, Gtk::PACK_SHRINK);
  show_all();
}

}  // namespace narvo::browse
