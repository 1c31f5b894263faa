/*
 * Offers one tile per interface language, marks the current one and stores the code of the tile
 * that is pressed. The section listens to the settings provider and builds its tiles from the code
 * held there. The grid starts with one column and picks its count from the width that GTK
 * allocates, moving the tiles later, on an idle turn.
 */
#include "app/settings/ui/language_section.hpp"

#include <glibmm/main.h>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/core/settings/settings_provider.hpp"
#include "app/l10n/localized_text.hpp"
#include "app/l10n/ui_language.hpp"
#include "app/settings/regras_das_secoes.hpp"
#include "app/settings/ui/partes_das_abas.hpp"
#include "app/settings/ui/tile_de_idioma.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"
#include "app/ui_kit/ui/notifier_connection.hpp"

namespace narvo::settings {

using M = l10n::GeneratedMessages;

LanguageSection::LanguageSection(std::shared_ptr<core::SettingsProvider> settings)
    : RebuildableSection(AbaDeConfiguracoes::idioma,
                         l10n::localizedOr(&M::languageSectionSubtitle, "O idioma dos menus e dos textos.")),
      settings_(std::move(settings)) {
  listenTo(settings_.get());
  rebuild();
}

// Without a provider, "auto" is taken as the current code.
void LanguageSection::build() {
  std::vector<TileDeIdioma*> tiles;
  const std::string current = settings_ ? settings_->languageCode() : "auto";
  for (const auto& language : l10n::uiLanguages()) {
    // The handler holds its own provider pointer and code, so it depends on neither the section
    // nor the loop.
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

using core::scaledPx;

GradeDeIdiomas::GradeDeIdiomas(std::vector<TileDeIdioma*> tiles) : tiles_(std::move(tiles)) {
  set_name("grade_de_idiomas");
  set_row_spacing(scaledPx(kEspacoEntreIdiomas));
  set_column_spacing(scaledPx(kEspacoEntreIdiomas));
  set_column_homogeneous(true);
  dispor(1);
}

// A re-packing still pending must not run on a grid that is gone (the page rebuilt on the
// language change the grid's own tile made, say).
GradeDeIdiomas::~GradeDeIdiomas() { pendente_.disconnect(); }

// Detaches the tiles that are already placed, then fills row by row: with 2 columns, tile 3 lands
// in column 1, row 1.
void GradeDeIdiomas::dispor(int colunas) {
  colunas_ = colunas;
  for (auto* t : tiles_)
    if (t->get_parent()) remove(*t);
  for (std::size_t i = 0; i < tiles_.size(); ++i)
    attach(*tiles_[i], static_cast<int>(i) % colunas, static_cast<int>(i) / colunas);
}

void GradeDeIdiomas::on_size_allocate(Gtk::Allocation& a) {
  const int colunas = gradeDosIdiomas(core::logicalWidthFor(a.get_width())).colunas;
  Gtk::Grid::on_size_allocate(a);
  // One re-packing waits at a time. If the width changes meanwhile, the allocation that follows
  // the re-packing compares again.
  if (colunas == colunas_ || pendente_.connected()) return;
  // Re-packing during an allocation would re-enter it: on the next idle turn.
  pendente_ = Glib::signal_idle().connect(
      [this, colunas] {
        dispor(colunas);
        show_all_children();
        // Returning false ends the idle handler, which lets a later width change queue another.
        return false;
      },
      ui_kit::kAfterEventPriority);
}

}  // namespace narvo::settings
