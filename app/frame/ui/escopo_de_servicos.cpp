/*
 * Publishes the application's services in the root provider scope and then builds the desktop
 * frame over them. Destruction runs the other way: the frame goes first, then each service is
 * withdrawn, provided the root still holds the same instance. A service added to the constructor's
 * list needs its matching withdrawal in the destructor.
 */
#include "app/frame/ui/escopo_de_servicos.hpp"

#include "app/shell/janela_desktop.hpp"
#include "app/ui_kit/provider_scope.hpp"

namespace narvo::frame {

namespace {
// A null service is skipped, so nothing is installed under its type.
template <class T>
void oferecer(const std::shared_ptr<T>& servico) {
  if (servico) ui_kit::ProviderScope::root().install<T>(servico);
}
// Only what this scope offered: a newer scope may have replaced it meanwhile.
template <class T>
void retirar(const std::shared_ptr<T>& servico) {
  auto& raiz = ui_kit::ProviderScope::root();
  if (servico && raiz.findOrNull<T>() == servico) raiz.remove<T>();
}
}  // namespace

EscopoDeServicos::EscopoDeServicos(std::shared_ptr<bootstrap::AppServices> servicos, AppEnvironment ambiente)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), servicos_(std::move(servicos)) {
  set_name("escopo-de-servicos");
  // Filled in before ambiente is moved into the frame, so the frame and the offered pointer refer
  // to the same window.
  if (!ambiente.window) ambiente.window = &shell::JanelaDesktop::instance();
  // The window service lives for the run; the scope only lends it.
  janela_ = std::shared_ptr<shell::JanelaDesktop>(std::shared_ptr<shell::JanelaDesktop>{}, ambiente.window);

  oferecer(servicos_->settingsProvider);
  oferecer(servicos_->xtreamProvider);
  oferecer(servicos_->authProvider);
  oferecer(servicos_->preferenciasDesktop);
  // An aliasing pointer without an owner: it tests as non-null and is therefore offered, yet
  // releasing it does not delete the window.
  oferecer(janela_);
  oferecer(servicos_->preferenciasDeReproducao);
  oferecer(acoes_);
  oferecer(servicos_->epgService);
  oferecer(servicos_->atualizacaoDoApp);
  oferecer(servicos_->parentalControlProvider);
  oferecer(servicos_->contentProgressProvider);
  oferecer(servicos_->trendingService);
  oferecer(servicos_->agendaDeJogos);
  oferecer(servicos_->navegacaoDesktop);
  oferecer(servicos_->contentDatabase);
  oferecer(servicos_->contentPreloader);
  oferecer(servicos_->atualizacaoDeConteudo);

  // Comes after the offers, so lookups made while the frame is being built already find the
  // services.
  aplicativo_ = std::make_unique<AplicativoDesktop>(acoes_, servicos_, std::move(ambiente));
  pack_start(*aplicativo_, Gtk::PACK_EXPAND_WIDGET);
  aplicativo_->show();
}

EscopoDeServicos::~EscopoDeServicos() {
  // Members are destroyed only after this body, so without the explicit reset the frame would
  // outlive the withdrawal of the services it may look up.
  aplicativo_.reset();
  retirar(servicos_->agendaDeJogos);
  retirar(servicos_->trendingService);
  retirar(servicos_->navegacaoDesktop);
  retirar(servicos_->atualizacaoDeConteudo);
  retirar(servicos_->contentPreloader);
  retirar(servicos_->contentDatabase);
  retirar(servicos_->parentalControlProvider);
  retirar(servicos_->contentProgressProvider);
  retirar(servicos_->atualizacaoDoApp);
  retirar(servicos_->epgService);
  retirar(acoes_);
  retirar(servicos_->preferenciasDeReproducao);
  retirar(janela_);
  retirar(servicos_->preferenciasDesktop);
  retirar(servicos_->authProvider);
  retirar(servicos_->xtreamProvider);
  retirar(servicos_->settingsProvider);
}

}  // namespace narvo::frame
