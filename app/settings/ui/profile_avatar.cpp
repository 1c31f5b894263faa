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

std::filesystem::path& pastaDosRecursos() {
  static std::filesystem::path pasta;
  return pasta;
}

// Each picture is read once per run: the editor shows all of them at once.
Cairo::RefPtr<Cairo::ImageSurface> imagemDoAvatar(std::int64_t indice) {
  static std::map<std::string, Cairo::RefPtr<Cairo::ImageSurface>> lidas;
  const std::string relativo = settings::avatarAssetPath(indice);
  if (auto it = lidas.find(relativo); it != lidas.end()) return it->second;
  Cairo::RefPtr<Cairo::ImageSurface> imagem;
  std::filesystem::path base = pastaDosRecursos();
  if (auto* view = engine::implicitView()) base = view->project().assetsDirectory();
  if (!base.empty()) {
    const std::filesystem::path caminho = base / relativo;
    std::error_code erro;
    if (std::filesystem::is_regular_file(caminho, erro)) {
      try {
        auto s = Cairo::ImageSurface::create_from_png(caminho.string());
        if (s && s->get_width() > 0 && s->get_height() > 0) imagem = s;
      } catch (const std::exception&) {
        // Unreadable: the placeholder is drawn.
      }
    }
  }
  lidas[relativo] = imagem;
  return imagem;
}

ui_kit::Cor corArgb(std::uint32_t v) {
  return ui_kit::Cor{static_cast<int>((v >> 16) & 0xFF), static_cast<int>((v >> 8) & 0xFF), static_cast<int>(v & 0xFF),
                     ((v >> 24) & 0xFF) / 255.0};
}

}  // namespace

void ProfileAvatar::definirPastaDosRecursos(std::filesystem::path pasta) { pastaDosRecursos() = std::move(pasta); }

ProfileAvatar::ProfileAvatar(std::int64_t avatarIndex, std::optional<std::vector<std::uint32_t>> gradiente, int tamanho)
    : tamanho_(tamanho) {
  set_name("avatar-do-perfil");
  // Drawn into its parent's window, so the pointer events reach the tap target around it.
  set_has_window(false);
  definir(avatarIndex, std::move(gradiente));
}

void ProfileAvatar::definir(std::int64_t avatarIndex, std::optional<std::vector<std::uint32_t>> gradiente) {
  indice_ = avatarIndex;
  gradiente_ = std::move(gradiente);
  if (gradiente_ && gradiente_->empty()) gradiente_.reset();
  imagem_ = imagemDoAvatar(avatarIndex);
  queue_draw();
}

void ProfileAvatar::definirTamanho(int tamanho) {
  tamanho_ = tamanho;
  queue_resize();
}

void ProfileAvatar::get_preferred_width_vfunc(int& minimo, int& natural) const { minimo = natural = core::scaledPx(tamanho_); }
void ProfileAvatar::get_preferred_height_vfunc(int& minimo, int& natural) const { minimo = natural = core::scaledPx(tamanho_); }

void ProfileAvatar::on_style_updated() {
  Gtk::DrawingArea::on_style_updated();
  queue_resize();
}

bool ProfileAvatar::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = get_allocated_width(), h = get_allocated_height();
  const double s = std::min(w, h);
  const double x0 = (w - s) / 2, y0 = (h - s) / 2;
  double raio = 0.2 * s;
  double x = x0, y = y0, lado = s;
  cr->save();
  if (gradiente_) {
    auto g = Cairo::LinearGradient::create(x0, y0, x0 + s, y0 + s);
    const auto& paradas = *gradiente_;
    for (std::size_t i = 0; i < paradas.size(); ++i)
      ui_kit::paradaDeCor(g, paradas.size() == 1 ? 0.0 : double(i) / double(paradas.size() - 1), corArgb(paradas[i]));
    ui_kit::caminhoArredondado(cr, x0, y0, s, s, raio);
    cr->set_source(g);
    cr->fill();
    const double anel = 0.04 * s;
    x += anel;
    y += anel;
    lado -= 2 * anel;
    raio = std::max(0.0, raio - anel);
  }
  ui_kit::caminhoArredondado(cr, x, y, lado, lado, raio);
  cr->clip();
  if (imagem_) {
    const double iw = imagem_->get_width(), ih = imagem_->get_height();
    const double escala = lado / std::min(iw, ih);  // cover: the shorter side fills the square
    cr->translate(x + lado / 2, y + lado / 2);
    cr->scale(escala, escala);
    cr->set_source(imagem_, -iw / 2, -ih / 2);
    cr->paint();
  } else {
    ui_kit::definirCor(cr, ui_kit::hex(0x3A3A44), 1);
    cr->paint();
    // A person: head and shoulders.
    ui_kit::definirCor(cr, ui_kit::hex(0xB4B4BD), 1);
    cr->arc(x + lado / 2, y + lado * 0.38, lado * 0.16, 0, 2 * M_PI);
    cr->fill();
    cr->arc(x + lado / 2, y + lado * 0.92, lado * 0.32, M_PI, 2 * M_PI);
    cr->fill();
  }
  cr->restore();
  return true;
}

}  // namespace narvo::settings
