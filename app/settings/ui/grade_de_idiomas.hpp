#pragma once
// The grid of the language tab's tiles. Main thread only.
#include <gtkmm/grid.h>

#include <vector>

namespace narvo::settings {

class TileDeIdioma;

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

}  // namespace narvo::settings
