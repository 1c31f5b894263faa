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
  definir(0, false);
}

PinDigitRow::~PinDigitRow() = default;

PinDigitRow::Mostrada PinDigitRow::deAparencia(const PinBoxAppearance& a) {
  return {a.borda.r / 255.0, a.borda.g / 255.0, a.borda.b / 255.0, a.borda.alfa, a.largura, a.ponto ? 1.0 : 0.0};
}

void PinDigitRow::definir(int digitados, bool erro) {
  std::array<PinBoxAppearance, kDigitosDoPin> novo;
  for (int i = 0; i < kDigitosDoPin; ++i) novo[i] = aparenciaDaCaixaDoPin(i, digitados, erro);
  bool igual = iniciada_;
  for (int i = 0; igual && i < kDigitosDoPin; ++i)
    igual = novo[i].borda == alvo_[i].borda && novo[i].largura == alvo_[i].largura && novo[i].ponto == alvo_[i].ponto;
  if (igual) return;
  alvo_ = novo;
  if (!iniciada_ || !get_mapped()) {
    iniciada_ = true;
    for (int i = 0; i < kDigitosDoPin; ++i) mostrada_[i] = deAparencia(alvo_[i]);
    queue_draw();
    return;
  }
  // From what is on screen now, so a change in the middle of a fade does not jump.
  de_ = mostrada_;
  tique_.start([this](gint64 decorrido) {
    double t = std::min(1.0, decorrido / (kDuracaoDaMudancaMs * 1000.0));
    for (int i = 0; i < kDigitosDoPin; ++i) {
      auto fim = deAparencia(alvo_[i]);
      auto& m = mostrada_[i];
      const auto& d = de_[i];
      m = {d.r + (fim.r - d.r) * t, d.g + (fim.g - d.g) * t, d.b + (fim.b - d.b) * t,
           d.a + (fim.a - d.a) * t, d.largura + (fim.largura - d.largura) * t, d.ponto + (fim.ponto - d.ponto) * t};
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
    const auto& m = mostrada_[i];
    double x = x0 + i * (largura + kEspacoEntreCaixas * z);
    double lw = m.largura * z;
    // The border lies inside the box.
    double bx = x + lw / 2, by = y0 + lw / 2, bw = largura - lw, bh = altura - lw, r = raio - lw / 2;
    caminhoArredondado(cr, bx, by, bw, bh, r);
    cr->set_source_rgba(1, 1, 1, 0.06);
    cr->fill_preserve();
    cr->set_source_rgba(m.r, m.g, m.b, m.a);
    cr->set_line_width(lw);
    cr->stroke();
    if (m.ponto > 0) {
      cr->set_source_rgba(1, 1, 1, m.ponto);
      cr->arc(x + largura / 2, y0 + altura / 2, kRaioDoPonto * z * (0.6 + 0.4 * m.ponto), 0, 2 * M_PI);
      cr->fill();
    }
  }
  return true;
}

}  // namespace narvo::ui_kit
