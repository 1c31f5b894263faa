/*
 * Lays out a settings row as icon tile, text column, trailing slot and chevron, and repaints its
 * background from the interaction state. The trailing widget sits either in besideSlot_ or,
 * stacked under the texts, in belowSlot_. on_size_allocate() picks the slot from the row's width
 * and placeTrailing() makes the move later, from an idle callback. stacked_ tells where the widget
 * is now and pending_ which move is already queued.
 */
#include "app/settings/ui/settings_row.hpp"

#include <glibmm/main.h>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/settings/ui/blocos_das_configuracoes.hpp"
#include "app/ui_kit/ui/botoes.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"

namespace narvo::settings {

namespace pal = ui_kit::paleta;
using core::scaledPx;

namespace {

constexpr ui_kit::Cor kIconGrey = ui_kit::hex(0x9A9AA6);

// Derives the base area's options from the row's: without onTap the area is disabled and shows the
// default cursor. The semantic label joins both texts, so "Zoom" with the subtitle "100%" becomes
// "Zoom, 100%".
ui_kit::InteractiveAreaOptions rowAreaOptions(const SettingsRowOptions& o) {
  ui_kit::InteractiveAreaOptions a;
  a.onTap = o.onTap;
  a.enabled = bool(o.onTap);
  if (!o.onTap) a.cursor = "default";
  a.semanticLabel = o.subtitle ? o.title + ", " + *o.subtitle : o.title;
  return a;
}

}  // namespace

// The base is initialised before options_, so rowAreaOptions() reads the options while they are
// still whole; only afterwards are they moved into the member. The body must use options_, not the
// emptied parameter.
SettingsRow::SettingsRow(SettingsRowOptions options)
    : ui_kit::AreaInterativaDesktop(rowAreaOptions(options)),
      options_(std::move(options)),
      background_(Gtk::ORIENTATION_HORIZONTAL, scaledPx(14)),
      texts_(Gtk::ORIENTATION_VERTICAL, scaledPx(3)),
      besideSlot_(Gtk::ORIENTATION_HORIZONTAL),
      belowSlot_(Gtk::ORIENTATION_HORIZONTAL) {
  get_style_context()->add_class("linha-de-configuracoes");
  background_.set_margin_start(0);
  if (!options_.icon.empty()) {
    auto* tile = Gtk::make_managed<Gtk::Box>();
    tile->set_name("ladrilho_do_icone");
    tile->set_size_request(scaledPx(34), scaledPx(34));
    tile->set_valign(Gtk::ALIGN_CENTER);
    const auto color = iconColor();
    ui_kit::Cor tint = color;
    tint.alfa = 0.16;
    ui_kit::estiloProprio(*tile, "background-color: " + tint.css() + "; border-radius: " + ui_kit::cssLength(9) + ";");
    auto* icon = ui_kit::criarIcone(options_.icon, 18);
    icon->set_name("icone_da_linha");
    ui_kit::estiloDoTexto(*icon, color);
    tile->set_center_widget(*icon);
    background_.pack_start(*tile, Gtk::PACK_SHRINK);
  }
  title_.set_text(options_.title);
  title_.set_name("titulo_da_linha");
  title_.set_xalign(0);
  title_.set_line_wrap(true);
  title_.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  // A narrow minimum, so the row can shrink with the window and wrap its title.
  title_.set_width_chars(8);
  // Keeps a long title from requesting its full length as natural width; the label gets its real
  // width from texts_, which expands.
  title_.set_max_width_chars(1);
  ui_kit::estiloDoTexto(title_, titleColor(), 15, 500);
  texts_.pack_start(title_, Gtk::PACK_SHRINK);
  if (options_.subtitle) {
    subtitle_ = ui_kit::rotuloComEstilo(*options_.subtitle, pal::textoApagado, 13);
    subtitle_->set_name("subtitulo_da_linha");
    subtitle_->set_width_chars(8);
    texts_.pack_start(*subtitle_, Gtk::PACK_SHRINK);
  }
  belowSlot_.set_halign(Gtk::ALIGN_START);
  belowSlot_.set_margin_top(scaledPx(8));
  // Keeps show_all(), here or on a parent, from revealing the empty slot, whose top margin would
  // push the texts off centre. Only placeTrailing() shows it.
  belowSlot_.set_no_show_all(true);
  texts_.pack_start(belowSlot_, Gtk::PACK_SHRINK);
  texts_.set_valign(Gtk::ALIGN_CENTER);
  texts_.set_hexpand(true);
  background_.pack_start(texts_, Gtk::PACK_EXPAND_WIDGET);
  besideSlot_.set_valign(Gtk::ALIGN_CENTER);
  background_.pack_start(besideSlot_, Gtk::PACK_SHRINK);
  // The control starts beside the texts, matching stacked_ being false at first.
  if (options_.trailing) {
    options_.trailing->set_valign(Gtk::ALIGN_CENTER);
    besideSlot_.pack_start(*options_.trailing, Gtk::PACK_SHRINK);
  }
  if (options_.showChevron) {
    auto* chevron = ui_kit::criarIcone("chevron_right", 20);
    chevron->set_name("chevron_da_linha");
    ui_kit::estiloDoTexto(*chevron, pal::textoApagado);
    background_.pack_start(*chevron, Gtk::PACK_SHRINK);
  }
  background_.set_name("fundo_da_linha");
  add(background_);
  definirAnel(ui_kit::AnelDeFocoDesktop{10, -2, 2});
  definirConstrutor([this](const ui_kit::EstadoDaInteracao& e) { applyState(e); });
  show_all();
}

SettingsRow::~SettingsRow() = default;

ui_kit::Cor SettingsRow::titleColor() const { return options_.destructive ? pal::vermelhoDePerigo : pal::textoClaro; }

ui_kit::Cor SettingsRow::iconColor() const {
  // An accent wins over destructive, but for the icon only; titleColor() ignores it.
  if (options_.accent) return *options_.accent;
  return options_.destructive ? pal::vermelhoDePerigo : kIconGrey;
}

void SettingsRow::setSubtitle(const std::string& subtitle) {
  // A row built without a subtitle has no label to fill, so the call does nothing there.
  if (subtitle_) subtitle_->set_text(subtitle);
}

void SettingsRow::applyState(const ui_kit::EstadoDaInteracao& e) {
  // Only a row with an action lightens (estado() reports no hover for a disabled area).
  const bool light = e.enabled && (e.hovered || e.focused);
  // Pressed wins over hovered or focused: 8% white against 5%, and transparent at rest.
  const auto background = e.pressed ? ui_kit::branco(0.08) : light ? ui_kit::branco(0.05) : ui_kit::transparente();
  ui_kit::estiloProprio(background_, "background-color: " + background.css() + "; border-radius: " + ui_kit::cssLength(12) + "; padding: " +
                                    ui_kit::cssLength(12) + " " + ui_kit::cssLength(16) + ";");
}

void SettingsRow::placeTrailing(bool stack) {
  // Cleared before the early return, so that a move that turns out to be needless still lets a
  // later allocation queue a new one.
  pending_.reset();
  if (!options_.trailing || stack == stacked_) return;
  stacked_ = stack;
  // Held across the move: a managed child is freed when it leaves its last container.
  options_.trailing->reference();
  // A GTK widget can have only one parent, so it must leave its present slot before it is packed
  // into the other.
  if (auto* parent = options_.trailing->get_parent()) static_cast<Gtk::Container*>(parent)->remove(*options_.trailing);
  if (stack) {
    options_.trailing->set_halign(Gtk::ALIGN_START);
    belowSlot_.pack_start(*options_.trailing, Gtk::PACK_SHRINK);
    belowSlot_.show();
  } else {
    options_.trailing->set_halign(Gtk::ALIGN_FILL);
    besideSlot_.pack_start(*options_.trailing, Gtk::PACK_SHRINK);
    belowSlot_.hide();
  }
  // Gives back the reference taken above; by now the new slot holds its own.
  options_.trailing->unreference();
  options_.trailing->show();
}

void SettingsRow::on_size_allocate(Gtk::Allocation& a) {
  ui_kit::AreaInterativaDesktop::on_size_allocate(a);
  // The choice is made on the logical width, not on the allocated pixels, so it takes the zoom
  // into account.
  const bool stack = empilharNoEstreito(options_.stackTrailingWhenNarrow, options_.trailing != nullptr,
                                           core::logicalWidthFor(a.get_width()));
  // An empty pending_ equals neither true nor false, so only a queued move of the same kind stops
  // here. When the row gets narrow, the first allocation queues a move with true; a second one
  // before the idle runs finds pending_ already true and queues nothing.
  if (stack == stacked_ || pending_ == stack) return;
  // Moving a child inside an allocation is not allowed: the next idle moves it.
  pending_ = stack;
  // track_obj ties the slot to this row: if the row is destroyed first, the slot becomes empty and
  // the lambda never runs on a dead object.
  Glib::signal_idle().connect_once(sigc::track_obj([this, stack] { placeTrailing(stack); }, *this),
                                   ui_kit::kAfterEventPriority);
}

}  // namespace narvo::settings
