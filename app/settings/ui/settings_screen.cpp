#include "app/settings/ui/settings_screen.hpp"

#include <gtkmm/scrolledwindow.h>
#include <gtkmm/viewport.h>

#include <algorithm>
#include <string>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/settings/ui/settings_tab_item.hpp"
#include "app/ui_kit/provider_scope.hpp"
#include "app/ui_kit/rolagem_suave.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"
#include "app/ui_kit/ui/notifier_connection.hpp"

namespace narvo::settings {

namespace {

constexpr double kDeslizeDaEntrada = 0.012;  // of the section's height

std::shared_ptr<shell::NavegacaoDesktop> navegacaoDe(Gtk::Widget& contexto) {
  auto n = ui_kit::scopeOf(&contexto).findOrNull<shell::NavegacaoDesktop>();
  return n ? n : std::make_shared<shell::NavegacaoDesktop>();
}

std::string tituloDaBarra() {
  auto textos = l10n::currentLocalizations();
  if (!textos) textos = l10n::lookupAppLocalizations(l10n::AppLocale("en"));
  return textos->settingsSidebarTitle();
}

}  // namespace

SettingsScreen::SettingsScreen(Gtk::Widget& contexto) : SettingsScreen(navegacaoDe(contexto), contexto) {}

SettingsScreen::SettingsScreen(std::shared_ptr<shell::NavegacaoDesktop> navegacao, Gtk::Widget& contexto)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL),
      navegacao_(navegacao ? std::move(navegacao) : std::make_shared<shell::NavegacaoDesktop>()),
      mostrada_(navegacao_->abaDeConfiguracoes.value()),
      barra_(Gtk::ORIENTATION_VERTICAL) {
  set_name("tela_de_configuracoes");
  using core::scaledPx;

  barra_.set_name("barra_de_configuracoes");
  barra_.set_size_request(scaledPx(kLarguraDaBarraDeConfiguracoes), -1);
  barra_.set_hexpand(false);
  auto* titulo = Gtk::make_managed<Gtk::Label>(tituloDaBarra());
  titulo->set_xalign(0);
  titulo->set_ellipsize(Pango::ELLIPSIZE_END);
  ui_kit::estiloDoTexto(*titulo, ui_kit::paleta::textoClaro, 22, 700);
  titulo->set_name("titulo_da_barra");
  titulo->set_margin_start(scaledPx(24));
  titulo->set_margin_top(scaledPx(32));
  titulo->set_margin_bottom(scaledPx(18));
  barra_.pack_start(*titulo, Gtk::PACK_SHRINK);
  auto* rolagem = Gtk::make_managed<Gtk::ScrolledWindow>();
  rolagem->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  rolagem->set_vexpand(true);
  auto* lista = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, scaledPx(2));
  lista->set_margin_start(scaledPx(12));
  lista->set_margin_end(scaledPx(12));
  lista->set_margin_bottom(scaledPx(16));
  for (AbaDeConfiguracoes aba : kAbasDeConfiguracoes) {
    std::weak_ptr<shell::NavegacaoDesktop> nav = navegacao_;
    auto* entrada = Gtk::make_managed<SettingsTabItem>(iconeDaAba(aba), legendaDaAba(aba), aba == mostrada_, [nav, aba] {
      // Only the notifier changes: nothing is saved and no history entry is made.
      if (auto n = nav.lock()) n->abaDeConfiguracoes.setValue(aba);
    });
    entrada->set_name(std::string("aba_") + nomeDaSecao(aba).substr(6));
    lista->pack_start(*entrada, Gtk::PACK_SHRINK);
    entradas_.push_back(entrada);
  }
  rolagem->add(*lista);
  if (auto* vista = dynamic_cast<Gtk::Viewport*>(rolagem->get_child())) vista->set_shadow_type(Gtk::SHADOW_NONE);
  barra_.pack_start(*rolagem, Gtk::PACK_EXPAND_WIDGET);
  pack_start(barra_, Gtk::PACK_SHRINK);

  auto* divisor = Gtk::make_managed<Gtk::Box>();
  divisor->set_name("divisor_da_barra");
  divisor->set_size_request(std::max(1, scaledPx(1)), -1);
  ui_kit::estiloProprio(*divisor, "background-color: " + ui_kit::branco(0.08).css() + ";");
  pack_start(*divisor, Gtk::PACK_SHRINK);

  conteudo_.set_name("conteudo_das_configuracoes");
  conteudo_.set_hexpand(true);
  conteudo_.set_vexpand(true);
  conteudo_.set_transition_type(Gtk::STACK_TRANSITION_TYPE_CROSSFADE);
  conteudo_.set_transition_duration(kDuracaoDaTrocaDeSecaoMs);
  conteudo_.set_hhomogeneous(true);
  conteudo_.set_vhomogeneous(true);
  conteudo_.property_transition_running().signal_changed().connect([this] {
    if (!conteudo_.get_transition_running()) descartarAntigas();
  });
  pack_start(conteudo_, Gtk::PACK_EXPAND_WIDGET);

  mostrar(mostrada_, false, contexto);
  ouvinte_ = navegacao_->abaDeConfiguracoes.addListener([this] { aoMudarAba(); });
  show_all();
}

SettingsScreen::~SettingsScreen() {
  navegacao_->abaDeConfiguracoes.removeListener(ouvinte_);
  tique_.stop();
  for (auto& s : secoes_) conteudo_.remove(*s);
}

bool SettingsScreen::emTransicao() const { return conteudo_.get_transition_running() || tique_.running(); }

void SettingsScreen::aoMudarAba() {
  const auto aba = navegacao_->abaDeConfiguracoes.value();
  for (std::size_t i = 0; i < entradas_.size(); ++i) entradas_[i]->setSelected(kAbasDeConfiguracoes[i] == aba);
  // The tab already shown is not built again, nor animated.
  if (aba == mostrada_) return;
  mostrar(aba, true, *this);
}

void SettingsScreen::mostrar(AbaDeConfiguracoes aba, bool animar, Gtk::Widget& contexto) {
  mostrada_ = aba;
  auto secao = construirSecaoDaAba(aba, contexto);
  Gtk::Widget* nova = secao.get();
  nova->set_valign(Gtk::ALIGN_FILL);
  const std::string nome = "secao-" + std::to_string(++geracao_);
  conteudo_.add(*nova, nome);
  nova->show();
  secoes_.push_back(std::move(secao));
  secaoAtual_ = nova;
  animar = animar && get_mapped();
  conteudo_.set_visible_child(nome, animar ? Gtk::STACK_TRANSITION_TYPE_CROSSFADE : Gtk::STACK_TRANSITION_TYPE_NONE);
  if (!animar) {
    tique_.stop();
    descartarAntigas();
    return;
  }
  // The new section rises from a little below its place while the stack cross-fades.
  const double altura = std::max(1, conteudo_.get_allocated_height());
  const int inicio = int(std::lround(altura * kDeslizeDaEntrada));
  nova->set_margin_top(inicio);
  nova->set_margin_bottom(0);
  tique_.start([nova, inicio, this](gint64 decorrido) {
    if (nova != secaoAtual_) return false;
    const double t = std::min(1.0, double(decorrido) / (kDuracaoDaTrocaDeSecaoMs * 1000.0));
    const double resto = 1.0 - ui_kit::curvaDaRolagem.transformar(t);
    nova->set_margin_top(int(std::lround(inicio * resto)));
    if (t >= 1) {
      nova->set_margin_top(0);
      if (!conteudo_.get_transition_running()) descartarAntigas();
    }
    return t < 1;
  });
}

void SettingsScreen::descartarAntigas() {
  // Sections other than the current one live only for their fade-out.
  for (auto it = secoes_.begin(); it != secoes_.end();) {
    if (it->get() == secaoAtual_) {
      ++it;
      continue;
    }
    conteudo_.remove(**it);
    it = secoes_.erase(it);
  }
}

std::unique_ptr<Gtk::Widget> construirSettingsScreen(Gtk::Widget& contexto) {
  return std::make_unique<SettingsScreen>(contexto);
}

}  // namespace narvo::settings
