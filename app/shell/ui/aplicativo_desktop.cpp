#include "app/shell/ui/aplicativo_desktop.hpp"

#include "app/l10n/app_localizations.hpp"
#include "app/shell/guarda_de_fechamento.hpp"
#include "app/shell/janela_desktop.hpp"
#include "app/ui_kit/ui/dialogo_desktop.hpp"

namespace narvo::shell {

AplicativoDesktop::AplicativoDesktop(std::shared_ptr<core::AppServices> servicos)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), servicos_(std::move(servicos)) {
  set_name("aplicativo-desktop");
  localizacao_ = servicos_->settingsProvider
                     ? std::make_unique<l10n::LocalizationController>(*servicos_->settingsProvider)
                     : std::make_unique<l10n::LocalizationController>(std::string("auto"));
  textosDoToolkit_ = std::make_unique<l10n::ToolkitLocaleBinding>(*localizacao_);

  // The sections join as their screens arrive; until then the first page is empty.
  auto inicio = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  inicio->set_name("pagina-inicial");
  navegador_.empurrar("inicio", std::move(inicio));
  pack_start(navegador_, Gtk::PACK_EXPAND_WIDGET);
  show_all_children();

  JanelaDesktop::instancia().definirGuardaDeFechamento([this, montado = montado_] {
    FonteDoFechamento fonte;
    fonte.montado = [montado] { return *montado; };
    // The downloads provider joins with its own screens; until then nothing runs.
    fonte.downloadsAtivos = [] { return 0; };
    fonte.confirmarSaida = [this, montado] {
      return *montado && servicos_->preferenciasDesktop && servicos_->preferenciasDesktop->confirmarSaida();
    };
    fonte.perguntar = [this, montado](int ativos) -> core::Task<bool> {
      if (!*montado) return core::Task<bool>::fromValue(true);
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
}

AplicativoDesktop::~AplicativoDesktop() {
  *montado_ = false;
  JanelaDesktop::instancia().definirGuardaDeFechamento({});
}

}  // namespace narvo::shell
