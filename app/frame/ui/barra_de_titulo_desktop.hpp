#pragma once
// The title-bar row above every screen. On Linux the desktop's own window decorations are the
// title bar, so this row draws nothing and takes no room; it keeps the place where other
// platforms draw their own bar.
#include <gtkmm/box.h>

#include <string>

namespace narvo::frame {

// The height the row takes on this platform, in logical px.
inline constexpr int kAlturaDaBarraDeTitulo = 0;

// Main thread.
class BarraDeTituloDesktop : public Gtk::Box {
 public:
  explicit BarraDeTituloDesktop(std::string titulo, bool destacada = false);
  const std::string& titulo() const { return titulo_; }

 private:
  std::string titulo_;
  bool destacada_;
};

}  // namespace narvo::frame
