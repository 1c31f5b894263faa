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

constexpr ui_kit::Cor kCinzaDoIcone = ui_kit::hex(0x9A9AA6);

ui_kit::InteractiveAreaOptions opcoesDaAreaDaLinha(const OpcoesDaLinha& o) {
  ui_kit::InteractiveAreaOptions a;
  a.onTap = o.onTap;
  a.enabled = bool(o.onTap);
  if (!o.onTap) a.cursor = "default";
  a.semanticLabel = o.subtitle ? o.title + ", " + *o.subtitle : o.title;
  return a;
}

}  // namespace

SettingsRow::SettingsRow(OpcoesDaLinha opcoes)
    : ui_kit::AreaInterativaDesktop(opcoesDaAreaDaLinha(opcoes)),
      o_(std::move(opcoes)),
      fundo_(Gtk::ORIENTATION_HORIZONTAL, scaledPx(14)),
      textos_(Gtk::ORIENTATION_VERTICAL, scaledPx(3)),
      lugarAoLado_(Gtk::ORIENTATION_HORIZONTAL),
      lugarEmbaixo_(Gtk::ORIENTATION_HORIZONTAL) {
  get_style_context()->add_class("linha-de-configuracoes");
  fundo_.set_margin_start(0);
  if (!o_.icon.empty()) {
    auto* ladrilho = Gtk::make_managed<Gtk::Box>();
    ladrilho->set_name("ladrilho_do_icone");
    ladrilho->set_size_request(scaledPx(34), scaledPx(34));
    ladrilho->set_valign(Gtk::ALIGN_CENTER);
    const auto cor = corDoIcone();
    ui_kit::Cor tinta = cor;
    tinta.alfa = 0.16;
    ui_kit::estiloProprio(*ladrilho, "background-color: " + tinta.css() + "; border-radius: " + ui_kit::cssLength(9) + ";");
    auto* icone = ui_kit::criarIcone(o_.icon, 18);
    icone->set_name("icone_da_linha");
    ui_kit::estiloDoTexto(*icone, cor);
    ladrilho->set_center_widget(*icone);
    fundo_.pack_start(*ladrilho, Gtk::PACK_SHRINK);
  }
  titulo_.set_text(o_.title);
  titulo_.set_name("titulo_da_linha");
  titulo_.set_xalign(0);
  titulo_.set_line_wrap(true);
  titulo_.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  // A narrow minimum, so the row can shrink with the window and wrap its title.
  titulo_.set_width_chars(8);
  titulo_.set_max_width_chars(1);
  ui_kit::estiloDoTexto(titulo_, corDoTitulo(), 15, 500);
  textos_.pack_start(titulo_, Gtk::PACK_SHRINK);
  if (o_.subtitle) {
    subtitulo_ = ui_kit::rotuloComEstilo(*o_.subtitle, pal::textoApagado, 13);
    subtitulo_->set_name("subtitulo_da_linha");
    subtitulo_->set_width_chars(8);
    textos_.pack_start(*subtitulo_, Gtk::PACK_SHRINK);
  }
  lugarEmbaixo_.set_halign(Gtk::ALIGN_START);
  lugarEmbaixo_.set_margin_top(scaledPx(8));
  lugarEmbaixo_.set_no_show_all(true);
  textos_.pack_start(lugarEmbaixo_, Gtk::PACK_SHRINK);
  textos_.set_valign(Gtk::ALIGN_CENTER);
  textos_.set_hexpand(true);
  fundo_.pack_start(textos_, Gtk::PACK_EXPAND_WIDGET);
  lugarAoLado_.set_valign(Gtk::ALIGN_CENTER);
  fundo_.pack_start(lugarAoLado_, Gtk::PACK_SHRINK);
  if (o_.trailing) {
    o_.trailing->set_valign(Gtk::ALIGN_CENTER);
    lugarAoLado_.pack_start(*o_.trailing, Gtk::PACK_SHRINK);
  }
  if (o_.showChevron) {
    auto* chevron = ui_kit::criarIcone("chevron_right", 20);
    chevron->set_name("chevron_da_linha");
    ui_kit::estiloDoTexto(*chevron, pal::textoApagado);
    fundo_.pack_start(*chevron, Gtk::PACK_SHRINK);
  }
  fundo_.set_name("fundo_da_linha");
  add(fundo_);
  definirAnel(ui_kit::AnelDeFocoDesktop{10, -2, 2});
  definirConstrutor([this](const ui_kit::EstadoDaInteracao& e) { aplicarEstado(e); });
  show_all();
}

SettingsRow::~SettingsRow() = default;

ui_kit::Cor SettingsRow::corDoTitulo() const { return o_.destructive ? pal::vermelhoDePerigo : pal::textoClaro; }

ui_kit::Cor SettingsRow::corDoIcone() const {
  if (o_.accent) return *o_.accent;
  return o_.destructive ? pal::vermelhoDePerigo : kCinzaDoIcone;
}

void SettingsRow::definirSubtitulo(const std::string& subtitulo) {
  if (subtitulo_) subtitulo_->set_text(subtitulo);
}

void SettingsRow::aplicarEstado(const ui_kit::EstadoDaInteracao& e) {
  // Only a row with an action lightens (estado() reports no hover for a disabled area).
  const bool claro = e.enabled && (e.hovered || e.focused);
  const auto fundo = e.pressed ? ui_kit::branco(0.08) : claro ? ui_kit::branco(0.05) : ui_kit::transparente();
  ui_kit::estiloProprio(fundo_, "background-color: " + fundo.css() + "; border-radius: " + ui_kit::cssLength(12) + "; padding: " +
                                    ui_kit::cssLength(12) + " " + ui_kit::cssLength(16) + ";");
}

void SettingsRow::posicionarTrailing(bool empilhar) {
  pedido_.reset();
  if (!o_.trailing || empilhar == empilhado_) return;
  empilhado_ = empilhar;
  // Held across the move: a managed child is freed when it leaves its last container.
  o_.trailing->reference();
  if (auto* atual = o_.trailing->get_parent()) static_cast<Gtk::Container*>(atual)->remove(*o_.trailing);
  if (empilhar) {
    o_.trailing->set_halign(Gtk::ALIGN_START);
    lugarEmbaixo_.pack_start(*o_.trailing, Gtk::PACK_SHRINK);
    lugarEmbaixo_.show();
  } else {
    o_.trailing->set_halign(Gtk::ALIGN_FILL);
    lugarAoLado_.pack_start(*o_.trailing, Gtk::PACK_SHRINK);
    lugarEmbaixo_.hide();
  }
  o_.trailing->unreference();
  o_.trailing->show();
}

void SettingsRow::on_size_allocate(Gtk::Allocation& a) {
  ui_kit::AreaInterativaDesktop::on_size_allocate(a);
  const bool empilhar = empilharNoEstreito(o_.stackTrailingWhenNarrow, o_.trailing != nullptr,
                                           core::logicalWidthFor(a.get_width()));
  if (empilhar == empilhado_ || pedido_ == empilhar) return;
  // Moving a child inside an allocation is not allowed: the next idle moves it.
  pedido_ = empilhar;
  Glib::signal_idle().connect_once(sigc::track_obj([this, empilhar] { posicionarTrailing(empilhar); }, *this),
                                   ui_kit::kAfterEventPriority);
}

}  // namespace narvo::settings
