/*
 * Shows one download of the queue as a card with cover, name, progress or status line, and
 * buttons, and draws the row's bar and number line itself. The constructor builds the widgets
 * once; from then on setItem compares the new item with the kept one and aplicar changes only the
 * parts that differ. Buttons and menu entries read the kept item when used, so it must stay
 * current even when nothing visible changes. The bar and the number line redraw themselves without
 * asking for a new size.
 */
#include <algorithm>
#include <cmath>

#include "app/library/ui/download_task_row.hpp"

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/library/ui/download_actions.hpp"
#include "app/library/ui/download_widget_parts.hpp"
#include "app/ui_kit/cores.hpp"
#include "app/ui_kit/rolagem_suave.hpp"
#include "app/ui_kit/text_scale.hpp"
#include "app/ui_kit/ui/botao_de_icone_desktop.hpp"
#include "app/ui_kit/ui/descarte_de_filhos.hpp"
#include "app/ui_kit/ui/desenho.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"

namespace narvo::library {

using detail::corDe;
using detail::depoisDoClique;

DownloadTaskRow::DownloadTaskRow(const DownloadItem& item)
    : item_(item),
      cartao_(Gtk::ORIENTATION_HORIZONTAL),
      miniatura_(item, 62, 92),
      meio_(Gtk::ORIENTATION_VERTICAL),
      progresso_(Gtk::ORIENTATION_VERTICAL),
      estado_(Gtk::ORIENTATION_HORIZONTAL),
      botoes_(Gtk::ORIENTATION_HORIZONTAL) {
  add(cartao_);
  cartao_.pack_start(miniatura_, Gtk::PACK_SHRINK);
  meio_.set_margin_start(core::scaledPx(16));
  meio_.set_margin_end(core::scaledPx(12));
  meio_.set_valign(Gtk::ALIGN_CENTER);
  cartao_.pack_start(meio_, true, true);
  cartao_.pack_start(botoes_, Gtk::PACK_SHRINK);
  botoes_.set_valign(Gtk::ALIGN_CENTER);

  nome_.set_xalign(0);
  nome_.set_ellipsize(Pango::ELLIPSIZE_END);
  nome_.set_lines(1);
  ui_kit::estiloDoTexto(nome_, ui_kit::paleta::textoClaro, 14.5, 700);
  meio_.pack_start(nome_, Gtk::PACK_SHRINK);
  subtitulo_.set_xalign(0);
  subtitulo_.set_ellipsize(Pango::ELLIPSIZE_END);
  subtitulo_.set_margin_top(core::scaledPx(2));
  // Keeps show_all from revealing the subtitle; aplicar decides whether it is visible.
  subtitulo_.set_no_show_all(true);
  ui_kit::estiloDoTexto(subtitulo_, corDe(kCorSecundaria), 12);
  meio_.pack_start(subtitulo_, Gtk::PACK_SHRINK);

  progresso_.set_margin_top(core::scaledPx(10));
  progresso_.pack_start(barra_, Gtk::PACK_SHRINK);
  info_.set_margin_top(core::scaledPx(8));
  progresso_.pack_start(info_, Gtk::PACK_SHRINK);
  meio_.pack_start(progresso_, Gtk::PACK_SHRINK);

  estado_.set_margin_top(core::scaledPx(10));
  // show_all skips this box and everything in it, so aplicar must also show the icon and the label
  // inside.
  estado_.set_no_show_all(true);
  iconeDoEstado_ = ui_kit::criarIcone("error_outline", 16);
  iconeDoEstado_->set_valign(Gtk::ALIGN_START);
  estado_.pack_start(*iconeDoEstado_, Gtk::PACK_SHRINK);
  textoDoEstadoRotulo_.set_xalign(0);
  textoDoEstadoRotulo_.set_line_wrap(true);
  textoDoEstadoRotulo_.set_lines(2);
  textoDoEstadoRotulo_.set_ellipsize(Pango::ELLIPSIZE_END);
  textoDoEstadoRotulo_.set_margin_start(core::scaledPx(8));
  estado_.pack_start(textoDoEstadoRotulo_, true, true);
  meio_.pack_start(estado_, Gtk::PACK_SHRINK);

  ui_kit::InteractiveAreaOptions o;
  o.tooltip = item.displayName();
  o.semanticLabel = item.displayName();
  o.cursor = "default";
  // item_ is read at the click, so the menu matches the latest state and not the one the row was
  // built with.
  o.onSecondaryTap = [this](ui_kit::Ponto p) { detachDownloadAction(DownloadActions::showContextMenu(this, item_, p)); };
  definirOpcoes(std::move(o));
  definirAnel(ui_kit::AnelDeFocoDesktop{12, 2, 2});
  definirConstrutor([this](const ui_kit::EstadoDaInteracao& e) { aplicarCartao(e); });
  // Has to come before aplicar, which hides progresso_ when there is a status line; a show_all
  // after it would bring the bar back.
  show_all();
  aplicar(item, true);
}

// Rebuilds the card's whole style from hover and falhou_. It runs as the interaction builder and
// also from aplicar, because a change to or from failure alters the border without any pointer
// event.
void DownloadTaskRow::aplicarCartao(const ui_kit::EstadoDaInteracao& e) {
  const ui_kit::Cor borda = falhou_ ? corDe(kCorDeFalha, 0.35) : ui_kit::hex(0xFFFFFF, 0.08);
  const double fundo = e.hovered ? 0.07 : 0.035;
  ui_kit::estiloProprio(cartao_, "background-color: rgba(255,255,255," + std::to_string(fundo) +
                                     "); border: 1px solid " + borda.css() + "; border-radius: " +
                                     std::to_string(core::scaledPx(12)) + "px; padding: " +
                                     std::to_string(core::scaledPx(12)) + "px; transition: background-color 120ms linear;");
}

namespace {
// The fields a task row shows; the rest (addresses, dates) never change what it draws.
bool mesmoQueMostrado(const DownloadItem& a, const DownloadItem& b) {
  // A field that the row starts to show must be added here, or setItem will take its changes for
  // invisible and leave the old drawing.
  return a.status == b.status && a.progress == b.progress && a.totalBytes == b.totalBytes &&
         a.downloadedBytes == b.downloadedBytes && a.speed == b.speed && a.errorMessage == b.errorMessage &&
         a.filePath == b.filePath && a.title == b.title && a.seriesTitle == b.seriesTitle &&
         a.seasonNumber == b.seasonNumber && a.episodeNumber == b.episodeNumber && a.thumbnailUrl == b.thumbnailUrl &&
         a.contentType == b.contentType;
}
}  // namespace

// Returns whether the shown content changed. An item that looks the same is still stored, so that
// later actions work with its current hidden fields.
bool DownloadTaskRow::setItem(const DownloadItem& item) {
  if (mesmoQueMostrado(item, item_)) {
    item_ = item;
    return false;
  }
  aplicar(item, false);
  return true;
}

void DownloadTaskRow::aplicar(const DownloadItem& item, bool tudo) {
  // Copied before item_ is overwritten, as the comparisons below need the old values. `tudo`
  // forces the parts that would otherwise look unchanged on the first pass, when item_ already
  // equals item.
  const DownloadItem antes = item_;
  item_ = item;
  if (tudo || antes.displayName() != item.displayName()) {
    nome_.set_text(item.displayName());
    // Starts from the current options so that the cursor and the secondary-click handler survive;
    // only the two texts are replaced.
    ui_kit::InteractiveAreaOptions o = opcoes();
    o.tooltip = item.displayName();
    o.semanticLabel = item.displayName();
    definirOpcoes(std::move(o));
  }
  const bool episodioComTitulo = item.contentType == "episode" && !item.title.empty();
  if (episodioComTitulo) subtitulo_.set_text(item.title);
  subtitulo_.set_visible(episodioComTitulo);
  // Left out on the first pass because the constructor already gave the thumbnail this item.
  if (!tudo && (antes.thumbnailUrl != item.thumbnailUrl || antes.seriesTitle != item.seriesTitle))
    miniatura_.setItem(item);

  const bool comFalha = item.status == DownloadStatus::failed;
  if (tudo || comFalha != falhou_) {
    // Must be set before aplicarCartao, which picks the border from it.
    falhou_ = comFalha;
    aplicarCartao(estado());
  }
  // Progress and status line exclude each other: a status line hides the bar and the numbers, and
  // without one they return.
  const auto linha = taskRowStatusLine(item);
  progresso_.set_visible(!linha);
  estado_.set_visible(bool(linha));
  if (linha) {
    // The status is compared as well as the text, since icon and colour may differ between two
    // states with the same words.
    if (tudo || linha->text != estadoTexto_ || antes.status != item.status) {
      estadoTexto_ = linha->text;
      ui_kit::mostrarIcone(*iconeDoEstado_, linha->icon);
      ui_kit::estiloDoTexto(*iconeDoEstado_, corDe(linha->colour));
      textoDoEstadoRotulo_.set_text(linha->text);
      ui_kit::estiloDoTexto(textoDoEstadoRotulo_, corDe(linha->colour), 12.5);
    }
    iconeDoEstado_->show();
    textoDoEstadoRotulo_.show();
    infoTexto_.clear();
  } else {
    // Forgotten here so that the same status text is applied again when it comes back after a
    // spell of progress.
    estadoTexto_.clear();
    barra_.definir(taskRowBar(item));
    std::string info = taskRowInfoLine(item);
    if (info != infoTexto_) {
      infoTexto_ = std::move(info);
      info_.definirTexto(infoTexto_);
    }
  }
  montarBotoes();
}

// Rebuilds the buttons only when the commands or their order change, so progress updates do not
// replace a button under the pointer. Commands with the values 1 and 4 give "1,4,"; the comma
// keeps 1 then 2 apart from 12. Icon and tooltip are not compared, so they must follow from the
// command.
void DownloadTaskRow::montarBotoes() {
  const auto lista = taskRowButtons(item_);
  std::string assinatura;
  for (const auto& b : lista) assinatura += std::to_string(int(b.command)) + ",";
  if (assinatura == assinaturaDosBotoes_) return;
  assinaturaDosBotoes_ = assinatura;
  // The old widgets are discarded through the stored pointers, so this has to precede the clear.
  for (auto& [comando, botao] : listaDeBotoes_) ui_kit::discardChild(botoes_, *botao);
  listaDeBotoes_.clear();
  for (const auto& b : lista) {
    ui_kit::IconButtonOptions o;
    o.icon = b.icon;
    o.tooltip = b.tooltip;
    const DownloadCommand comando = b.command;
    // The command goes through depoisDoClique because it can change the item and so rebuild this
    // list, including the button being pressed. comando is copied, as `lista` is gone by the time
    // of a click.
    o.onPressed = [this, comando] {
      // The row's last button removes without asking; cancel always asks.
      depoisDoClique(*this, [this, comando] { detachDownloadAction(DownloadActions::run(this, comando, item_, false)); });
    };
    auto* botao = Gtk::manage(new ui_kit::BotaoDeIconeDesktop(o));
    botoes_.pack_start(*botao, Gtk::PACK_SHRINK);
    botao->show();
    listaDeBotoes_.emplace_back(comando, botao);
  }
}

using detail::corDe;

BarraDoDownload::BarraDoDownload() {
  semJanelaPropria(*this);
  set_size_request(-1, core::scaledPx(5));
  set_hexpand(true);
}

void BarraDoDownload::definir(const TaskRowBar& barra) {
  const TaskRowBar antes = barra_;
  barra_ = barra;
  if (barra.mode == RowBarMode::indeterminate) {
    if (!tique_.running() || antes.mode != RowBarMode::indeterminate) {
      tique_.start([this](gint64) {
        queue_draw();
        return barra_.mode == RowBarMode::indeterminate;
      });
    }
    return;
  }
  // Without a bar to show, the value is forgotten, so the next determinate one appears at once
  // instead of gliding from an old position.
  if (barra.mode != RowBarMode::determinate) {
    tique_.stop();
    mostrado_ = 0;
    primeiro_ = true;
    queue_draw();
    return;
  }
  if (primeiro_ || antes.mode != RowBarMode::determinate) {
    // The first value shows at once; later ones glide.
    primeiro_ = false;
    tique_.stop();
    mostrado_ = barra.value;
    queue_draw();
    return;
  }
  // An equal value with no glide under way needs at most a repaint for its colour. During a glide
  // the code goes on and starts again from the shown value.
  if (barra.value == antes.value && !tique_.running()) {
    if (barra.colour != antes.colour) queue_draw();
    return;
  }
  de_ = mostrado_;
  tique_.start([this](gint64 decorrido) {
    // Elapsed time is in microseconds: 100000 gives t = 0.25, and from 400000 on t stays 1, which
    // sets the final value and ends the ticker.
    const double t = std::min(1.0, decorrido / 400000.0);
    mostrado_ = de_ + (barra_.value - de_) * ui_kit::curvaDaRolagem.transformar(t);
    queue_draw();
    return t < 1;
  });
}

bool BarraDoDownload::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = get_allocated_width(), h = get_allocated_height();
  // The radius is capped at half the height: at scale 1 a height of 5 gives min(3, 2.5) = 2.5,
  // fully round ends.
  const double r = std::min(core::scaled(3), h / 2);
  ui_kit::caminhoArredondado(cr, 0, 0, w, h, r);
  // The track's path becomes the clip and is kept for the fill below. The clip then cuts the
  // running band at the rounded ends as it enters and leaves.
  cr->clip_preserve();
  cr->set_source_rgba(1, 1, 1, 0.18);
  cr->fill();
  if (barra_.mode == RowBarMode::determinate) {
    ui_kit::caminhoArredondado(cr, 0, 0, w * std::clamp(mostrado_, 0.0, 1.0), h, r);
    ui_kit::definirCor(cr, corDe(barra_.colour), 1);
    cr->fill();
  } else if (barra_.mode == RowBarMode::indeterminate) {
    const double fase = std::fmod(g_get_monotonic_time() / 1400000.0, 1.0);
    const double largura = w * 0.4;
    ui_kit::caminhoArredondado(cr, -largura + fase * (w + largura), 0, largura, h, r);
    ui_kit::definirCor(cr, corDe(kCorDaBarra), 1);
    cr->fill();
  }
  return true;
}

using detail::corDe;

// The height is measured once from "0%" and the width left to the parent, so changing numbers
// never make the row lay itself out again.
LinhaDeTextoFixa::LinhaDeTextoFixa(double tamanhoLogico, std::uint32_t cor) : tamanho_(tamanhoLogico), cor_(cor) {
  semJanelaPropria(*this);
  set_hexpand(true);
  auto l = layout();
  l->set_text("0%");
  int w = 0, h = 0;
  l->get_pixel_size(w, h);
  set_size_request(-1, h);
}

Glib::RefPtr<Pango::Layout> LinhaDeTextoFixa::layout() {
  auto l = create_pango_layout(texto_);
  Pango::FontDescription fonte = get_style_context()->get_font();
  // Pango takes absolute sizes in units of 1/1024 pixel, so 12 px becomes 12288.
  fonte.set_absolute_size(ui_kit::tamanhoDeTexto(tamanho_, core::scaled(1.0)) * PANGO_SCALE);
  l->set_font_description(fonte);
  // Tabular figures, so the numbers do not jitter as they change.
  PangoAttrList* atributos = pango_attr_list_new();
  // The list takes ownership of the inserted attribute and the layout holds its own reference to
  // the list, so only our reference is released afterwards.
  pango_attr_list_insert(atributos, pango_attr_font_features_new("tnum 1"));
  pango_layout_set_attributes(l->gobj(), atributos);
  pango_attr_list_unref(atributos);
  l->set_ellipsize(Pango::ELLIPSIZE_END);
  return l;
}

void LinhaDeTextoFixa::definirTexto(const std::string& texto) {
  if (texto == texto_) return;
  texto_ = texto;
  // A redraw is enough, because the requested size does not depend on the text.
  queue_draw();
}

bool LinhaDeTextoFixa::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  auto l = layout();
  // The ellipsis needs a width limit, again in Pango units; without one, long text would run past
  // the widget.
  l->set_width(get_allocated_width() * PANGO_SCALE);
  ui_kit::definirCor(cr, corDe(cor_), 1);
  cr->move_to(0, 0);
  l->show_in_cairo_context(cr);
  return true;
}

}  // namespace narvo::library
