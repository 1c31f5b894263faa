/*
 * Turns icon names into styled labels. resolverIcone splits a name into ligature text and a face;
 * the text goes into the label, and style classes select the font and size.
 */
#include "app/ui_kit/ui/botoes.hpp"

#include <gtkmm/stylecontext.h>

#include <utility>

#include "app/ui_kit/faces_dos_icones.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"

namespace narvo::ui_kit {

void mostrarIcone(Gtk::Label& rotulo, const std::string& nome) {
  const ResolvedIcon icone = resolverIcone(nome);
  rotulo.set_text(icone.ligadura);
  auto estilo = rotulo.get_style_context();
  // The theme gives each face class its family.
  for (auto [face, nomeDaClasse] : {std::pair{IconFace::vazada, "face-vazada"}, std::pair{IconFace::arredondada, "face-arredondada"}}) {
    // Both classes are visited each time, so the face of the previous icon does not linger.
    if (icone.face == face) estilo->add_class(nomeDaClasse);
    else estilo->remove_class(nomeDaClasse);
  }
}

Gtk::Label* criarIcone(const std::string& nome, int tamanho) {
  auto* l = Gtk::manage(new Gtk::Label());
  mostrarIcone(*l, nome);
  addStyleClass(*l, "icone");
  // The size acts through a class: 20 gives "icone-20".
  addStyleClass(*l, "icone-" + std::to_string(tamanho));
  l->set_valign(Gtk::ALIGN_CENTER);
  l->set_halign(Gtk::ALIGN_CENTER);
  return l;
}

}  // namespace narvo::ui_kit
