#pragma once
// One list's row in the content-sync dialog. Main thread only.
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include <cstdint>
#include <optional>
#include <string>

#include "app/catalogue_data/atualizacao_de_conteudo.hpp"

namespace narvo::frame {

namespace test {
struct LinhaDoCatalogoTestAccess;
}

// One list's row: state mark, name, and the count with the locale's grouping once known.
class LinhaDoCatalogo : public Gtk::Box {
  // The tests reach its state through it.
  friend struct test::LinhaDoCatalogoTestAccess;

 public:
  LinhaDoCatalogo(std::string rotulo, catalogue_data::EstadoDoCatalogo estado, std::optional<std::int64_t> itens);
  // Repaints only when something changed.
  void definir(catalogue_data::EstadoDoCatalogo estado, std::optional<std::int64_t> itens);
  catalogue_data::EstadoDoCatalogo estado() const { return estado_; }
  std::string marca() const;  // the state mark's icon name, "spinner" while downloading

 private:
  void pintar();
  catalogue_data::EstadoDoCatalogo estado_;
  std::optional<std::int64_t> itens_;
  Gtk::Box marca_;
  Gtk::Label* icone_ = nullptr;
  Gtk::Spinner giro_;
  Gtk::Label rotulo_, contagem_;
  int repinturas_ = 0;
};

}  // namespace narvo::frame
