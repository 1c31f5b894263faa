#include "app/settings/ui/language_section.hpp"

#include "app/core/settings/settings_provider.hpp"
#include "app/l10n/ui_language.hpp"
#include "app/settings/ui/grade_de_idiomas.hpp"
#include "app/settings/ui/partes_das_abas.hpp"
#include "app/settings/ui/tile_de_idioma.hpp"

namespace narvo::settings {

LanguageSection::LanguageSection(std::shared_ptr<core::SettingsProvider> ajustes)
    : RebuildableSection(AbaDeConfiguracoes::idioma, textosDasAbas()->languageSectionSubtitle()),
      ajustes_(std::move(ajustes)) {
  ouvir(ajustes_.get());
  reconstruir();
}

void LanguageSection::construir() {
  std::vector<TileDeIdioma*> tiles;
  const std::string atual = ajustes_ ? ajustes_->languageCode() : "auto";
  for (const auto& idioma : l10n::uiLanguages()) {
    auto a = ajustes_;
    const std::string codigo = idioma.code;
    tiles.push_back(Gtk::make_managed<TileDeIdioma>(idioma, idioma.code == atual, [a, codigo] {
      if (a) a->setLanguageCode(codigo);
    }));
  }
  grade_ = Gtk::make_managed<GradeDeIdiomas>(std::move(tiles));
  adicionar(grade_);
}

}  // namespace narvo::settings
