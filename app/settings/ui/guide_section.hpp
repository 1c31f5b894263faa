#pragma once
// The guide tab: the guide's state card and the XMLTV link field. Main thread only.
#include <gtkmm/box.h>
#include <gtkmm/entrybuffer.h>

#include <memory>

#include "app/settings/link_do_guia.hpp"
#include "app/settings/ui/rebuildable_section.hpp"
#include "app/ui_kit/ui/notifier_connection.hpp"

namespace narvo::sources {
class EpgService;
}
namespace narvo::catalogue {
class XtreamProvider;
}
namespace narvo::ui_kit {
class CampoDeTextoDesktop;
}

namespace narvo::settings {

namespace test {
struct GuideSectionTestAccess;
}

// Guide tab.
class GuideSection : public RebuildableSection {
  // The tests reach its state through it.
  friend struct test::GuideSectionTestAccess;

 public:
  GuideSection(std::shared_ptr<sources::EpgService> guia, std::shared_ptr<catalogue::XtreamProvider> catalogo);
  void applyGuideUrl();

 private:
  void build() override;
  // Only the status card follows the service: the field keeps its text, caret and focus.
  void preencherCartao();
  std::shared_ptr<sources::EpgService> guia_;
  std::shared_ptr<catalogue::XtreamProvider> catalogo_;
  LinkDoGuia link_;
  Glib::RefPtr<Gtk::EntryBuffer> campo_ = Gtk::EntryBuffer::create();
  Gtk::Box* cartao_ = nullptr;
  ui_kit::CampoDeTextoDesktop* caixa_ = nullptr;
  ui_kit::NotifierConnection ligacao_;
};

// The tab's section over the app-wide objects of `contexto`'s scope.
std::unique_ptr<Gtk::Widget> buildGuideSection(Gtk::Widget& contexto);

}  // namespace narvo::settings
