#pragma once
// The live page's side panel folder header. Main thread.
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <string>

namespace narvo::browse {

namespace test {
struct CabecalhoDaPastaTestAccess;
}

class CabecalhoDaPasta : public Gtk::Box {
  // The tests reach its state and labels through it.
  friend struct test::CabecalhoDaPastaTestAccess;

 public:
  CabecalhoDaPasta(std::string titulo, int quantidade, bool dentroDeUmaPasta, bool pastaDeFavoritos = false);
  void definir(std::string titulo, int quantidade, bool dentroDeUmaPasta, bool pastaDeFavoritos = false);

 private:
  Gtk::Box caixaDoIcone_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Label icone_;
  Gtk::Box textos_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Label titulo_, contagem_;
};

}  // namespace narvo::browse
