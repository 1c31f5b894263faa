#pragma once
// The single-line text input with its own box (border, fill, label above, error below), a clear
// button for search fields and a reveal button for passwords. The caller owns the text in an
// EntryBuffer (the controller) that outlives the field. Main thread only.
#include <gtkmm/box.h>
#include <gtkmm/entry.h>
#include <gtkmm/entrybuffer.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>

#include <functional>
#include <optional>
#include <string>

namespace narvo::ui_kit {

class BotaoDeIconeDesktop;

struct FieldOptions {
  Glib::RefPtr<Gtk::EntryBuffer> controller;  // required
  std::string label;
  std::string hint;
  std::string prefixIcon;
  std::string errorText;  // non-empty: in error
  bool password = false;
  bool autofocus = false;
  bool enabled = true;
  Gtk::InputPurpose purpose = Gtk::INPUT_PURPOSE_FREE_FORM;  // e-mail, number, ...
  std::function<void(const std::string&)> onChanged;
  std::function<void(const std::string&)> onSubmitted;
  std::function<void()> onEscape;
  bool clearButton = false;
  std::function<bool(gunichar)> filter;  // typed characters it refuses are dropped
  // Rewrites typed or pasted text (after the filter) before it is inserted.
  std::function<std::string(const std::string&)> formatter;
  std::optional<int> maxLength;
  Gtk::Widget* trailing = nullptr;
  int height = 38;
};

namespace test {
struct CampoDeTextoDesktopTestAccess;
}

class CampoDeTextoDesktop : public Gtk::Box {
  // The tests reach its state through it.
  friend struct test::CampoDeTextoDesktopTestAccess;

 public:
  explicit CampoDeTextoDesktop(FieldOptions opcoes);

  Gtk::Entry& entrada() { return entrada_; }
  void definirErro(const std::string& texto);
  bool oculto() const { return oculto_; }
  bool botaoDeLimparVisivel() const;

 private:
  // The field's parts, built by the constructor in this order.
  void montarEntrada();
  void montarBotoes();
  void montarArea();
  void montarErro();
  void ligarEntrada();
  void atualizar();
  FieldOptions o_;
  Gtk::EventBox area_;
  Gtk::Box caixa_;
  Gtk::Entry entrada_;
  Gtk::Label* prefixo_ = nullptr;
  BotaoDeIconeDesktop* limpar_ = nullptr;
  BotaoDeIconeDesktop* revelar_ = nullptr;
  Gtk::Box erro_;
  Gtk::Label textoDoErro_;
  bool oculto_ = true;
  bool hovered_ = false;
  bool inserindo_ = false;
};

}  // namespace narvo::ui_kit
