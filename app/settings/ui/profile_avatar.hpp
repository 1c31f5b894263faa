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
  ProfileAvatar(std::int64_t avatarIndex, std::optional<std::vector<std::uint32_t>> gradient, int size);

  void setAvatar(std::int64_t avatarIndex, std::optional<std::vector<std::uint32_t>> gradient);
  void setSize(int size);
  // The folder the asset paths start from when no engine view runs (tests, tools).
  static void setAssetFolder(std::filesystem::path folder);

 protected:
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void on_style_updated() override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  std::int64_t index_;
  std::optional<std::vector<std::uint32_t>> gradient_;
  int size_;
  Cairo::RefPtr<Cairo::ImageSurface> image_;
};

}  // namespace narvo::settings
