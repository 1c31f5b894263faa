/*
 * Draws a profile picture as a rounded square, with an optional gradient frame around it.
 * setAvatar picks the picture through a cache shared by all avatars and stores the gradient;
 * on_draw then paints from those fields, so drawing reads no files. The requested size is kept in
 * logical pixels and scaled each time GTK measures the widget.
 */
#include "app/settings/ui/profile_avatar.hpp"

#include <filesystem>
#include <map>
#include <string>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/settings/regras_das_fontes.hpp"
#include "app/ui_kit/ui/desenho.hpp"
#include "engine/view.hpp"

namespace narvo::settings {

namespace {

// Empty until setAssetFolder is called, and an empty base means no file is looked for.
std::filesystem::path& assetFolder() {
  static std::filesystem::path folder;
  return folder;
}

// Each picture is loaded once per run: the editor shows all of them at once.
Cairo::RefPtr<Cairo::ImageSurface> avatarImage(std::int64_t index) {
  // Keyed by relative path alone, so changing the asset folder later does not reload a picture
  // already asked for. There is no lock, hence main thread only.
  static std::map<std::string, Cairo::RefPtr<Cairo::ImageSurface>> loaded;
  const std::string relative = settings::avatarAssetPath(index);
  if (auto it = loaded.find(relative); it != loaded.end()) return it->second;
  Cairo::RefPtr<Cairo::ImageSurface> image;
  std::filesystem::path base = assetFolder();
  // A running engine view wins over the folder given to setAssetFolder.
  if (auto* view = engine::implicitView()) base = view->project().assetsDirectory();
  if (!base.empty()) {
    const std::filesystem::path path = base / relative;
    std::error_code error;
    if (std::filesystem::is_regular_file(path, error)) {
      try {
        auto s = Cairo::ImageSurface::create_from_png(path.string());
        if (s && s->get_width() > 0 && s->get_height() > 0) image = s;
      } catch (const std::exception&) {
        // Unreadable: the placeholder is drawn.
      }
    }
  }
  // A null image is stored too, so a missing or broken file is not tried again at each setAvatar.
  loaded[relative] = image;
  return image;
}

// Alpha is the top byte and becomes a fraction: 0xFF3A7BD5 gives red 58, green 123, blue 213 and
// opacity 1.0.
ui_kit::Cor argbColor(std::uint32_t v) {
  return ui_kit::Cor{static_cast<int>((v >> 16) & 0xFF), static_cast<int>((v >> 8) & 0xFF), static_cast<int>(v & 0xFF),
                     ((v >> 24) & 0xFF) / 255.0};
}

}  // namespace

void ProfileAvatar::setAssetFolder(std::filesystem::path folder) { assetFolder() = std::move(folder); }

ProfileAvatar::ProfileAvatar(std::int64_t avatarIndex, std::optional<std::vector<std::uint32_t>> gradient, int size)
    : size_(size) {
  set_name("avatar-do-perfil");
  // Drawn into its parent's window, so the pointer events reach the tap target around it.
  set_has_window(false);
  // Also gives index_ its first value, which the initializer list leaves unset.
  setAvatar(avatarIndex, std::move(gradient));
}

void ProfileAvatar::setAvatar(std::int64_t avatarIndex, std::optional<std::vector<std::uint32_t>> gradient) {
  index_ = avatarIndex;
  gradient_ = std::move(gradient);
  // An empty list counts as no gradient, so on_draw can rely on at least one stop whenever
  // gradient_ is set.
  if (gradient_ && gradient_->empty()) gradient_.reset();
  image_ = avatarImage(avatarIndex);
  queue_draw();
}

void ProfileAvatar::setSize(int size) {
  size_ = size;
  // A new size needs a new layout, while setAvatar changes only the pixels and asks for a redraw.
  queue_resize();
}

void ProfileAvatar::get_preferred_width_vfunc(int& minimum, int& natural) const { minimum = natural = core::scaledPx(size_); }
void ProfileAvatar::get_preferred_height_vfunc(int& minimum, int& natural) const { minimum = natural = core::scaledPx(size_); }

void ProfileAvatar::on_style_updated() {
  Gtk::DrawingArea::on_style_updated();
  queue_resize();
}

bool ProfileAvatar::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = get_allocated_width(), h = get_allocated_height();
  // The square is centred in the allocation: at 200 by 100, s is 100 and x0 is 50.
  const double s = std::min(w, h);
  const double x0 = (w - s) / 2, y0 = (h - s) / 2;
  double radius = 0.2 * s;
  double x = x0, y = y0, side = s;
  cr->save();
  if (gradient_) {
    auto g = Cairo::LinearGradient::create(x0, y0, x0 + s, y0 + s);
    const auto& stops = *gradient_;
    // Stops are spread evenly, three of them at 0, 0.5 and 1. A single stop goes to 0, which
    // avoids dividing by zero.
    for (std::size_t i = 0; i < stops.size(); ++i)
      ui_kit::paradaDeCor(g, stops.size() == 1 ? 0.0 : double(i) / double(stops.size() - 1), argbColor(stops[i]));
    ui_kit::caminhoArredondado(cr, x0, y0, s, s, radius);
    cr->set_source(g);
    cr->fill();
    // With s at 100 the ring is 4, the picture's side 92 and its radius 16 instead of 20, which
    // keeps the ring equally thick around the corners.
    const double ring = 0.04 * s;
    x += ring;
    y += ring;
    side -= 2 * ring;
    radius = std::max(0.0, radius - ring);
  }
  ui_kit::caminhoArredondado(cr, x, y, side, side, radius);
  cr->clip();
  if (image_) {
    const double iw = image_->get_width(), ih = image_->get_height();
    // A 200 by 100 picture in a side of 92 is scaled by 0.92 to 184 by 92, and the clip cuts 46
    // from the left and right.
    const double scale = side / std::min(iw, ih);  // cover: the shorter side fills the square
    cr->translate(x + side / 2, y + side / 2);
    cr->scale(scale, scale);
    cr->set_source(image_, -iw / 2, -ih / 2);
    cr->paint();
  } else {
    ui_kit::definirCor(cr, ui_kit::hex(0x3A3A44), 1);
    cr->paint();
    // A person: head and shoulders.
    ui_kit::definirCor(cr, ui_kit::hex(0xB4B4BD), 1);
    cr->arc(x + side / 2, y + side * 0.38, side * 0.16, 0, 2 * M_PI);
    cr->fill();
    // From pi to two pi the arc runs over the top, as y grows downwards, so the shoulders are a
    // half disc.
    cr->arc(x + side / 2, y + side * 0.92, side * 0.32, M_PI, 2 * M_PI);
    cr->fill();
  }
  cr->restore();
  return true;
}

}  // namespace narvo::settings
