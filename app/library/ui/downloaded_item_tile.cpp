/*
 * Builds the card of a finished download, with its cover, text column and buttons, and plays the
 * file on a tap. Hover drives a play circle over the cover: aoMudarEstado picks the target, the
 * ticker moves opacidadeDoCirculo_, and the circle's draw handler reads that value. The card and
 * its play button both go through tocar, where tocando_ blocks a second start until the first has
 * ended.
 */
#include "app/library/ui/downloaded_item_tile.hpp"

#include <gtkmm/overlay.h>

#include <algorithm>
#include <cmath>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/library/downloads_screen_model.hpp"
#include "app/library/ui/download_actions.hpp"
#include "app/library/ui/download_thumbnail.hpp"
#include "app/library/ui/downloads_screen_parts.hpp"
#include "app/ui_kit/cores.hpp"
#include "app/ui_kit/ui/botoes.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"
#include "app/ui_kit/ui/notifier_connection.hpp"

namespace narvo::library {

using detail::botaoDeIcone;
using detail::botaoSecundario;
using detail::depois;
using detail::estiloDoCartao;
using detail::linhaCinza;
using detail::tituloDeUmaLinha;

DownloadedItemTile::DownloadedItemTile(const DownloadItem& item, bool emGrupo)
    : item_(item), cartao_(Gtk::ORIENTATION_HORIZONTAL) {
  if (emGrupo) set_margin_start(core::scaledPx(44));
  add(cartao_);
  auto* capa = Gtk::manage(new Gtk::Overlay());
  auto* miniatura = Gtk::manage(emGrupo ? new DownloadThumbnail(item, 96, 54) : new DownloadThumbnail(item, 62, 92));
  capa->add(*miniatura);
  semJanelaPropria(circulo_);
  circulo_.set_size_request(core::scaledPx(34), core::scaledPx(34));
  circulo_.set_halign(Gtk::ALIGN_CENTER);
  circulo_.set_valign(Gtk::ALIGN_CENTER);
  circulo_.signal_draw().connect(
      [this](const Cairo::RefPtr<Cairo::Context>& cr) {
        // Fully faded out, the circle paints nothing. Returning true ends the draw emission in
        // both cases.
        if (opacidadeDoCirculo_ <= 0) return true;
        const double w = circulo_.get_allocated_width(), h = circulo_.get_allocated_height();
        cr->arc(w / 2, h / 2, std::min(w, h) / 2, 0, 2 * M_PI);
        cr->set_source_rgba(0, 0, 0, 0.6 * opacidadeDoCirculo_);
        cr->fill();
        // The play triangle, 22 px.
        const double s = core::scaled(22) / 2;
        // At scale 1, s is 11, so the triangle runs from 4.95 left of the centre to 7.15 right of
        // it, and 6.6 up and down.
        cr->move_to(w / 2 - s * 0.45, h / 2 - s * 0.6);
        cr->line_to(w / 2 + s * 0.65, h / 2);
        cr->line_to(w / 2 - s * 0.45, h / 2 + s * 0.6);
        cr->close_path();
        cr->set_source_rgba(1, 1, 1, opacidadeDoCirculo_);
        cr->fill();
        return true;
      },
      false);
  capa->add_overlay(circulo_);
  // Pointer events over the circle pass to what lies below, so it doesn't block the card's hover
  // and click.
  capa->set_overlay_pass_through(circulo_, true);
  capa->set_valign(Gtk::ALIGN_CENTER);
  cartao_.pack_start(*capa, Gtk::PACK_SHRINK);

  auto* coluna = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
  coluna->set_margin_start(core::scaledPx(16));
  coluna->set_margin_end(core::scaledPx(12));
  coluna->set_valign(Gtk::ALIGN_CENTER);
  const std::string selo = episodeTag(item);
  if (!selo.empty()) {
    auto* l = ui_kit::rotuloComEstilo(selo, ui_kit::hex(kCorDaBarra, 0.8), 12, 600);
    l->set_margin_bottom(core::scaledPx(2));
    coluna->pack_start(*l, Gtk::PACK_SHRINK);
  }
  coluna->pack_start(*tituloDeUmaLinha(completedTileTitle(item), 14.5), Gtk::PACK_SHRINK);
  auto* info = linhaCinza(completedTileInfoLine(item));
  info->set_margin_top(core::scaledPx(4));
  coluna->pack_start(*info, Gtk::PACK_SHRINK);
  cartao_.pack_start(*coluna, true, true);

  auto* botoes = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL));
  botoes->set_valign(Gtk::ALIGN_CENTER);
  auto* tocarBotao = botaoSecundario(control_texts::play(), "play_arrow_rounded", [this] { tocar(); },
                                     ui_kit::VarianteDoBotao::secundario, true);
  tocarBotao->set_margin_end(core::scaledPx(4));
  botoes->pack_start(*tocarBotao, Gtk::PACK_SHRINK);
  // The callback copies the item, so the action does not read it from the tile later.
  botoes->pack_start(*botaoDeIcone("folder_open_rounded",
                                   control_texts::showInFolder(),
                                   [this] { depois(*this, [item = item_] { return DownloadActions::showInFolder(item); }); }),
                     Gtk::PACK_SHRINK);
  botoes->pack_start(*botaoDeIcone("delete_outline_rounded", control_texts::remove(),
                                   [this] {
                                     depois(*this, [this] { return DownloadActions::confirmDelete(this, item_, true); });
                                   }),
                     Gtk::PACK_SHRINK);
  cartao_.pack_start(*botoes, Gtk::PACK_SHRINK);

  ui_kit::InteractiveAreaOptions o;
  o.tooltip = item.displayName();
  o.semanticLabel = item.displayName();
  o.onTap = [this] { tocar(); };
  o.onDoubleTap = [] {};  // the first click already plays
  o.onSecondaryTap = [this](ui_kit::Ponto p) { detachDownloadAction(DownloadActions::showContextMenu(this, item_, p)); };
  definirOpcoes(std::move(o));
  definirAnel(ui_kit::AnelDeFocoDesktop{12, 2, 2});
  definirConstrutor([this](const ui_kit::EstadoDaInteracao& e) { aoMudarEstado(e); });
  show_all();
}

// The card style is applied before the early return, so it follows each state change even when the
// fade needs no restart.
void DownloadedItemTile::aoMudarEstado(const ui_kit::EstadoDaInteracao& e) {
  estiloDoCartao(cartao_, e.hovered, ui_kit::hex(0xFFFFFF, 0.08), 10);
  // Same hover state, and the fade is under way or already at its target: restarting would only
  // stretch it.
  if (e.hovered == sobre_ && (tique_.running() || opacidadeDoCirculo_ == (sobre_ ? 1 : 0))) return;
  sobre_ = e.hovered;
  // Starts from the present opacity, so a reversal doesn't jump. Leaving at 0.5 fades 0.5 to 0: us
  // = 60000 gives t = 0.5 and opacity 0.25.
  const double de = opacidadeDoCirculo_, para = sobre_ ? 1 : 0;
  tique_.start([this, de, para](gint64 us) {
    const double t = std::min(1.0, us / 120000.0);
    opacidadeDoCirculo_ = de + (para - de) * t;
    circulo_.queue_draw();
    return t < 1;
  });
}

void DownloadedItemTile::tocar() {
  if (tocando_) return;
  tocando_ = true;
  // The lambda captures nothing: its parameters live in the coroutine frame, while captures would
  // vanish with the lambda when tocar returns.
  auto tarefa = [](DownloadedItemTile* self, core::LifetimeToken vivo) -> core::Task<void> {
    try {
      core::Task<void> jogar = DownloadActions::play(self, self->item_);
      co_await jogar;
    } catch (...) {
      // The tile may be gone by the time playback ends, so the flag is written only while the
      // token holds. The exception still travels on to the task's runner.
      if (vivo) self->tocando_ = false;
      throw;
    }
    if (vivo) self->tocando_ = false;
  };
  detachDownloadAction(tarefa(this, ui_kit::widgetLifetime(*this)));
}

}  // namespace narvo::library
