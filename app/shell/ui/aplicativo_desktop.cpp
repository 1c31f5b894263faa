#include "app/shell/ui/aplicativo_desktop.hpp"

#include <glibmm/main.h>
#include <gtk/gtk.h>
#include <gtkmm/window.h>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/core/storage/app_preferences.hpp"
#include "app/core/version/versao_exigida.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/shell/guarda_de_fechamento.hpp"
#include "app/shell/janela_desktop.hpp"
#include "app/shell/ui/tema_base.hpp"
#include "app/ui_kit/link_externo.hpp"
#include "app/ui_kit/textos_do_kit.hpp"
#include "app/ui_kit/ui/dialogo_desktop.hpp"

namespace narvo::shell {

namespace {
// Every language, Arabic and Urdu included, is laid out left to right; the toolkit's own
// binding would follow the script.
void forcarEsquerdaParaDireita() { gtk_widget_set_default_direction(GTK_TEXT_DIR_LTR); }

unsigned modificadoresDe(guint estado) {
  unsigned m = kSemModificador;
  if (estado & GDK_CONTROL_MASK) m |= kCtrl;
  if (estado & GDK_SHIFT_MASK) m |= kShift;
  if (estado & GDK_MOD1_MASK) m |= kAlt;
  if (estado & (GDK_META_MASK | GDK_SUPER_MASK)) m |= kMeta;
  return m;
}

bool enderecoSeguro(const std::string& url) { return url.rfind("https://", 0) == 0 && url.size() > 8; }

// The kit's few texts follow the interface language (the kit has no catalogue of its own).
void aplicarTextosDoKit(const l10n::AppLocalizationsPtr& t) {
  if (!t) return;
  ui_kit::TextosDoKit k;
  k.cancelar = t->cancelAction();
  k.fechar = t->closeAction();
  k.limpar = t->clearAction();
  k.mostrarSenha = t->showPassword();
  k.ocultarSenha = t->hidePassword();
  ui_kit::definirTextosDoKit(std::move(k));
}
}  // namespace

AplicativoDesktop::AplicativoDesktop(std::shared_ptr<AcoesDesktop> acoes, std::shared_ptr<bootstrap::AppServices> servicos,
                                     AmbienteDoAplicativo ambiente)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      acoes_(acoes ? std::move(acoes) : std::make_shared<AcoesDesktop>()),
      servicos_(servicos ? std::move(servicos) : std::make_shared<bootstrap::AppServices>()),
      ambiente_(std::move(ambiente)),
      janela_(ambiente_.janela ? *ambiente_.janela : JanelaDesktop::instance()),
      barra_(kTituloDaJanela) {
  set_name("aplicativo-desktop");
  localizacao_ = servicos_->settingsProvider
                     ? std::make_unique<l10n::LocalizationController>(*servicos_->settingsProvider)
                     : std::make_unique<l10n::LocalizationController>(std::string("auto"));
  textosDoToolkit_ = std::make_unique<l10n::ToolkitLocaleBinding>(*localizacao_);
  // After the toolkit binding, which listens first.
  forcarEsquerdaParaDireita();
  set_direction(Gtk::TEXT_DIR_LTR);
  aplicarTextosDoKit(localizacao_->localizations());
  ligacaoDoIdioma_ = ui_kit::Ligacao(*localizacao_, localizacao_->addListener([this] {
    forcarEsquerdaParaDireita();
    aplicarTextosDoKit(localizacao_->localizations());
  }));

  // The account gate joins with its screens; until then the first page is empty.
  auto inicio = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  inicio->set_name("pagina-inicial");
  navegador_.empurrar("inicio", std::move(inicio), ui_kit::TransicaoDaPagina::nenhuma);

  BuildExigido& exigida = ambiente_.versaoExigida ? *ambiente_.versaoExigida : core::VersaoExigida::instance().exigida();
  portao_ = std::make_unique<PortaoDeAtualizacaoObrigatoria>(navegador_, [this] { return construirTelaObrigatoria(); },
                                                             exigida);
  pack_start(barra_, Gtk::PACK_SHRINK);
  pack_start(*portao_, Gtk::PACK_EXPAND_WIDGET);
  navegador_.show_all();
  portao_->show();

  if (servicos_->preferenciasDesktop) {
    zoomAplicado_ = servicos_->preferenciasDesktop->zoom();
    auto* prefs = servicos_->preferenciasDesktop.get();
    ligacaoDasPreferencias_ = ui_kit::Ligacao(*prefs, prefs->addListener([this] { aoMudarPreferencias(); }));
  } else {
    zoomAplicado_ = core::currentUiScale();
  }

  signal_hierarchy_changed().connect(sigc::mem_fun(*this, &AplicativoDesktop::aoMudarDeJanela));
  core::detach(janela_.definirTitulo(kTituloDaJanela), "AplicativoDesktop");

  // The close guard first, then the update prompt (the update service joins later).
  janela_.definirGuardaDeFechamento([this, montado = montado_.token()] {
    FonteDoFechamento fonte;
    fonte.montado = [montado] { return montado.alive(); };
    // The downloads provider joins with its own screens; until then nothing runs.
    fonte.downloadsAtivos = [] { return 0; };
    fonte.confirmarSaida = [this, montado] {
      return montado && servicos_->preferenciasDesktop && servicos_->preferenciasDesktop->confirmarSaida();
    };
    fonte.perguntar = [this, montado](int ativos) -> core::Task<bool> {
      if (!montado) return core::Task<bool>::fromValue(true);
      l10n::AppLocalizationsPtr textos = localizacao_->localizations();
      if (!textos) textos = l10n::lookupAppLocalizations(l10n::AppLocale("en"));
      const l10n::AppLocalizations& t = *textos;
      ui_kit::OpcoesDaConfirmacao opcoes;
      opcoes.icone = "warning_amber";
      opcoes.destrutivo = true;
      return ui_kit::mostrarConfirmacao(&navegador_, t.quitWithDownloadsRunning(), t.downloadsStillRunning(ativos),
                                        t.quitAction(), opcoes);
    };
    return podeFecharJanela(std::move(fonte));
  });

  FonteDoAvisoDeAtualizacao fonte;
  fonte.disponivel = ambiente_.atualizacaoDisponivel;
  fonte.mostrarDialogo = ambiente_.mostrarDialogoDeAtualizacao;
  fonte.montado = [montado = montado_.token()] { return montado.alive(); };
  fonte.navegadorPronto = [this] { return navegador_.get_realized(); };
  fonte.navegadorPodeVoltar = [this] { return navegador_.quantidadeDePaginas() > 1 || navegador_.temModal(); };
  fonte.depoisDoQuadro = [](std::function<void()> depois) {
    Glib::signal_idle().connect_once(std::move(depois), GDK_PRIORITY_REDRAW + 10);
  };
  aviso_ = std::make_unique<AvisoDeAtualizacao>(std::move(fonte));
  // Pops and removals on the root navigator: a page leaving the stack, a modal route leaving
  // the overlay.
  conexoesDasRotas_[0] = navegador_.signal_remove().connect([this](Gtk::Widget*) { aoMudarAtualizacao(); });
  if (auto* pilha = dynamic_cast<Gtk::Container*>(navegador_.get_child()))
    conexoesDasRotas_[1] = pilha->signal_remove().connect([this](Gtk::Widget*) { aoMudarAtualizacao(); });

  if (!ambiente_.atualizarAgora) core::detach(lerPaginaDeDownload(paginaDeDownload_, montado_.token(), this), "AplicativoDesktop");
}

AplicativoDesktop::~AplicativoDesktop() {
  montado_.revoke();
  // The navigator's pages and routes go with it: no prompt for those removals.
  for (auto& c : conexoesDasRotas_) c.disconnect();
  conexaoDaJanela_.disconnect();
  janela_.definirGuardaDeFechamento({});
}

core::Task<void> AplicativoDesktop::lerPaginaDeDownload(std::shared_ptr<std::optional<std::string>> destino,
                                                        core::LifetimeToken montado, AplicativoDesktop* app) {
  core::AppPreferences* preferencias = co_await core::AppPreferences::instance();
  if (!montado || !preferencias) co_return;
  auto url = preferencias->getString(kChavePaginaDeDownload);
  // Only a web page: the value comes from a file and must never name a program or a local path.
  if (!url || !enderecoSeguro(*url)) co_return;
  *destino = *url;
  app->portao_->reconstruirTela();
}

std::unique_ptr<Gtk::Widget> AplicativoDesktop::construirTelaObrigatoria() {
  AcaoDeAtualizar acao;
  if (ambiente_.atualizarAgora) {
    acao = *ambiente_.atualizarAgora;
  } else if (*paginaDeDownload_) {
    std::string url = **paginaDeDownload_;
    acao = [url] { return ui_kit::abrirLinkExterno(url); };
  }
  return std::make_unique<TelaDeAtualizacaoObrigatoria>(std::move(acao));
}

void AplicativoDesktop::aoMudarPreferencias() {
  // Only the zoom re-lays the frame out; other desktop preferences leave it as it is.
  const double zoom = servicos_->preferenciasDesktop->zoom();
  if (zoom == zoomAplicado_) return;
  zoomAplicado_ = zoom;
  seguirZoomNoTema();
  queue_resize();
}

ui_kit::MetricasDaMidia AplicativoDesktop::metricas() const {
  ui_kit::MetricasDaMidia janela;
  const Gtk::Widget* topo = get_toplevel();
  const Gtk::Widget* base = topo && topo->get_is_toplevel() ? topo : this;
  janela.largura = base->get_allocated_width();
  janela.altura = base->get_allocated_height();
  janela.razaoDePixels = get_scale_factor();
  janela.escalaDeTexto = std::make_shared<ui_kit::EscalaLinear>(ui_kit::fatorDeTextoDaPlataforma());
  return ui_kit::aplicarZoom(janela, zoomAplicado_);
}

bool AplicativoDesktop::executar(IntencaoDaJanela intencao) {
  auto* prefs = servicos_->preferenciasDesktop.get();
  switch (intencao) {
    case IntencaoDaJanela::telaCheia:
      core::detach(janela_.alternarTelaCheia(), "IntencaoTelaCheia");
      return true;
    case IntencaoDaJanela::aumentarZoom:
      if (!prefs) return false;
      core::detach(prefs->aumentarZoom(), "IntencaoAumentarZoom");
      return true;
    case IntencaoDaJanela::diminuirZoom:
      if (!prefs) return false;
      core::detach(prefs->diminuirZoom(), "IntencaoDiminuirZoom");
      return true;
    case IntencaoDaJanela::zoomPadrao:
      if (!prefs) return false;
      core::detach(prefs->zoomPadrao(), "IntencaoZoomPadrao");
      return true;
  }
  return false;
}

void AplicativoDesktop::aoMudarDeJanela(Gtk::Widget*) {
  conexaoDaJanela_.disconnect();
  if (auto* topo = dynamic_cast<Gtk::Window*>(get_toplevel())) {
    // After the window's own handling: the focused control and its ancestors (option lists,
    // the player) had their turn. Dialogs are modal routes in this window, so they are covered.
    conexaoDaJanela_ = topo->signal_key_press_event().connect(sigc::mem_fun(*this, &AplicativoDesktop::teclaNaJanela), true);
  }
}

bool AplicativoDesktop::teclaNaJanela(GdkEventKey* evento) {
  auto intencao = intencaoDaTecla(evento->keyval, modificadoresDe(evento->state));
  return intencao && executar(*intencao);
}

}  // namespace narvo::shell
