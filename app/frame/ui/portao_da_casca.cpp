#include "app/frame/ui/portao_da_casca.hpp"

#include <glibmm/main.h>

#include <algorithm>

#include "app/catalogue/xtream_provider.hpp"
#include "app/catalogue_data/preload_progress.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/library/content_progress_cache.hpp"
#include "app/settings/regras_das_fontes.hpp"
#include "app/settings/ui/server_login_screen.hpp"
#include "app/settings/ui/sources_screen.hpp"
#include "app/frame/ui/casca_desktop.hpp"
#include "app/frame/ui/layout_desktop.hpp"
#include "app/frame/ui/moldura_da_marca.hpp"
#include "app/frame/ui/paginas_das_secoes.hpp"
#include "app/frame/ui/tela_de_abertura.hpp"
#include "app/ui_kit/transicao_da_imagem.hpp"
#include "app/ui_kit/ui/botao_desktop.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"
#include "app/ui_kit/ui/desktop_messenger.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"
#include "app/l10n/localized_text.hpp"

namespace narvo::frame {

namespace {
constexpr gint64 kTrocaUs = kDuracaoDaTrocaDoFluxoMs * 1000;

std::unique_ptr<Gtk::Widget> casca(const StartupFlowEnvironment& ambiente, const char* chave) {
  auto construtor = ambiente.construtorDaSecao;
  if (!construtor) construtor = [](Gtk::Widget& c, shell::SecaoDesktop s) { return construirPaginaDaSecao(c, s); };
  return std::make_unique<LayoutDesktop>(
      chave, [construtor] { return std::make_unique<CascaDesktop>(construtor); }, ambiente.layout);
}

catalogue_data::ContentPreloader* preloaderDe(const StartupFlowEnvironment& ambiente) {
  if (ambiente.preloader) return ambiente.preloader;
  if (auto p = ui_kit::ProviderScope::raiz().findOrNull<catalogue_data::ContentPreloader>()) return p.get();
  return &catalogue_data::ContentPreloader::instance();
}
}  // namespace

// ---- ViewSwitch

ViewSwitch::ViewSwitch() {
  set_hexpand(true);
  set_vexpand(true);
  // A fade that cannot run (the view left the screen) ends at once.
  signal_unmap().connect([this] {
    tique_.parar();
    terminar();
  });
}

ViewSwitch::~ViewSwitch() { limpar(); }

void ViewSwitch::limpar() {
  tique_.parar();
  if (saindo_) remove(*saindo_);
  if (entrando_) remove(*entrando_);
  saindo_.reset();
  entrando_.reset();
}

void ViewSwitch::trocar(std::string chave, std::unique_ptr<Gtk::Widget> vista) {
  if (!vista) vista = std::make_unique<Gtk::Box>();
  const bool animar = entrando_ && get_mapped();
  chave_ = std::move(chave);
  tique_.parar();
  terminar();
  saindo_ = std::move(entrando_);
  entrando_ = std::move(vista);
  entrando_->set_hexpand(true);
  entrando_->set_vexpand(true);
  attach(*entrando_, 0, 0, 1, 1);
  entrando_->show();
  if (!animar || !saindo_) {
    terminar();
    return;
  }
  entrando_->set_opacity(0);
  tique_.iniciar([this](gint64 us) {
    const double t = std::clamp(double(us) / double(kTrocaUs), 0.0, 1.0);
    if (entrando_) entrando_->set_opacity(ui_kit::curvaDeSaida.transformar(t));
    if (saindo_) saindo_->set_opacity(1.0 - t);
    if (t >= 1.0) terminar();
    return t < 1.0;
  });
}

void ViewSwitch::terminar() {
  if (saindo_) {
    remove(*saindo_);
    Glib::signal_idle().connect_once([vista = std::shared_ptr<Gtk::Widget>(std::move(saindo_))] {},
                                     ui_kit::kAfterEventPriority);
  }
  if (entrando_) entrando_->set_opacity(1.0);
}

// ---- TelaDeCarregamento

TelaDeCarregamento::TelaDeCarregamento(LoadingDependencies deps, catalogue::XtreamAccount conta, bool temCache,
                                       LoadingActions acoes)
    : estado_(std::move(deps), std::move(conta), temCache, std::move(acoes)) {
  set_name("tela_de_carregamento");
  auto t = l10n::currentLocalizations();
  auto* cartao = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, core::scaledPx(12)));
  cartao->set_size_request(core::scaledPx(360), -1);
  cartao->set_halign(Gtk::ALIGN_CENTER);
  nome_.set_text(settings::accountDisplayName(estado_.conta()));
  nome_.set_name("carregamento_nome");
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
  ui_kit::estiloProprio(porcentagem_, "color: " + ui_kit::paleta::textoSuave.css() +
                                          "; font-feature-settings: \"tnum\"; font-size: " +
                                          std::to_string(core::scaledPx(13)) + "px;");
  linha->pack_start(texto_, true, true);
  linha->pack_start(porcentagem_, Gtk::PACK_SHRINK);
  cartao->pack_start(*linha, Gtk::PACK_SHRINK);

  // Shown when the run gave up: why, and a way to try again.
  esgotada_.set_name("carregamento_esgotado");
  esgotada_.set_spacing(core::scaledPx(12));
  esgotada_.set_no_show_all(true);
  avisoEsgotado_.set_name("carregamento_aviso_esgotado");
  avisoEsgotado_.set_text(l10n::localizedOr(
      t, &l10n::GeneratedMessages::loadingTookTooLong,
      "O carregamento está demorando demais. Verifique sua conexão e tente de novo."));
  avisoEsgotado_.set_line_wrap(true);
  avisoEsgotado_.set_max_width_chars(1);
  avisoEsgotado_.set_xalign(0);
  ui_kit::estiloDoTexto(avisoEsgotado_, ui_kit::Cor{255, 180, 174, 1.0}, 13.5);
  esgotada_.pack_start(avisoEsgotado_, Gtk::PACK_SHRINK);
  ui_kit::ButtonOptions r;
  r.rotulo = l10n::localizedOr(t, &l10n::GeneratedMessages::retryAction, "Tentar novamente");
  r.icone = "refresh";
  r.expandido = true;
  r.onPressed = [this] { estado_.tentarDeNovo(); };
  auto* repetir = Gtk::manage(new ui_kit::BotaoDesktop(std::move(r)));
  repetir->set_name("carregamento_tentar_de_novo");
  esgotada_.pack_start(*repetir, Gtk::PACK_SHRINK);
  cartao->pack_start(esgotada_, Gtk::PACK_SHRINK);
  auto* moldura = Gtk::manage(new MolduraDaMarca(cartao, true));
  add(*moldura);

  ui_kit::ButtonOptions o;
  o.rotulo = l10n::localizedOr(t, &l10n::GeneratedMessages::closeAction, "Fechar");
  o.icone = "close";
  o.variante = ui_kit::VarianteDoBotao::fantasma;
  o.onPressed = [this] { estado_.pular(); };
  auto* fechar = Gtk::manage(new ui_kit::BotaoDesktop(std::move(o)));
  fechar->set_name("carregamento_fechar");
  fechar->set_halign(Gtk::ALIGN_START);
  fechar->set_valign(Gtk::ALIGN_START);
  fechar->set_margin_start(core::scaledPx(24));
  fechar->set_margin_top(core::scaledPx(20));
  add_overlay(*fechar);
  show_all();
  ligacao_ = ui_kit::NotifierConnection(estado_.progressoExibido(), estado_.progressoExibido().addListener([this] { mostrar(); }));
  estado_.aoMudarEsgotado = [this] { mostrarEsgotado(); };
  mostrar();
}

void TelaDeCarregamento::mostrarEsgotado() {
  if (estado_.esgotado()) {
    for (auto* filho : esgotada_.get_children()) filho->show_all();
    esgotada_.show();
  } else {
    esgotada_.hide();
  }
}

TelaDeCarregamento::~TelaDeCarregamento() { ligacao_.desligar(); }

void TelaDeCarregamento::on_map() {
  Gtk::Overlay::on_map();
  if (iniciado_) return;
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
  if (texto.empty()) {
    auto t = l10n::currentLocalizations();
    texto = l10n::localizedOr(t, &l10n::GeneratedMessages::loadingStatus, "Carregando...");
  }
  texto_.set_text(texto);
  porcentagem_.set_text(std::to_string(p.percent()) + "%");
  barra_->definirValor(p.fraction());
}

// ---- FluxoDeInicio

namespace {
// The flow whose voltarAosPerfis fills trocarLista (an outgoing flow freed later leaves it).
const FluxoDeInicio*& fluxoDaTroca() {
  static const FluxoDeInicio* fluxo = nullptr;
  return fluxo;
}
}  // namespace

FluxoDeInicio::FluxoDeInicio(std::shared_ptr<shell::AcoesDesktop> acoes, StartupFlowEnvironment ambiente)
    : acoes_(std::move(acoes)), ambiente_(std::move(ambiente)) {
  set_name("fluxo_de_inicio");
  auto& escopo = ui_kit::scopeOf(this);
  provedor_ = escopo.findOrNull<catalogue::XtreamProvider>();
  auto navegacao = escopo.findOrNull<shell::NavegacaoDesktop>();
  catalogue_data::ContentPreloader* preloader = preloaderDe(ambiente_);

  StartupFlowDependencies d;
  d.provedor = provedor_;
  d.ultimaConta = ambiente_.ultimaConta ? ambiente_.ultimaConta
                                        : [] { return library::ContentProgressCache::instance().lastAccountId(); };
  std::weak_ptr<catalogue::XtreamProvider> fraco = provedor_;
  d.temCatalogoEmCache = [preloader, fraco](std::string id) -> core::Task<bool> {
    auto provedor = fraco.lock();
    if (!provedor) return core::Task<bool>::fromValue(false);
    return preloader->temCatalogoEmCache(provedor, std::move(id));
  };
  std::weak_ptr<shell::NavegacaoDesktop> nav = navegacao;
  d.irParaOInicio = [nav] {
    if (auto n = nav.lock()) n->aoTrocarDeConta();
  };
  d.avisarErro = [](const std::string& mensagem, const std::string& icone) {
    ui_kit::OpcoesDoAviso o;
    o.erro = true;
    o.icone = icone;
    ui_kit::mostrarAviso(mensagem, o);
  };
  d.depoisDoQuadro = [this](std::function<void()> trabalho) {
    Glib::signal_idle().connect_once(sigc::track_obj([trabalho] { trabalho(); }, *this), ui_kit::kAfterEventPriority);
  };
  estado_ = std::make_unique<StartupFlowState>(std::move(d));
  estado_->aoMudarDeFase = [this] { mostrarFase(); };
  if (acoes_) {
    acoes_->definirTrocarLista([this] { estado_->voltarAosPerfis(); });
    fluxoDaTroca() = this;
  }
  mostrarFase();
  core::detach(estado_->decidirConta(), "FluxoDeInicio.decidirConta");
}

FluxoDeInicio::~FluxoDeInicio() {
  if (acoes_ && fluxoDaTroca() == this) {
    acoes_->definirTrocarLista({});
    fluxoDaTroca() = nullptr;
  }
  // Its views go before its state: their callbacks reach the state.
  limpar();
}

void FluxoDeInicio::mostrarFase() {
  const std::string chave = estado_->chaveDaVista();
  if (chave == this->chave() && vista()) return;
  trocar(chave, construirVista());
}

std::unique_ptr<Gtk::Widget> FluxoDeInicio::construirVista() {
  switch (estado_->fase()) {
    case FaseDoFluxo::decidindo:
      return std::make_unique<TelaDeAbertura>();
    case FaseDoFluxo::perfis: {
      settings::OpcoesDaTelaDeFontes o;
      o.onPick = [this](const catalogue::XtreamAccount& conta) {
        core::detach(estado_->conferirCache(conta), "FluxoDeInicio.conferirCache");
      };
      o.onAdd = [this] { estado_->adicionar(); };
      return std::make_unique<settings::SourcesScreen>(provedor_, std::move(o));
    }
    case FaseDoFluxo::adicionando: {
      settings::OpcoesDaTelaDeLogin o;
      o.isFirstSource = false;
      o.onAdded = [this] { estado_->contaSalva(); };
      o.onBack = [this] { estado_->adicaoCancelada(); };
      return std::make_unique<settings::ServerLoginScreen>(std::move(o));
    }
    case FaseDoFluxo::carregando: {
      if (!estado_->contaEscolhida()) return nullptr;
      LoadingDependencies d;
      d.provedor = provedor_;
      d.preloader = preloaderDe(ambiente_);
      d.relogio = ambiente_.relogio;
      d.lembrarConta = ambiente_.lembrarConta ? ambiente_.lembrarConta : [](std::string id) {
        return library::ContentProgressCache::instance().rememberLastAccount(std::move(id));
      };
      LoadingActions a;
      a.aoConcluir = [this] { estado_->carregamentoConcluido(); };
      a.aoFalhar = [this](std::exception_ptr erro) { estado_->carregamentoFalhou(erro); };
      a.aoCancelar = [this] { estado_->carregamentoCancelado(); };
      return std::make_unique<TelaDeCarregamento>(std::move(d), *estado_->contaEscolhida(), estado_->temCache(),
                                                  std::move(a));
    }
    case FaseDoFluxo::pronto:
      return casca(ambiente_, "pronta");
  }
  return nullptr;
}

// ---- PortaoDaCasca

PortaoDaCasca::PortaoDaCasca(std::shared_ptr<shell::AcoesDesktop> acoes, StartupFlowEnvironment ambiente)
    : acoes_(std::move(acoes)), ambiente_(std::move(ambiente)) {
  set_name("portao_da_casca");
  provedor_ = ui_kit::scopeOf(this).findOrNull<catalogue::XtreamProvider>();
  if (provedor_) ligacao_ = ui_kit::NotifierConnection(*provedor_, provedor_->addListener([this] { reler(); }));
  reler(true);
}

PortaoDaCasca::~PortaoDaCasca() {
  ligacao_.desligar();
  limpar();
}

void PortaoDaCasca::reler(bool forcar) {
  const bool semContas = !provedor_ || provedor_->accounts().empty();
  const bool sincronizando = provedor_ && provedor_->isSyncingAccounts();
  const bool sincronizadas = !provedor_ || provedor_->accountsSynced();
  const auto agora = std::make_tuple(semContas, sincronizando, sincronizadas);
  if (!forcar && visto_ == agora) return;
  visto_ = agora;

  std::string chave;
  if (semContas && (!sincronizadas || sincronizando)) chave = "abertura";
  else if (!semContas) chave = "fluxo";
  else if (!listaPulada_) chave = "primeira_lista";
  else chave = "sem_lista";
  if (chave == this->chave() && vista()) return;

  if (chave == "abertura") {
    trocar(chave, std::make_unique<TelaDeAbertura>());
  } else if (chave == "fluxo") {
    trocar(chave, std::make_unique<FluxoDeInicio>(acoes_, ambiente_));
  } else if (chave == "primeira_lista") {
    settings::OpcoesDaTelaDeLogin o;
    o.isFirstSource = true;
    o.onSkip = [this] {
      listaPulada_ = true;
      reler(true);
    };
    trocar(chave, std::make_unique<settings::ServerLoginScreen>(std::move(o)));
  } else {
    trocar(chave, casca(ambiente_, "sem_lista"));
  }
}

}  // namespace narvo::frame
