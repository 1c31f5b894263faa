#pragma once
// The single facts a card shows of its item, selected from the providers in the widget's scope,
// and the listening that keeps them current: a card is told only when one of its own facts
// changed. Main thread.
#include <gtkmm/widget.h>

#include <functional>
#include <optional>
#include <vector>

#include "app/catalogue/content_item.hpp"
#include "app/ui_kit/ui/notifier_connection.hpp"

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

// Follows XtreamProvider, DownloadsProvider and ContentProgressProvider for one widget and calls
// `aoMudar` with the new facts only when they differ from the last ones. The listeners go with
// this object (a member of the card).
class FactsListener {
 public:
  using AoMudar = std::function<void(const FatosDoCartao&)>;
  FactsListener(Gtk::Widget& widget, AoMudar aoMudar);

  // The item to follow; reads its facts at once (reported only when they changed).
  void definirItem(std::optional<catalogue::ContentItem> item);
  // Connects to the providers of the widget's scope (once; again when the scope changed).
  void ligar();
  const FatosDoCartao& fatos() const { return fatos_; }
  // How often the facts were found changed (tests).
  int mudancas() const { return mudancas_; }

 private:
  void reler();

  Gtk::Widget& widget_;
  AoMudar aoMudar_;
  std::optional<catalogue::ContentItem> item_;
  FatosDoCartao fatos_;
  int mudancas_ = 0;
  const void* escopoLigado_ = nullptr;
  std::vector<ui_kit::NotifierConnection> ligacoes_;
};

}  // namespace narvo::browse
