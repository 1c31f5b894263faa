#pragma once
// A page the navigation state pushes over a section. Main thread only.
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace Gtk {
class Widget;
}

namespace narvo::shell {

// One page pushed over a section: its key ("filme:<id>", "serie:<id>", "categoria:<id>",
// "adicionar-lista") and the builder of its view, called with the widget it is built in. Only the
// test for a page already on top compares keys; everything else compares the record's identity.
struct PaginaDesktop {
  using Construtor = std::function<std::unique_ptr<Gtk::Widget>(Gtk::Widget& contexto)>;
  PaginaDesktop(std::string chave, Construtor construtor) : chave(std::move(chave)), construtor(std::move(construtor)) {}
  std::string chave;
  Construtor construtor;
};
using PaginaPtr = std::shared_ptr<const PaginaDesktop>;

}  // namespace narvo::shell
