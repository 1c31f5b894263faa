#pragma once
// The live view's bottom overlay and its programme bar. Main thread only.
#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/catalogue/content_item.hpp"
#include "app/core/async/value_notifier.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/playback/ui/player_icon_button.hpp"
#include "app/playback/ui/player_volume_control.hpp"
#include "app/sources/epg_guide.hpp"
#include "app/ui_kit/cores.hpp"

namespace narvo::browse {

// The 3 px bar of the overlay: white 18 % behind red.
class BarraDaSobreposicao : public Gtk::DrawingArea {
 public:
  BarraDaSobreposicao() {
    set_size_request(core::scaledPx(280), core::scaledPx(3));
    set_halign(Gtk::ALIGN_START);
  }
  void definirValor(double v) {
    if (v == valor_) return;
    valor_ = v;
    queue_draw();
  }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  double valor_ = 0;
};

using catalogue::ContentItem;

// The live red of the badge, the programme bar and the "now" line.
inline constexpr ui_kit::Cor kVermelhoAoVivo = ui_kit::hex(0xE50914);

// ASCII letters in upper case (the overlay's small caps lines).
std::string maiusculasAoVivo(std::string texto);

// The bottom overlay: the shown channel's logo and programme, the channel buttons, volume,
// favourite, list, mini-player and full screen, over a gradient from black 90 %.
class SobreposicaoAoVivo : public Gtk::Box {
 public:
  struct Acoes {
    std::function<void(int)> zapar;
    std::function<void(double)> volume;
    std::function<void()> mudo, favorito, lista, mini, telaCheia;
  };

  // t: null for the built-in texts.
  SobreposicaoAoVivo(core::ValueNotifier<double>& volume, l10n::AppLocalizationsPtr t, Acoes a);

  // The shown channel and what the guide says of it now.
  void definirCanal(const ContentItem& canal, const std::optional<sources::EpgProgramme>& atual,
                    const std::optional<sources::EpgProgramme>& proximo, sources::GuideTime agora);

  void definirEstado(bool mudo, bool favorito, bool listaAberta, bool telaCheia);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  l10n::AppLocalizationsPtr t_;  // null: the built-in texts
  Acoes a_;
  Gtk::Box lugarDoLogo_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Widget* logo_ = nullptr;
  std::optional<ContentItem> logoDe_;
  Gtk::Box coluna_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Label semGuia_, agora_, titulo_, horario_, seguinte_;
  BarraDaSobreposicao barra_;
  Gtk::Box botoes_{Gtk::ORIENTATION_HORIZONTAL};
  std::unique_ptr<playback::PlayerIconButton> anterior_, proximo_, favorito_, lista_, mini_, telaCheia_;
  std::unique_ptr<playback::PlayerVolumeControl> volume_;
};

}  // namespace narvo::browse
