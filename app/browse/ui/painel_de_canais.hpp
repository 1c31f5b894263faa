#pragma once
// The live view's sliding channel list. Main thread only.
#include <gtkmm/box.h>
#include <gtkmm/entrybuffer.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>

#include <functional>
#include <memory>
#include <vector>

#include "app/catalogue/content_item.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/playback/ui/player_icon_button.hpp"
#include "app/ui_kit/ui/campo_de_texto_desktop.hpp"
#include "app/ui_kit/ui/virtual_grid.hpp"

namespace narvo::browse {

using catalogue::ContentItem;

// The sliding channel list: header with the count and a close button, the filter field and the
// rows on a virtual list (extent 66), on near-black with a thin line at its left edge.
class PainelDeCanais : public Gtk::EventBox {
 public:
  struct Acoes {
    std::function<void(const ContentItem&)> aoEscolher;
    std::function<void()> aoFechar;
    std::function<void(bool)> aoPonteiro;
    std::function<void(int)> aoZapar;
  };

  PainelDeCanais(const std::vector<ContentItem>& canais, const l10n::AppLocalizations& t, Acoes acoes);

  void definirAtual(std::size_t indice) {
    if (indice == atual_) return;
    atual_ = indice;
    grade_->reload();
  }
  // The filter emptied (the panel closed).
  void limparFiltro() {
    if (filtro_->get_length() > 0) filtro_->set_text("");
  }
  // After the frame: the row on air at 66 × index − 160, when the list is attached.
  void rolarParaOAtual();

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  void fechar() {
    if (acoes_.aoFechar) acoes_.aoFechar();
  }
  void filtrar();

  const std::vector<ContentItem>& canais_;
  Acoes acoes_;
  Glib::RefPtr<Gtk::EntryBuffer> filtro_;
  std::vector<std::size_t> lista_;
  std::size_t atual_ = std::size_t(-1);
  Gtk::Box coluna_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Label titulo_, contagem_, vazio_;
  std::unique_ptr<playback::PlayerIconButton> fechar_;
  std::unique_ptr<ui_kit::CampoDeTextoDesktop> campo_;
  std::unique_ptr<ui_kit::VirtualGrid> grade_;
};

}  // namespace narvo::browse
