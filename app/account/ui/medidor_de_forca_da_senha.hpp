#pragma once
// The password checklist: the five rules, each with a circle that animates over 120 ms when it
// changes. Main thread only.
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <array>
#include <string>

#include "app/account/ui/circulo_da_regra.hpp"

namespace narvo::account {

namespace test {
struct MedidorDeForcaDaSenhaTestAccess;
}

class MedidorDeForcaDaSenha : public Gtk::Box {
  // The tests reach its state through it.
  friend struct test::MedidorDeForcaDaSenhaTestAccess;

 public:
  explicit MedidorDeForcaDaSenha(const std::string& senha = {});
  void definirSenha(const std::string& senha);

  const std::array<Gtk::Label*, 5>& textos() const { return textos_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  std::array<CirculoDaRegra*, 5> circulos_{};
  std::array<Gtk::Label*, 5> textos_{};
};

}  // namespace narvo::account
