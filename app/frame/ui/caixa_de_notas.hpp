#pragma once
// The app-update dialog's release-notes box. Main thread only.
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <string>

namespace narvo::frame {

// A label aligned left that wraps at whatever width it gets.
void textoQueQuebra(Gtk::Label& rotulo);

// The release-notes box: a label in upper case over the notes, at most 190 px high, scrolling.
class CaixaDeNotas : public Gtk::Box {
 public:
  CaixaDeNotas(const std::string& rotulo, const std::string& notas);
  void definir(const std::string& rotulo, const std::string& notas);
  std::string rotulo() const { return rotulo_.get_text(); }
  std::string notas() const { return notas_.get_text(); }

 protected:
  void on_size_allocate(Gtk::Allocation& alocacao) override;

 private:
  Gtk::ScrolledWindow rolagem_;
  Gtk::Box dentro_;
  Gtk::Label rotulo_, notas_;
};

}  // namespace narvo::frame
