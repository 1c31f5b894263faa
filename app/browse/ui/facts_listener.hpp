#pragma once
// The listening that keeps a card's facts current: a card is told only when one of its own facts
// changed. Main thread.
#include <gtkmm/widget.h>

#include <functional>
#include <optional>
#include <vector>

#include "app/browse/ui/fatos_do_cartao.hpp"
#include "app/catalogue/content_item.hpp"
#include "app/ui_kit/ui/notifier_connection.hpp"

namespace narvo::browse {

// Follows XtreamProvider, DownloadsProvider and ContentProgressProvider for one widget and calls
// `aoMudar` with the new facts only when they differ from the last ones. The listeners go with
// this object (a member of the card).
namespace test {
struct FactsListenerTestAccess;
}

class FactsListener {
  // The tests count the changes found through it.
  friend struct test::FactsListenerTestAccess;

 public:
  using OnChange = std::function<void(const FatosDoCartao&)>;
  FactsListener(Gtk::Widget& widget, OnChange aoMudar);

  // The item to follow; reads its facts at once (reported only when they changed).
  void setItem(std::optional<catalogue::ContentItem> item);
  // Connects to the providers of the widget's scope (once; again when the scope changed).
  void connect();
  const FatosDoCartao& facts() const { return fatos_; }

 private:
  void reler();

  Gtk::Widget& widget_;
  OnChange aoMudar_;
  std::optional<catalogue::ContentItem> item_;
  FatosDoCartao fatos_;
  int mudancas_ = 0;
  const void* escopoLigado_ = nullptr;
  std::vector<ui_kit::NotifierConnection> ligacoes_;
};

}  // namespace narvo::browse
