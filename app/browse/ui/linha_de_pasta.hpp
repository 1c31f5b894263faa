#pragma once
// The folder row of the live page's side panel (56 px). Main thread.
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <functional>
#include <string>

#include "app/browse/ui/fundo_da_linha_ao_vivo.hpp"

namespace narvo::browse {

class LinhaDePasta : public FundoDaLinhaAoVivo {
 public:
  LinhaDePasta(std::string titulo, int quantidadeDeCanais, std::function<void()> aoAtivar, bool pastaDeFavoritos = false,
               bool bloqueada = false, bool tocandoAqui = false);
  void definir(std::string titulo, int quantidadeDeCanais, std::function<void()> aoAtivar, bool pastaDeFavoritos = false,
               bool bloqueada = false, bool tocandoAqui = false);

  const Gtk::Label& titulo() const { return titulo_; }
  const Gtk::Label& contagem() const { return contagem_; }
  const Gtk::Label& icone() const { return icone_; }
  // The equalizer keyed "pasta_tocando" while a channel of this folder plays.
  const Gtk::Label* tocando() const { return tocando_.get_visible() ? &tocando_ : nullptr; }
  const Gtk::Label& final() const { return final_; }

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
