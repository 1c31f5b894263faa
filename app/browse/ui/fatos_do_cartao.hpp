#pragma once
// The single facts a card shows of its item, selected from the providers in the widget's scope.
// Main thread.
#include <gtkmm/widget.h>

#include "app/catalogue/content_item.hpp"

namespace narvo::library {
class DownloadsProvider;
}

namespace narvo::browse {

struct FatosDoCartao {
  bool favorito = false;
  bool assistido = false;     // movies and series of the active account
  bool baixado = false;       // movies: a completed download
  bool temProgresso = false;  // a meaningful saved position in memory
  bool operator==(const FatosDoCartao&) const = default;
};

// The download queue of the scope, else the process's one (null before the start-up made it).
library::DownloadsProvider* filaDeDownloads(Gtk::Widget* contexto);

// Reads the facts now; facts whose provider is missing stay false.
FatosDoCartao lerFatosDoCartao(Gtk::Widget* contexto, const catalogue::ContentItem& item);

}  // namespace narvo::browse
