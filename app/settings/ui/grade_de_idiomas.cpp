#include "app/settings/ui/grade_de_idiomas.hpp"

#include <glibmm/main.h>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/settings/regras_das_secoes.hpp"
#include "app/settings/ui/tile_de_idioma.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"

namespace narvo::settings {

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
  if (colunas == colunas_ || pendente_.connected()) return;
  // Re-packing during an allocation would re-enter it: on the next idle turn.
  pendente_ = Glib::signal_idle().connect(
      [this, colunas] {
        dispor(colunas);
        show_all_children();
        return false;
      },
      ui_kit::kAfterEventPriority);
}

}  // namespace narvo::settings
