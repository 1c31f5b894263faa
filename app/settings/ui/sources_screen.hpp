#pragma once
// The profile picker of the user's sources (SourcesScreen, over its profile and add tiles), the
// source editor dialog, and the sign-out confirmation they share with the shell. Main thread only.
#include <gtkmm/box.h>
#include <gtkmm/entrybuffer.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/spinner.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/catalogue/xtream_account.hpp"
#include "app/core/async/change_notifier.hpp"
#include "app/core/async/lifetime_guard.hpp"
#include "app/core/async/task.hpp"
#include "app/settings/edicao_de_fonte.hpp"
#include "app/settings/formulario_do_servidor.hpp"
#include "app/ui_kit/regras_de_toque.hpp"
#include "app/ui_kit/ui/area_interativa_desktop.hpp"

namespace narvo::settings {

struct ProfileTileOptions {
  bool manageMode = false;
  bool autofocus = false;
  std::function<void()> onTap;
  std::function<void(ui_kit::Ponto)> onSecondaryTap;
};

// A source's tile in the profile picker: its avatar, name and validity, the expired badge, and
// the pencil veil in the manage mode. Main thread only.
class ProfileTile : public ui_kit::AreaInterativaDesktop {
 public:
  ProfileTile(catalogue::XtreamAccount account, ProfileTileOptions options);

 private:
  catalogue::XtreamAccount account_;
};

}  // namespace narvo::settings

namespace narvo::catalogue {
class XtreamProvider;
}
namespace narvo::ui_kit {
class BotaoDesktop;
class CampoDeTextoDesktop;
}
namespace narvo::settings {
class ProfileAvatar;
}

namespace narvo::settings {

// A destructive confirmation that says what an explicit sign-out removes here; when confirmed,
// AuthProvider::logout with its defaults.
core::Task<void> confirmSignOut(Gtk::Widget* contexto);

// Opens the editor of the account; completes when it closes.
core::Task<void> showSourceEditorDialog(Gtk::Widget* contexto, catalogue::XtreamAccount conta);

struct OpcoesDaTelaDeFontes {
  std::function<void(const catalogue::XtreamAccount&)> onPick;
  std::function<void()> onAdd;
};

class ProfileTile;

namespace test {
struct SourcesScreenTestAccess;
}

class SourcesScreen : public Gtk::Overlay {
  // The tests reach its state through it.
  friend struct test::SourcesScreenTestAccess;

 public:
  SourcesScreen(std::shared_ptr<catalogue::XtreamProvider> provedor, OpcoesDaTelaDeFontes opcoes);
  ~SourcesScreen() override;

  void pickOrEdit(const catalogue::XtreamAccount& conta);
  void showTileMenu(const catalogue::XtreamAccount& conta, ui_kit::Ponto posicao);
  core::Task<void> deleteSource(catalogue::XtreamAccount conta);
  core::Task<void> editSource(catalogue::XtreamAccount conta);
  void setManageMode(bool ligado);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  std::vector<ProfileTile*> tiles() const;
  bool temBlocoDeAdicionar() const;
  void reconstruir();
  std::shared_ptr<catalogue::XtreamProvider> provedor_;
  OpcoesDaTelaDeFontes o_;
  bool gestao_ = false;
  bool primeiraVez_ = true;
  core::ChangeNotifier::ListenerId ouvinte_ = 0;
  Gtk::Label* subtitulo_ = nullptr;
  Gtk::FlowBox* blocos_ = nullptr;
  Gtk::Spinner* spinner_ = nullptr;
  Gtk::Box* cantoDeGestao_ = nullptr;
  Gtk::Label* email_ = nullptr;
  core::LifetimeGuard vida_;
};

}  // namespace narvo::settings
