#include "app/ui_kit/ui/pin_digit_row.hpp"

#include <algorithm>
#include <cmath>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/ui_kit/ui/desenho.hpp"

namespace narvo::ui_kit {

namespace {

constexpr double kLarguraDaCaixa = 52, kAlturaDaCaixa = 60, kEspacoEntreCaixas = 12;
constexpr double kRaioDaCaixa = 11, kRaioDoPonto = 5.5;
constexpr double kDuracaoDaMudancaMs = 120;

}  // namespace

PinDigitRow::PinDigitRow() {
  set_size_request(core::scaledPx(4 * kLarguraDaCaixa + 3 * kEspacoEntreCaixas), core::scaledPx(kAlturaDaCaixa));
  set_halign(Gtk::ALIGN_CENTER);
  setDigits(0, false);
}

PinDigitRow::~PinDigitRow() = default;

PinDigitRow::Shown PinDigitRow::fromAppearance(const PinBoxAppearance& a) {
  return {a.borda.r / 255.0, a.borda.g / 255.0, a.borda.b / 255.0, a.borda.alfa, a.largura, a.ponto ? 1.0 : 0.0};
}

void PinDigitRow::setDigits(int digitados, bool erro) {
  std::array<PinBoxAppearance, kDigitosDoPin> novo;
  for (int i = 0; i < kDigitosDoPin; ++i) novo[i] = aparenciaDaCaixaDoPin(i, digitados, erro);
  bool igual = started_;
  for (int i = 0; igual && i < kDigitosDoPin; ++i)
    igual = novo[i].borda == target_[i].borda && novo[i].largura == target_[i].largura && novo[i].ponto == target_[i].ponto;
  if (igual) return;
  target_ = novo;
  if (!started_ || !get_mapped()) {
    started_ = true;
    for (int i = 0; i < kDigitosDoPin; ++i) shown_[i] = fromAppearance(target_[i]);
    queue_draw();
    return;
  }
  // From what is on screen now, so a change in the middle of a fade does not jump.
  from_ = shown_;
  ticker_.start([this](gint64 decorrido) {
    double t = std::min(1.0, decorrido / (kDuracaoDaMudancaMs * 1000.0));
    for (int i = 0; i < kDigitosDoPin; ++i) {
      auto fim = fromAppearance(target_[i]);
      auto& m = shown_[i];
      const auto& d = from_[i];
      m = {d.r + (fim.r - d.r) * t, d.g + (fim.g - d.g) * t, d.b + (fim.b - d.b) * t,
           d.a + (fim.a - d.a) * t, d.width + (fim.width - d.width) * t, d.dot + (fim.dot - d.dot) * t};
    }
    queue_draw();
    return t < 1;
  });
}

bool PinDigitRow::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  double z = core::scaled(1);
  double largura = kLarguraDaCaixa * z, altura = kAlturaDaCaixa * z, raio = kRaioDaCaixa * z;
  double total = 4 * largura + 3 * kEspacoEntreCaixas * z;
  double x0 = (get_allocated_width() - total) / 2;
  double y0 = (get_allocated_height() - altura) / 2;
  for (int i = 0; i < kDigitosDoPin; ++i) {
    const auto& m = shown_[i];
    double x = x0 + i * (largura + kEspacoEntreCaixas * z);
    double lw = m.width * z;
    // The border lies inside the box.
    double bx = x + lw / 2, by = y0 + lw / 2, bw = largura - lw, bh = altura - lw, r = raio - lw / 2;
    caminhoArredondado(cr, bx, by, bw, bh, r);
    cr->set_source_rgba(1, 1, 1, 0.06);
    cr->fill_preserve();
    cr->set_source_rgba(m.r, m.g, m.b, m.a);
    cr->set_line_width(lw);
    cr->stroke();
    if (m.dot > 0) {
      cr->set_source_rgba(1, 1, 1, m.dot);
      cr->arc(x + largura / 2, y0 + altura / 2, kRaioDoPonto * z * (0.6 + 0.4 * m.dot), 0, 2 * M_PI);
      cr->fill();
    }
  }
  return true;
}

}  // namespace narvo::ui_kit
