#pragma once
// The folder row of the live page's side panel (56 px). Main thread.
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <functional>
#include <string>

#include "app/browse/ui/fundo_da_linha_ao_vivo.hpp"

namespace narvo::browse {

namespace test {
struct LinhaDePastaTestAccess;
}

class LinhaDePasta : public FundoDaLinhaAoVivo {
  // The tests reach its state and labels through it.
  friend struct test::LinhaDePastaTestAccess;

 public:
  LinhaDePasta(std::string titulo, int quantidadeDeCanais, std::function<void()> aoAtivar, bool pastaDeFavoritos = false,
               bool bloqueada = false, bool tocandoAqui = false);
  void definir(std::string titulo, int quantidadeDeCanais, std::function<void()> aoAtivar, bool pastaDeFavoritos = false,
               bool bloqueada = false, bool tocandoAqui = false);

 private:
  Gtk::Box linha_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Box caixaDoIcone_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Label icone_;
  Gtk::Box textos_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Label titulo_, contagem_;
  Gtk::Label tocando_;
  Gtk::Label final_;
};

}  // namespace narvo::browse
