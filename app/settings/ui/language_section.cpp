#include "app/settings/ui/language_section.hpp"

#include "app/core/settings/settings_provider.hpp"
#include "app/l10n/ui_language.hpp"
#include "app/settings/ui/grade_de_idiomas.hpp"
#include "app/settings/ui/partes_das_abas.hpp"
#include "app/settings/ui/tile_de_idioma.hpp"
#include "app/ui_kit/ui/notifier_connection.hpp"

namespace narvo::settings {

LanguageSection::LanguageSection(std::shared_ptr<core::SettingsProvider> settings)
    : RebuildableSection(AbaDeConfiguracoes::idioma, textosDasAbas()->languageSectionSubtitle()),
      settings_(std::move(settings)) {
  listenTo(settings_.get());
  rebuild();
}

void LanguageSection::build() {
  std::vector<TileDeIdioma*> tiles;
  const std::string current = settings_ ? settings_->languageCode() : "auto";
  for (const auto& language : l10n::uiLanguages()) {
    auto a = settings_;
    const std::string code = language.code;
    tiles.push_back(Gtk::make_managed<TileDeIdioma>(language, language.code == current, [a, code] {
      if (a) a->setLanguageCode(code);
    }));
  }
  grid_ = Gtk::make_managed<GradeDeIdiomas>(std::move(tiles));
  append(grid_);
}

std::unique_ptr<Gtk::Widget> buildLanguageSection(Gtk::Widget& contexto) {
  return std::make_unique<LanguageSection>(ui_kit::scopeOf(&contexto).findOrNull<core::SettingsProvider>());
}

}  // namespace narvo::settings
