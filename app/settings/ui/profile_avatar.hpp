#pragma once
// ProfileAvatar: a source's picture clipped to a rounded square (radius 20 % of the side); with
// a gradient, inside a frame of 4 % of the side painted with it from the top-left to the
// bottom-right corner. A picture that cannot be read shows a person icon on grey. Main thread.
#include <cairomm/surface.h>
#include <gtkmm/drawingarea.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace narvo::settings {

namespace test {
struct ProfileAvatarTestAccess;
}

class ProfileAvatar : public Gtk::DrawingArea {
  // The tests reach its state through it.
  friend struct test::ProfileAvatarTestAccess;

 public:
  // size in logical pixels; stops are opaque 0xAARRGGBB values (paletaDoAvatar).
  ProfileAvatar(std::int64_t avatarIndex, std::optional<std::vector<std::uint32_t>> gradiente, int tamanho);

  void definir(std::int64_t avatarIndex, std::optional<std::vector<std::uint32_t>> gradiente);
  void definirTamanho(int tamanho);
  std::int64_t indice() const { return indice_; }
  // The folder the asset paths start from when no engine view runs (tests, tools).
  static void definirPastaDosRecursos(std::filesystem::path pasta);

 protected:
  void get_preferred_width_vfunc(int& minimo, int& natural) const override;
  void get_preferred_height_vfunc(int& minimo, int& natural) const override;
  void on_style_updated() override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  std::int64_t indice_;
  std::optional<std::vector<std::uint32_t>> gradiente_;
  int tamanho_;
  Cairo::RefPtr<Cairo::ImageSurface> imagem_;
};

}  // namespace narvo::settings
