#pragma once
// The start page's empty state. Main thread.
#include <gtkmm/box.h>

#include <functional>
#include <string>

namespace narvo::browse {

// The page for an empty catalogue: the add-list button without accounts, else a message naming
// the active account and the reload button.
class HomeEmptyState : public Gtk::Box {
 public:
  HomeEmptyState(bool temContas, const std::string& nomeDaConta, std::function<void()> recarregar,
                 std::function<void()> adicionarLista);
  Gtk::Widget* button() { return botao_; }
  const std::string& message() const { return mensagem_; }

 private:
  Gtk::Widget* botao_ = nullptr;
  std::string mensagem_;
};

}  // namespace narvo::browse
