/*
 * Builds the box that owns the shell's catalogue-wide state and publishes its index to the widgets
 * below. The state comes first, then the scope that offers its index, and the child last, so the
 * index is already in place when the child is packed.
 */
#include "app/frame/ui/layout_desktop.hpp"

#include "app/bootstrap/guide_account.hpp"
#include "app/catalogue_data/atualizacao_de_conteudo.hpp"
#include "app/sources/carregador_da_lista_m3u.hpp"
#include "app/sources/epg_service.hpp"
#include "app/ui_kit/ui/notifier_connection.hpp"

namespace narvo::frame {

LayoutDependencies dependenciasDoLayoutPadrao() {
  auto& raiz = ui_kit::ProviderScope::root();
  LayoutDependencies d;
  d.provider = raiz.findOrNull<catalogue::XtreamProvider>();
  d.settings = raiz.findOrNull<core::SettingsProvider>();
  if (auto atualizacao = raiz.findOrNull<catalogue_data::AtualizacaoDeConteudo>()) d.completedRefreshes = &atualizacao->concluidas();
  auto epg = raiz.findOrNull<sources::EpgService>();
  std::weak_ptr<catalogue::XtreamProvider> fraco = d.provider;
  // The provider is held weakly, so a stored callback does not keep it alive; once it is gone, or
  // without a guide service, the load does nothing.
  d.loadGuide = [fraco, epg](const catalogue::XtreamAccount& conta) {
    auto provedor = fraco.lock();
    if (!provedor || !epg) return;
    auto guia = bootstrap::guideAccountOf(conta, [provedor](const std::string& id) {
      return provedor->playlistLoader().guideUrlFor(id);
    });
    core::detach(sources::loadAccountGuide(std::move(guia), epg.get()), "LayoutDesktop.guia");
    epg->refreshIfStale();
  };
  return d;
}

LayoutDesktop::LayoutDesktop(std::string chave, ChildBuilder filho, std::optional<LayoutDependencies> deps)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), chave_(std::move(chave)), escopo_(&ui_kit::scopeOf(this)) {
  set_name("layout_desktop_" + chave_);
  set_hexpand(true);
  set_vexpand(true);
  estado_ = std::make_unique<DesktopLayoutState>(deps ? std::move(*deps) : dependenciasDoLayoutPadrao());
  escopo_.install<catalogue::CatalogIndex>(estado_->indice());
  ui_kit::installScope(*this, escopo_);
  if (filho) filho_ = filho();
  if (filho_) {
    pack_start(*filho_, true, true);
    filho_->show();
  }
}

// The child leaves the box and dies before the state, because its widgets may still use the index
// taken from that state.
LayoutDesktop::~LayoutDesktop() {
  if (filho_) remove(*filho_);
  filho_.reset();
  estado_.reset();
}

}  // namespace narvo::frame
