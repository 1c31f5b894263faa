#pragma once
// The bar over the live page's video: play/pause, previous and next channel, mute with a
// 100 px volume slider, and full screen at the far end, on a gradient from black 80 % at the
// bottom to clear at the top. It shows what it is given and runs the screen's callbacks.
// Main thread.
#include <gtkmm/box.h>

#include <functional>
#include <string>

#include "app/browse/ui/slider_de_volume_ao_vivo.hpp"
#include "app/ui_kit/ui/botao_de_icone_desktop.hpp"

namespace narvo::browse {

struct AcoesDaBarraAoVivo {
  std::function<void(double)> aoMudarVolume;
  std::function<void()> aoAlternarMudo;
  std::function<void()> aoAnterior;
  std::function<void()> aoProximo;
  std::function<void()> aoTelaCheia;
  std::function<void()> aoTocarOuPausar;
};

namespace test {
struct BarraDoPlayerAoVivoTestAccess;
}

class BarraDoPlayerAoVivo : public Gtk::Box {
  // The tests reach its state and labels through it.
  friend struct test::BarraDoPlayerAoVivoTestAccess;

 public:
  BarraDoPlayerAoVivo(bool mudo, double volume, bool tocando, AcoesDaBarraAoVivo acoes);
  // The screen's values changed.
  void definir(bool mudo, double volume, bool tocando);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  AcoesDaBarraAoVivo acoes_;
  ui_kit::BotaoDeIconeDesktop tocar_, anterior_, proximo_, mudo_;
  SliderDeVolumeAoVivo slider_;
  ui_kit::BotaoDeIconeDesktop telaCheia_;
  std::string iconeDoMudo_, iconeDeTocar_;
};

}  // namespace narvo::browse
