#pragma once
// The parental gate in front of every open and play of a catalogue item, and the PIN prompt it
// and the adult-category locks use. Both find XtreamProvider and ParentalControlProvider in the
// provider scope of the widget they are given. Main thread.
#include <gtkmm/widget.h>

#include <string>

#include "app/core/async/task.hpp"

namespace narvo::settings {

// What the gate reads of a catalogue item.
struct ItemDoPortaoParental {
  bool canal = false;        // a live channel: matched by its bare id
  std::string id;            // "series_id" of a series, else "stream_id", as text
  std::string key;           // "movie_" or "series_" plus the id; a channel's id
  std::string categoryName;  // the raw "category_name", "" when missing
};

// True when the item may be opened or played: always without an active server account;
// otherwise unless it is blocked for that account and the PIN prompt is not passed.
core::Task<bool> passParentalGate(Gtk::Widget* contexto, ItemDoPortaoParental item);

// The PIN prompt (DialogoDePin over the provider's verifyPin and lockout). True only when a PIN
// was accepted; cancel, Escape and the barrier give false. While the stored PIN cannot be read
// it shows why in a toast instead and gives false.
core::Task<bool> askParentalPin(Gtk::Widget* contexto);

}  // namespace narvo::settings
