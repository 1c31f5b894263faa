/*
 * Builds one episode's row and keeps it in step with the saved progress. The constructor creates
 * the widgets once, then reload() turns the progress record into the watched state, the played
 * fraction, the info line and the toggle's icon. The thumbnail's overlay is painted from those
 * same fields and from the highlight level, so whatever changes them must queue a redraw of it.
 * Hover or focus runs the highlight animation, while taps and the toggle only call the callbacks
 * in Actions and leave the stored progress to their owner.
 */
#include "app/browse/ui/episode_row.hpp"

#include <gtkmm/drawingarea.h>
#include <gtkmm/overlay.h>

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

#include "app/browse/regras_da_serie.hpp"
#include "app/browse/ui/fatos_do_cartao.hpp"
#include "app/browse/ui/pecas_das_telas_de_detalhes.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/l10n/localized_text.hpp"
#include "app/library/content_progress_provider.hpp"
#include "app/library/ui/episode_download_button.hpp"
#include "app/playback/player_texts.hpp"
#include "app/shell/formatadores_de_exibicao.hpp"
#include "app/ui_kit/cores.hpp"
#include "app/ui_kit/ui/desenho.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"
#include "app/ui_kit/ui/imagem_do_conteudo.hpp"
#include "app/ui_kit/ui/notifier_connection.hpp"

namespace narvo::browse {

using engine::EncodableMap;

namespace {

// Unscaled pixels, close to 16:9 (172 / 97 is about 1.77). The size requests scale them, while the
// image options take the plain width.
constexpr double kMiniaturaL = 172, kMiniaturaA = 97;

}  // namespace

EpisodeRow::EpisodeRow(EncodableMap episodio, std::string titulo, std::optional<std::string> imagem,
                       std::optional<std::int64_t> duracao, std::shared_ptr<library::ContentProgressProvider> progressos,
                       Actions acoes)
    : episodio_(std::move(episodio)), duracao_(duracao), progressos_(std::move(progressos)), acoes_(std::move(acoes)) {
  // An episode without an id keeps an empty one, and then gets neither a progress record nor a
  // download button.
  id_ = episodeId(episodio_).value_or("");
  set_name("episodio:" + id_);
  ui_kit::InteractiveAreaOptions area;
  area.onTap = [this] { tocar(); };
  area.cursor = "pointer";
  area.semanticLabel = titulo;
  definirOpcoes(std::move(area));
  ui_kit::AnelDeFocoDesktop anel;
  anel.raio = 12;
  definirAnel(anel);
  ui_kit::fundoArredondado(*this, ui_kit::branco(0.03), 12);

  auto* linha = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL));
  linha->set_spacing(core::scaledPx(14));
  linha->set_margin_start(core::scaledPx(14));
  linha->set_margin_end(core::scaledPx(14));
  linha->set_margin_top(core::scaledPx(12));
  linha->set_margin_bottom(core::scaledPx(12));

  // An episode without a number shows 0.
  numero_ = rotuloDeUmaLinha(std::to_string(episodeNumberOf(episodio_).value_or(0)), ui_kit::paleta::textoSuave, 16, 700);
  numero_->set_size_request(core::scaledPx(34), -1);
  numero_->set_xalign(0.5);
  linha->pack_start(*numero_, Gtk::PACK_SHRINK);

  auto* miniatura = Gtk::manage(new Gtk::Overlay());
  miniatura->set_name("miniatura_do_episodio");
  miniatura->set_size_request(core::scaledPx(kMiniaturaL), core::scaledPx(kMiniaturaA));
  miniatura->set_valign(Gtk::ALIGN_CENTER);
  ui_kit::ImageOptions oi;
  oi.url = imagem;
  oi.largura = kMiniaturaL;
  oi.raioDaBorda = 8;
  oi.marker.titulo = titulo;
  oi.marker.icone = "tv";
  auto* foto = Gtk::manage(new ui_kit::ImagemDoConteudo(std::move(oi)));
  foto->set_size_request(core::scaledPx(kMiniaturaL), core::scaledPx(kMiniaturaA));
  miniatura->add(*foto);
  sobre_ = Gtk::manage(new Gtk::DrawingArea());
  gtk_widget_set_has_window(GTK_WIDGET(sobre_->gobj()), FALSE);  // the row takes the clicks on its play circle
  // Connected ahead of the default handler; desenharMiniatura returns false so that the drawing
  // goes on after it.
  sobre_->signal_draw().connect(sigc::mem_fun(*this, &EpisodeRow::desenharMiniatura), false);
  miniatura->add_overlay(*sobre_);
  // Lets pointer events through the painted layer, so that a click on the thumbnail counts as a
  // click on the row.
  miniatura->set_overlay_pass_through(*sobre_, true);
  linha->pack_start(*miniatura, Gtk::PACK_SHRINK);

  auto* textos = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
  textos->set_spacing(core::scaledPx(4));
  textos->set_valign(Gtk::ALIGN_CENTER);
  auto* nome = rotuloDeUmaLinha(titulo, ui_kit::paleta::textoClaro, 15, 700);
  nome->set_name("titulo_do_episodio");
  nome->set_ellipsize(Pango::ELLIPSIZE_END);
  textos->pack_start(*nome, Gtk::PACK_SHRINK);
  info_ = rotuloDeUmaLinha("", ui_kit::paleta::textoApagado, 12.5, 500);
  info_->set_ellipsize(Pango::ELLIPSIZE_END);
  textos->pack_start(*info_, Gtk::PACK_SHRINK);
  if (auto plot = episodePlot(episodio_)) {
    auto* sinopse = ui_kit::rotuloComEstilo(*plot, ui_kit::paleta::textoSuave, 13, 400);
    // The kit's 28 characters would make the row, zoomed in, wider than the window; it wraps.
    sinopse->set_width_chars(10);
    sinopse->set_lines(2);
    sinopse->set_ellipsize(Pango::ELLIPSIZE_END);
    textos->pack_start(*sinopse, Gtk::PACK_SHRINK);
  }
  linha->pack_start(*textos, Gtk::PACK_EXPAND_WIDGET);

  ui_kit::IconButtonOptions ob;
  ob.icon = "check_circle_outline";
  // The row does not flip its own state here. The icon changes once reload() runs, called by the
  // page or by the progress listener below.
  ob.onPressed = [this] {
    if (acoes_.toggleWatched) acoes_.toggleWatched(episodio_);
  };
  alternar_ = Gtk::manage(new ui_kit::BotaoDeIconeDesktop(std::move(ob)));
  alternar_->set_valign(Gtk::ALIGN_CENTER);
  linha->pack_start(*alternar_, Gtk::PACK_SHRINK);

  if (!id_.empty()) {
    // The builder captures copies and not the row, so the button can call it without depending on
    // the row's fields. buildDownload must be set for an episode that has an id.
    const EncodableMap copia = episodio_;
    auto construir = acoes_.buildDownload;
    auto* download = Gtk::manage(new library::EpisodeDownloadButton(id_, [construir, copia] { return construir(copia); }));
    download->set_valign(Gtk::ALIGN_CENTER);
    linha->pack_start(*download, Gtk::PACK_SHRINK);
  }
  add(*linha);

  // The target is either 0 or 1, so comparing it with 0.5 tells which way the highlight last went.
  // A hovered row that also gains focus stays on, and the animation is not started again.
  definirConstrutor([this](const ui_kit::EstadoDaInteracao& e) {
    const bool ligado = e.hovered || e.focused;
    if (ligado != (realceAlvo_ > 0.5)) animarRealce(ligado);
  });
  if (progressos_) {
    // The row listens to its own record only: it re-reads and redraws when that record changes.
    ui_kit::listenWhileAlive(*this, *progressos_, [this] {
      auto antes = registro_;
      auto agora = progressos_->getProgress(id_);
      if (agora != antes) reload();
    });
  }
  // Has to come after all the children are created, because reload() writes to the labels, the
  // toggle and the overlay through their pointers.
  reload();
  show_all();
}

void EpisodeRow::reload() {
  registro_ = progressos_ && !id_.empty() ? progressos_->getProgress(id_) : std::nullopt;
  // Cleared first, so that a record with no duration leaves no bar and never divides by zero. 600
  // s of 2400 s gives 0.25.
  fracao_.reset();
  if (registro_ && registro_->durationSeconds > 0)
    fracao_ = double(registro_->positionSeconds) / double(registro_->durationSeconds);
  // Settled before the info line is put together: a watched episode keeps its duration there but
  // loses the stopped-at part.
  assistido_ = isEpisodeWatched(registro_);
  std::vector<std::string> partes;
  if (duracao_) partes.push_back(shell::formatarDuracao(std::chrono::seconds(*duracao_)));
  if (registro_ && !assistido_) {
    const std::string pos = playback::formatPlaybackTime(std::chrono::seconds(registro_->positionSeconds));
    auto t = l10n::currentLocalizations();
    partes.push_back(l10n::localizedOr(t, [&](const l10n::AppLocalizations& set) { return set.stoppedAtPosition(pos); }, "Parou em " + pos));
  }
  std::string texto;
  for (const auto& p : partes) texto += (texto.empty() ? "" : "  ·  ") + p;
  info_->set_text(texto);
  info_->set_visible(!texto.empty());
  auto t = l10n::currentLocalizations();
  // The icon and the text name what a press will do, not the present state: a watched episode
  // offers to be marked as unwatched.
  alternar_->definirIcone(assistido_ ? "visibility_off" : "check_circle_outline",
                          assistido_ ? l10n::localizedOr(t, &l10n::GeneratedMessages::markAsUnwatched, "Marcar como Não Assistido")
                                     : l10n::localizedOr(t, &l10n::GeneratedMessages::markAsWatched, "Marcar como Assistido"));
  numero_->set_visible(true);
  sobre_->queue_draw();
}

void EpisodeRow::tocar() {
  // Without a play callback a tap does nothing.
  if (!acoes_.play) return;
  // Watched or never started: from the beginning.
  const std::int64_t inicio = registro_ && !assistido_ ? registro_->positionSeconds : 0;
  acoes_.play(episodio_, inicio);
}

void EpisodeRow::animarRealce(bool ligado) {
  // Starts from the level on screen, so a reversal does not jump: leaving at 0.5 fades from 0.5 to
  // 0, still over the full 120 ms. The number's colour switches at once.
  realceDe_ = realce_;
  realceAlvo_ = ligado ? 1.0 : 0.0;
  ui_kit::estiloDoTexto(*numero_, ligado ? ui_kit::paleta::textoClaro : ui_kit::paleta::textoSuave, 16, 700);
  tique_.start([this](gint64 decorridoUs) {
    // Linear, and capped at 1 so that the last frame lands exactly on the target. From rest, 30 ms
    // in gives t = 0.25 and a background alpha of 0.03 + 0.05 * 0.25 = 0.0425.
    const double t = std::min(1.0, double(decorridoUs) / 120'000.0);
    realce_ = realceDe_ + (realceAlvo_ - realceDe_) * t;
    ui_kit::fundoArredondado(*this, ui_kit::branco(0.03 + 0.05 * realce_), 12);
    sobre_->queue_draw();
    return t < 1.0;
  });
}

bool EpisodeRow::desenharMiniatura(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = sobre_->get_allocated_width(), h = sobre_->get_allocated_height();
  // The allocated size is already scaled; the fixed measures below are not, so each is multiplied
  // by s.
  const double s = core::currentUiScale();
  // The veil and the play circle are painted first, which leaves the progress bar and the watched
  // mark undimmed on top.
  if (realce_ > 0.01) {
    cr->set_source_rgba(0, 0, 0, 0.35 * realce_);
    ui_kit::caminhoArredondado(cr, 0, 0, w, h, 8 * s);
    cr->fill();
    // A filled play circle, 42 px.
    const double r = 21 * s;
    cr->set_source_rgba(1, 1, 1, 0.92 * realce_);
    cr->arc(w / 2, h / 2, r, 0, 2 * M_PI);
    cr->fill();
    cr->set_source_rgba(0.04, 0.04, 0.05, realce_);
    // The triangle reaches 0.5 r to the right but only 0.3 r to the left, which puts its centre of
    // mass almost on the circle's centre.
    cr->move_to(w / 2 - r * 0.3, h / 2 - r * 0.45);
    cr->line_to(w / 2 + r * 0.5, h / 2);
    cr->line_to(w / 2 - r * 0.3, h / 2 + r * 0.45);
    cr->close_path();
    cr->fill();
  }
  // The bar and the watched mark exclude each other. The fraction is clamped because a saved
  // position may lie past the duration, and the bar must not leave the thumbnail.
  if (fracao_ && *fracao_ > 0 && !assistido_) {
    const double barra = 3.5 * s;
    cr->set_source_rgba(1, 1, 1, 0.25);
    cr->rectangle(0, h - barra, w, barra);
    cr->fill();
    cr->set_source_rgba(0xE5 / 255.0, 0x09 / 255.0, 0x14 / 255.0, 1);
    cr->rectangle(0, h - barra, w * std::clamp(*fracao_, 0.0, 1.0), barra);
    cr->fill();
  }
  if (assistido_) {
    // The mark's centre is its radius plus a 6 px gap from the top left corner, 16 px each way at
    // scale 1.
    const double r = 10 * s, x = 6 * s + r, y = 6 * s + r;
    cr->set_source_rgba(0x34 / 255.0, 0xC7 / 255.0, 0x59 / 255.0, 1);
    cr->arc(x, y, r, 0, 2 * M_PI);
    cr->fill();
    cr->set_source_rgba(1, 1, 1, 1);
    cr->set_line_width(2 * s);
    cr->move_to(x - r * 0.45, y);
    cr->line_to(x - r * 0.1, y + r * 0.35);
    cr->line_to(x + r * 0.5, y - r * 0.35);
    cr->stroke();
  }
  return false;
}

}  // namespace narvo::browse
