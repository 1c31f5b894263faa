#pragma once
// The live page's side panel folder header. Main thread.
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <string>

namespace narvo::browse {

class CabecalhoDaPasta : public Gtk::Box {
 public:
  CabecalhoDaPasta(std::string titulo, int quantidade, bool dentroDeUmaPasta, bool pastaDeFavoritos = false);
  void definir(std::string titulo, int quantidade, bool dentroDeUmaPasta, bool pastaDeFavoritos = false);

  const Gtk::Label& titulo() const { return titulo_; }
  const Gtk::Label& contagem() const { return contagem_; }
  // The icon box keyed "cabecalho_da_pasta_icone" (none outside a folder).
  const Gtk::Widget* caixaDoIcone() const { return caixaDoIcone_.get_visible() ? &caixaDoIcone_ : nullptr; }
  const Gtk::Label& icone() const { return icone_; }

 private:
  Gtk::Box caixaDoIcone_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Label icone_;
  Gtk::Box textos_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Label titulo_, contagem_;
};

}  // namespace narvo::browse
