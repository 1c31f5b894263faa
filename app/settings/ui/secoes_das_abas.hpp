#pragma once
// The builders of the settings tabs of account, appearance, language, playback, downloads,
// guide, computer and about, each over the app-wide objects of `contexto`'s scope. Main thread
// only.
#include <gtkmm/widget.h>

#include <memory>

namespace narvo::settings {

// The tabs' builders over `contexto`'s scope.
std::unique_ptr<Gtk::Widget> construirAccountSection(Gtk::Widget& contexto);
std::unique_ptr<Gtk::Widget> construirAppearanceSection(Gtk::Widget& contexto);
std::unique_ptr<Gtk::Widget> construirLanguageSection(Gtk::Widget& contexto);
std::unique_ptr<Gtk::Widget> construirPlaybackSection(Gtk::Widget& contexto);
std::unique_ptr<Gtk::Widget> construirDownloadsSection(Gtk::Widget& contexto);
std::unique_ptr<Gtk::Widget> construirGuideSection(Gtk::Widget& contexto);
std::unique_ptr<Gtk::Widget> construirComputerSection(Gtk::Widget& contexto);
std::unique_ptr<Gtk::Widget> construirAboutSection(Gtk::Widget& contexto);

}  // namespace narvo::settings
