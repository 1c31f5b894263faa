#pragma once
// The settings tabs of account, appearance, language, playback, downloads, guide, computer and
// about, and the update row. Each section reads the app-wide objects of its scope, rebuilds
// when they notify (keeping the keyboard focus on the control of the same name) and stores every
// change at once through the owner's setter. Asynchronous steps apply their results only while
// the section is still shown. Main thread only.
#include <gtkmm/box.h>
#include <gtkmm/entrybuffer.h>
#include <gtkmm/grid.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core/async/lifetime_guard.hpp"
#include "app/core/async/lifetime_token.hpp"
#include "app/core/async/task.hpp"
#include "app/settings/regras_das_secoes.hpp"
#include "app/settings/ui/blocos_das_configuracoes.hpp"
#include "app/settings/ui/secoes_das_configuracoes.hpp"
#include "app/ui_kit/ui/notifier_connection.hpp"

namespace narvo::account {
class AuthProvider;
}
namespace narvo::sources {
class EpgService;
}
namespace narvo::catalogue {
class XtreamProvider;
}
namespace narvo::shell {
class AcoesDesktop;
class JanelaDesktop;
class PreferenciasDeReproducao;
}
namespace narvo::ui_kit {
class BotaoDesktop;
class CampoDeTextoDesktop;
}

namespace narvo::settings {

// A page that rebuilds its groups on demand and gives the focus back to the rebuilt control
// that carries the name of the one focused before.
class RebuildableSection : public SettingsPage {
 public:
  RebuildableSection(AbaDeConfiguracoes aba, std::optional<std::string> subtitulo);
  ~RebuildableSection() override;
  void reconstruir();

 protected:
  virtual void construir() = 0;
  void ouvir(core::ChangeNotifier* notificador);
  core::LifetimeToken vida() const { return vida_.token(); }

 private:
  std::vector<ui_kit::NotifierConnection> ligacoes_;
  core::LifetimeGuard vida_;
};

// Account tab.
class AccountSection : public RebuildableSection {
 public:
  AccountSection(std::shared_ptr<account::AuthProvider> auth, std::shared_ptr<shell::AcoesDesktop> acoes);

 private:
  void construir() override;
  std::shared_ptr<account::AuthProvider> auth_;
  std::shared_ptr<shell::AcoesDesktop> acoes_;
};

// Appearance tab.
class AppearanceSection : public RebuildableSection {
 public:
  AppearanceSection(std::shared_ptr<shell::PreferenciasDesktop> desktop, std::shared_ptr<core::SettingsProvider> ajustes);
  // Writes only when the order differs from the one read now.
  void setCategoryOrder(core::CatalogoDasCategorias catalogo, core::OrdemDasCategorias ordem);

 private:
  void construir() override;
  std::shared_ptr<shell::PreferenciasDesktop> desktop_;
  std::shared_ptr<core::SettingsProvider> ajustes_;
};

// One language tile.
class TileDeIdioma : public ui_kit::AreaInterativaDesktop {
 public:
  TileDeIdioma(const l10n::UiLanguage& idioma, bool selecionado, std::function<void()> escolher);
  bool selecionado() const { return selecionado_; }
  Gtk::Label& rotulo() { return rotulo_; }

 private:
  void aplicarEstado(const ui_kit::EstadoDaInteracao& e);
  bool selecionado_;
  Gtk::Box linha_;
  Gtk::Label rotulo_;
  Gtk::Label* check_ = nullptr;
};

// The tiles in one or two columns, by the width it is given.
class GradeDeIdiomas : public Gtk::Grid {
 public:
  explicit GradeDeIdiomas(std::vector<TileDeIdioma*> tiles);
  ~GradeDeIdiomas() override;
  int colunas() const { return colunas_; }

 protected:
  void on_size_allocate(Gtk::Allocation& a) override;

 private:
  void dispor(int colunas);
  std::vector<TileDeIdioma*> tiles_;
  int colunas_ = 0;
  sigc::connection pendente_;
};

// Language tab.
class LanguageSection : public RebuildableSection {
 public:
  explicit LanguageSection(std::shared_ptr<core::SettingsProvider> ajustes);
  GradeDeIdiomas* grade() const { return grade_; }

 private:
  void construir() override;
  std::shared_ptr<core::SettingsProvider> ajustes_;
  GradeDeIdiomas* grade_ = nullptr;
};

// Playback tab.
class PlaybackSection : public RebuildableSection {
 public:
  PlaybackSection(std::shared_ptr<shell::PreferenciasDesktop> desktop,
                  std::shared_ptr<shell::PreferenciasDeReproducao> reproducao,
                  std::shared_ptr<core::SettingsProvider> ajustes);

 private:
  void construir() override;
  std::shared_ptr<shell::PreferenciasDesktop> desktop_;
  std::shared_ptr<shell::PreferenciasDeReproducao> reproducao_;
  std::shared_ptr<core::SettingsProvider> ajustes_;
};

// Downloads tab.
class DownloadsSection : public RebuildableSection {
 public:
  // picker: the shell's escolherPasta when empty.
  DownloadsSection(std::shared_ptr<shell::PreferenciasDesktop> desktop, EscolhaDePasta picker = {});

  core::Task<void> loadStorageInfo();
  core::Task<void> changeFolder();
  core::Task<void> resetFolder();
  core::Task<void> clearDownloads();
  const std::optional<std::string>& folderPath() const { return folderPath_; }
  const std::optional<std::int64_t>& freeBytes() const { return freeBytes_; }

 private:
  void construir() override;
  std::shared_ptr<shell::PreferenciasDesktop> desktop_;
  EscolhaDePasta picker_;
  std::optional<std::string> folderPath_;
  std::optional<std::int64_t> freeBytes_;
};

// Guide tab.
class GuideSection : public RebuildableSection {
 public:
  GuideSection(std::shared_ptr<sources::EpgService> guia, std::shared_ptr<catalogue::XtreamProvider> catalogo);
  void applyGuideUrl();
  Glib::RefPtr<Gtk::EntryBuffer> campo() const { return campo_; }

 private:
  void construir() override;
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

// Computer tab.
class ComputerSection : public RebuildableSection {
 public:
  ComputerSection(std::shared_ptr<shell::PreferenciasDesktop> desktop, std::shared_ptr<shell::AcoesDesktop> acoes,
                  shell::JanelaDesktop* janela);
  core::Task<void> loadAutostartState();
  core::Task<void> toggleAutostart(bool ligar);
  core::Task<void> clearCache();
  bool autostartSupported() const { return autostartSupported_; }
  bool autostartEnabled() const { return autostartEnabled_; }

 private:
  void construir() override;
  std::shared_ptr<shell::PreferenciasDesktop> desktop_;
  std::shared_ptr<shell::AcoesDesktop> acoes_;
  shell::JanelaDesktop* janela_;
  bool autostartSupported_ = false;
  bool autostartEnabled_ = false;
};

// The updates group: the row follows the update service.
class UpdateStatusRow : public SettingsGroup {
 public:
  UpdateStatusRow(std::shared_ptr<core::AtualizacaoDoApp> atualizacao, std::shared_ptr<shell::AcoesDesktop> acoes);
  const LinhaDeAtualizacao& estado() const { return estado_; }

 private:
  void construir();
  std::shared_ptr<core::AtualizacaoDoApp> atualizacao_;
  std::shared_ptr<shell::AcoesDesktop> acoes_;
  LinhaDeAtualizacao estado_;
  std::unique_ptr<SettingsRow> linha_;
  ui_kit::NotifierConnection ligacao_;
};

// About tab.
class AboutSection : public RebuildableSection {
 public:
  AboutSection(std::shared_ptr<core::AtualizacaoDoApp> atualizacao, std::shared_ptr<shell::AcoesDesktop> acoes);
  const std::optional<std::string>& versao() const { return versao_; }

 private:
  void construir() override;
  std::shared_ptr<core::AtualizacaoDoApp> atualizacao_;
  std::shared_ptr<shell::AcoesDesktop> acoes_;
  std::optional<std::string> versao_;
};

// The tabs' builders over `contexto`'s scope.
std::unique_ptr<Gtk::Widget> construirAccountSection(Gtk::Widget& contexto);
std::unique_ptr<Gtk::Widget> construirAppearanceSection(Gtk::Widget& contexto);
std::unique_ptr<Gtk::Widget> construirLanguageSection(Gtk::Widget& contexto);
std::unique_ptr<Gtk::Widget> construirPlaybackSection(Gtk::Widget& contexto);
std::unique_ptr<Gtk::Widget> construirDownloadsSection(Gtk::Widget& contexto);
std::unique_ptr<Gtk::Widget> construirGuideSection(Gtk::Widget& contexto);
std::unique_ptr<Gtk::Widget> construirComputerSection(Gtk::Widget& contexto);
std::unique_ptr<Gtk::Widget> construirAboutSection(Gtk::Widget& contexto);

}  // namespace narvo::settings
