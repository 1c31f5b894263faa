#pragma once
#include <gtkmm/widget.h>

#include <any>
#include <functional>
#include <memory>

#include "app/core/async/task.hpp"

namespace narvo::ui_kit {

class DesktopNavigator;
class ModalRoute;

// Handed to a dialog's builder: closes that dialog with a value (empty = none). A close request
// (close without a value) is what Escape, the close button and a barrier click do.
class DialogContext {
 public:
  void close(std::any value = {});
  bool closed() const { return closed_; }
  // The dialog's own widget, for lookups from inside the dialog.
  Gtk::Widget* widget() const { return widget_; }

 private:
  friend core::Task<std::any> mostrarDialogoEm(DesktopNavigator*, std::function<Gtk::Widget*(std::shared_ptr<DialogContext>)>,
                                                struct ShowDialogOptions);
  DesktopNavigator* nav_ = nullptr;
  ModalRoute* route_ = nullptr;
  Gtk::Widget* widget_ = nullptr;
  bool closed_ = false;
};

using DialogContextPtr = std::shared_ptr<DialogContext>;

void fecharDialogoComFalso(const DialogContextPtr& context);
void fecharDialogoComVerdadeiro(const DialogContextPtr& context);

}  // namespace narvo::ui_kit
