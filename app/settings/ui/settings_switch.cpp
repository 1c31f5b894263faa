#include "app/settings/ui/settings_switch.hpp"

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/settings/ui/blocos_das_configuracoes.hpp"
#include "app/ui_kit/ui/desenho.hpp"

namespace narvo::settings {

namespace pal = ui_kit::paleta;
using core::scaledPx;

namespace {

ui_kit::InteractiveAreaOptions opcoesDoInterruptor(std::string label, std::function<void()> tocar) {
  ui_kit::InteractiveAreaOptions a;
  a.onTap = std::move(tocar);
  a.semanticLabel = std::move(label);
  return a;
}

}  // namespace

SettingsSwitch::SettingsSwitch(bool value, std::function<void(bool)> onChanged, std::string label)
    : ui_kit::AreaInterativaDesktop(opcoesDoInterruptor(std::move(label), [this] {
        if (onChanged_) onChanged_(!value_);
      })),
      value_(value),
      onChanged_(std::move(onChanged)),
      posicao_(value ? 1.0 : 0.0) {
  get_style_context()->add_class("interruptor-de-configuracoes");
  if (auto acc = get_accessible()) acc->set_role(Atk::ROLE_TOGGLE_BUTTON);
  desenho_.set_size_request(scaledPx(44), scaledPx(26));
  desenho_.signal_draw().connect(sigc::mem_fun(*this, &SettingsSwitch::desenhar));
  add(desenho_);
  // The drawing area has a window of its own: clicks on it must reach this box.
  set_above_child(true);
  set_valign(Gtk::ALIGN_CENTER);
  definirAnel(ui_kit::AnelDeFocoDesktop{13, 2, 2});
  definirConstrutor([this](const ui_kit::EstadoDaInteracao&) { desenho_.queue_draw(); });
  show_all();
}

void SettingsSwitch::setValue(bool value) {
  if (value == value_) return;
  value_ = value;
  const double alvo = value ? 1.0 : 0.0;
  if (!get_mapped()) {
    tique_.stop();
    posicao_ = alvo;
    desenho_.queue_draw();
    return;
  }
  const double inicial = posicao_;
  tique_.start([this, inicial, alvo](gint64 decorrido) {
    const double t = double(decorrido) / kDuracaoDosBlocosUs;
    posicao_ = deslizar(inicial, alvo, t);
    desenho_.queue_draw();
    return t < 1;
  });
}

bool SettingsSwitch::desenhar(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = desenho_.get_allocated_width();
  const double h = desenho_.get_allocated_height();
  const auto e = estado();
  // The track blends from faint grey to brand red as the thumb travels.
  const ui_kit::Cor desligado = ui_kit::branco(e.hovered ? 0.26 : 0.18);
  const ui_kit::Cor& ligado = pal::vermelhoDaMarca;
  const double p = posicao_;
  ui_kit::Cor trilho{int(desligado.r + (ligado.r - desligado.r) * p), int(desligado.g + (ligado.g - desligado.g) * p),
                     int(desligado.b + (ligado.b - desligado.b) * p), desligado.alfa + (1 - desligado.alfa) * p};
  ui_kit::caminhoArredondado(cr, 0, 0, w, h, h / 2);
  ui_kit::definirCor(cr, trilho, trilho.alfa);
  cr->fill();
  const double margem = std::max(2.0, h * 0.1);
  const double raio = h / 2 - margem;
  const double x = margem + raio + (w - 2 * (margem + raio)) * p;
  cr->arc(x, h / 2, raio, 0, 2 * M_PI);
  ui_kit::definirCor(cr, ui_kit::branco(1), 1);
  cr->fill();
  return true;
}

}  // namespace narvo::settings
