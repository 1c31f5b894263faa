#include "app/settings/ui/blocos_das_configuracoes.hpp"

#include <glibmm/main.h>
#include <glibmm/ustring.h>
#include <gtkmm/separator.h>
#include <gtkmm/viewport.h>

#include <algorithm>
#include <cmath>

#include "app/core/async/task.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/ui_kit/rolagem_suave.hpp"
#include "app/ui_kit/ui/botoes.hpp"
#include "app/ui_kit/ui/descarte_de_filhos.hpp"
#include "app/ui_kit/ui/desenho.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"
#include "app/ui_kit/ui/lista_de_opcoes_desktop.hpp"
#include "app/ui_kit/ui/rolagem_suave_desktop.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"

namespace narvo::settings {

namespace pal = ui_kit::paleta;
using core::scaledPx;

namespace {

// About 180 px of label at the row text size.
constexpr int kCaracteresDoSeletor = 22;
constexpr ui_kit::Cor kCinzaDoIcone = ui_kit::hex(0x9A9AA6);

std::string emMaiusculas(const std::string& texto) {
  auto maiusculo = Glib::ustring(texto).uppercase();
  return maiusculo.raw();
}

// The place the glide of a 0..1 value has reached at `t` (0..1) from `de` to `ate`.
double deslizar(double de, double ate, double t) {
  return de + (ate - de) * ui_kit::curvaDaRolagem.transformar(std::clamp(t, 0.0, 1.0));
}

}  // namespace

std::string medidaCss(double logico) { return std::to_string(scaledPx(logico)) + "px"; }

bool empilharNoEstreito(bool stackTrailingWhenNarrow, bool temTrailing, double larguraLogica) {
  return stackTrailingWhenNarrow && temTrailing && larguraLogica < kLarguraEstreitaDaLinha;
}

// ---- SettingsPage -------------------------------------------------------------------------------

ColunaDaPagina::ColunaDaPagina() : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {}

void ColunaDaPagina::get_preferred_width_vfunc(int& minimo, int& natural) const {
  Gtk::Box::get_preferred_width_vfunc(minimo, natural);
  natural = std::max(minimo, scaledPx(kLarguraMaximaDaPagina));
}

void ColunaDaPagina::get_preferred_width_for_height_vfunc(int altura, int& minimo, int& natural) const {
  Gtk::Box::get_preferred_width_for_height_vfunc(altura, minimo, natural);
  natural = std::max(minimo, scaledPx(kLarguraMaximaDaPagina));
}

SettingsPage::SettingsPage(std::string title, std::optional<std::string> subtitle) : title_(std::move(title)) {
  get_style_context()->add_class("pagina-de-configuracoes");
  set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  set_hexpand(true);
  set_vexpand(true);
  rolagem_ = std::make_unique<ui_kit::RolagemSuaveDesktop>(*this);
  coluna_.set_halign(Gtk::ALIGN_START);
  coluna_.set_valign(Gtk::ALIGN_START);
  coluna_.set_hexpand(true);
  coluna_.set_margin_start(scaledPx(40));
  coluna_.set_margin_end(scaledPx(40));
  coluna_.set_margin_top(scaledPx(36));
  coluna_.set_margin_bottom(scaledPx(48));
  auto* titulo = ui_kit::rotuloComEstilo(title_, pal::textoClaro, 28, 700);
  titulo->set_name("titulo_da_pagina");
  // The kit's 28 characters, at this size and zoom, would be the page's minimum width (504 px at
  // 100%, more zoomed in) and widen the window; a title wraps instead.
  titulo->set_width_chars(10);
  coluna_.pack_start(*titulo, Gtk::PACK_SHRINK);
  if (subtitle) {
    auto* sub = ui_kit::rotuloComEstilo(*subtitle, pal::textoSuave, 14);
    sub->set_name("subtitulo_da_pagina");
    sub->set_margin_top(scaledPx(6));
    coluna_.pack_start(*sub, Gtk::PACK_SHRINK);
  }
  add(coluna_);
  if (auto* vista = dynamic_cast<Gtk::Viewport*>(get_child())) vista->set_shadow_type(Gtk::SHADOW_NONE);
  show_all();
}

SettingsPage::~SettingsPage() = default;

SettingsPage& SettingsPage::adicionar(Gtk::Widget* filho) {
  if (!filho) return *this;
  filho->set_margin_top(scaledPx(28));
  coluna_.pack_start(*filho, Gtk::PACK_SHRINK);
  filho->show();
  filhos_.push_back(filho);
  return *this;
}

void SettingsPage::limpar() {
  for (auto* f : filhos_) {
    ui_kit::discardChild(coluna_, *f);
  }
  filhos_.clear();
}

// ---- SettingsGroup ------------------------------------------------------------------------------

SettingsGroup::SettingsGroup(std::optional<std::string> label, std::optional<std::string> footer)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), cartao_(Gtk::ORIENTATION_VERTICAL) {
  get_style_context()->add_class("grupo-de-configuracoes");
  if (label) {
    auto* rotulo = ui_kit::rotuloComEstilo(emMaiusculas(*label), pal::textoApagado, 12, 700);
    rotulo->set_name("rotulo_do_grupo");
    rotulo->set_width_chars(8);
    rotulo->set_margin_start(scaledPx(4));
    rotulo->set_margin_bottom(scaledPx(8));
    ui_kit::estiloProprio(*rotulo, "letter-spacing: " + medidaCss(0.8) + ";");
    pack_start(*rotulo, Gtk::PACK_SHRINK);
  }
  cartao_.set_name("cartao_do_grupo");
  ui_kit::estiloProprio(cartao_, "background-color: " + ui_kit::branco(0.035).css() + "; border: " + medidaCss(1) +
                                     " solid " + ui_kit::branco(0.08).css() + "; border-radius: " + medidaCss(12) + ";");
  pack_start(cartao_, Gtk::PACK_SHRINK);
  if (footer) {
    auto* rodape = ui_kit::rotuloComEstilo(*footer, pal::textoApagado, 12);
    rodape->set_name("rodape_do_grupo");
    rodape->set_width_chars(8);
    rodape->set_margin_start(scaledPx(4));
    rodape->set_margin_top(scaledPx(8));
    pack_start(*rodape, Gtk::PACK_SHRINK);
  }
  show_all();
}

SettingsGroup& SettingsGroup::adicionarLinha(Gtk::Widget* linha) {
  if (!linha) return *this;
  if (linhas_ > 0) {
    auto* divisor = Gtk::make_managed<Gtk::Box>();
    divisor->set_size_request(-1, std::max(1, scaledPx(1)));
    divisor->set_margin_start(scaledPx(16));
    ui_kit::estiloProprio(*divisor, "background-color: " + ui_kit::branco(0.07).css() + ";");
    cartao_.pack_start(*divisor, Gtk::PACK_SHRINK);
    divisor->show();
  }
  cartao_.pack_start(*linha, Gtk::PACK_SHRINK);
  linha->show();
  ++linhas_;
  return *this;
}

// ---- SettingsRow --------------------------------------------------------------------------------

namespace {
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
    ui_kit::estiloProprio(*ladrilho, "background-color: " + tinta.css() + "; border-radius: " + medidaCss(9) + ";");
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
  ui_kit::estiloProprio(fundo_, "background-color: " + fundo.css() + "; border-radius: " + medidaCss(12) + "; padding: " +
                                    medidaCss(12) + " " + medidaCss(16) + ";");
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

// ---- SettingsSwitch -----------------------------------------------------------------------------

namespace {
ui_kit::InteractiveAreaOptions opcoesDoInterruptor(std::string label, std::function<void()> tocar) {
  ui_kit::InteractiveAreaOptions a;
  a.onTap = std::move(tocar);
  a.semanticLabel = std::move(label);
  return a;
}
}  // namespace

SettingsSwitch::SettingsSwitch(bool value, std::function<void(bool)> onChanged, std::string label)
    : ui_kit::AreaInterativaDesktop(opcoesDoInterruptor(std::move(label), [this] {
        if (onChanged_) onChanged_(!value_);
      })),
      value_(value),
      onChanged_(std::move(onChanged)),
      posicao_(value ? 1.0 : 0.0) {
  get_style_context()->add_class("interruptor-de-configuracoes");
  if (auto acc = get_accessible()) acc->set_role(Atk::ROLE_TOGGLE_BUTTON);
  desenho_.set_size_request(scaledPx(44), scaledPx(26));
  desenho_.signal_draw().connect(sigc::mem_fun(*this, &SettingsSwitch::desenhar));
  add(desenho_);
  // The drawing area has a window of its own: clicks on it must reach this box.
  set_above_child(true);
  set_valign(Gtk::ALIGN_CENTER);
  definirAnel(ui_kit::AnelDeFocoDesktop{13, 2, 2});
  definirConstrutor([this](const ui_kit::EstadoDaInteracao&) { desenho_.queue_draw(); });
  show_all();
}

void SettingsSwitch::definirValor(bool value) {
  if (value == value_) return;
  value_ = value;
  const double alvo = value ? 1.0 : 0.0;
  if (!get_mapped()) {
    tique_.parar();
    posicao_ = alvo;
    desenho_.queue_draw();
    return;
  }
  const double inicial = posicao_;
  tique_.iniciar([this, inicial, alvo](gint64 decorrido) {
    const double t = double(decorrido) / kDuracaoDosBlocosUs;
    posicao_ = deslizar(inicial, alvo, t);
    desenho_.queue_draw();
    return t < 1;
  });
}

bool SettingsSwitch::desenhar(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = desenho_.get_allocated_width();
  const double h = desenho_.get_allocated_height();
  const auto e = estado();
  // The track blends from faint grey to brand red as the thumb travels.
  const ui_kit::Cor desligado = ui_kit::branco(e.hovered ? 0.26 : 0.18);
  const ui_kit::Cor& ligado = pal::vermelhoDaMarca;
  const double p = posicao_;
  ui_kit::Cor trilho{int(desligado.r + (ligado.r - desligado.r) * p), int(desligado.g + (ligado.g - desligado.g) * p),
                     int(desligado.b + (ligado.b - desligado.b) * p), desligado.alfa + (1 - desligado.alfa) * p};
  ui_kit::caminhoArredondado(cr, 0, 0, w, h, h / 2);
  ui_kit::definirCor(cr, trilho, trilho.alfa);
  cr->fill();
  const double margem = std::max(2.0, h * 0.1);
  const double raio = h / 2 - margem;
  const double x = margem + raio + (w - 2 * (margem + raio)) * p;
  cr->arc(x, h / 2, raio, 0, 2 * M_PI);
  ui_kit::definirCor(cr, ui_kit::branco(1), 1);
  cr->fill();
  return true;
}

// ---- SettingsDropdown ---------------------------------------------------------------------------

SeletorDeAjuste::SeletorDeAjuste(std::vector<std::string> rotulos, std::optional<std::size_t> marcado,
                                 std::function<void(std::size_t)> escolher)
    : rotulos_(std::move(rotulos)),
      marcado_(marcado && *marcado < rotulos_.size() ? marcado : std::nullopt),
      escolher_(std::move(escolher)),
      caixa_(Gtk::ORIENTATION_HORIZONTAL, scaledPx(6)) {
  get_style_context()->add_class("seletor-de-configuracoes");
  ui_kit::InteractiveAreaOptions a;
  a.onTap = [this] { abrirMenu(); };
  a.semanticLabel = rotuloMostrado();
  definirOpcoes(std::move(a));
  rotulo_.set_text(rotuloMostrado());
  rotulo_.set_name("rotulo_do_seletor");
  rotulo_.set_ellipsize(Pango::ELLIPSIZE_END);
  rotulo_.set_single_line_mode(true);
  rotulo_.set_xalign(0);
  rotulo_.set_max_width_chars(kCaracteresDoSeletor);
  ui_kit::estiloDoTexto(rotulo_, pal::textoClaro, 14, 500);
  caixa_.pack_start(rotulo_, Gtk::PACK_EXPAND_WIDGET);
  auto* icone = ui_kit::criarIcone("unfold_more", 18);
  ui_kit::estiloDoTexto(*icone, pal::textoSuave);
  caixa_.pack_start(*icone, Gtk::PACK_SHRINK);
  caixa_.set_name("caixa_do_seletor");
  add(caixa_);
  set_valign(Gtk::ALIGN_CENTER);
  set_halign(Gtk::ALIGN_END);
  definirAnel(ui_kit::AnelDeFocoDesktop{8, 2, 2});
  definirConstrutor([this](const ui_kit::EstadoDaInteracao& e) { aplicarEstado(e); });
  show_all();
}

std::string SeletorDeAjuste::rotuloMostrado() const {
  if (marcado_) return rotulos_[*marcado_];
  return rotulos_.empty() ? std::string() : rotulos_.front();
}

std::vector<ui_kit::ItemDeMenuDesktop> SeletorDeAjuste::itensDoMenu() const {
  std::vector<ui_kit::ItemDeMenuDesktop> itens;
  for (std::size_t i = 0; i < rotulos_.size(); ++i) {
    ui_kit::ItemDeMenuDesktop item;
    item.rotulo = rotulos_[i];
    item.marcado = marcado_ == i;
    auto escolher = escolher_;
    item.acao = [escolher, i] {
      if (escolher) escolher(i);
    };
    itens.push_back(std::move(item));
  }
  return itens;
}

void SeletorDeAjuste::abrirMenu() {
  int x = 0, y = 0;
  if (auto* topo = get_toplevel())
    translate_coordinates(*topo, get_allocated_width(), get_allocated_height(), x, y);
  ui_kit::Alinhamento alinhamento;
  alinhamento.x = 1;  // right-aligned with the button
  alinhamento.y = -1;  // opening downwards
  core::detach(ui_kit::showContextMenu(this, itensDoMenu(), ui_kit::Ponto{double(x), double(y) + core::scaled(6)},
                                       kLarguraDoMenuDoSeletor, alinhamento),
               "SettingsDropdown.menu");
}

void SeletorDeAjuste::aplicarEstado(const ui_kit::EstadoDaInteracao& e) {
  const auto fundo = e.pressed ? ui_kit::branco(0.16) : e.hovered ? ui_kit::branco(0.11) : ui_kit::branco(0.07);
  ui_kit::estiloProprio(caixa_, "background-color: " + fundo.css() + "; border: " + medidaCss(1) + " solid " +
                                    ui_kit::branco(0.1).css() + "; border-radius: " + medidaCss(8) + "; padding: " + medidaCss(7) +
                                    " " + medidaCss(10) + " " + medidaCss(7) + " " + medidaCss(12) + ";");
}

// ---- SegmentedControl ---------------------------------------------------------------------------

SegmentosDeAjuste::SegmentosDeAjuste(std::vector<std::string> rotulos, std::optional<std::size_t> destacado,
                                     std::function<void(std::size_t)> escolher)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, scaledPx(2)),
      destacado_(destacado && *destacado < rotulos.size() ? destacado : std::nullopt) {
  get_style_context()->add_class("segmentos-de-configuracoes");
  set_name("segmentos");
  set_valign(Gtk::ALIGN_CENTER);
  set_halign(Gtk::ALIGN_END);
  ui_kit::estiloProprio(*this, "background-color: " + ui_kit::branco(0.05).css() + "; border: " + medidaCss(1) +
                                   " solid " + ui_kit::branco(0.1).css() + "; border-radius: " + medidaCss(9) +
                                   "; padding: " + medidaCss(3) + ";");
  for (std::size_t i = 0; i < rotulos.size(); ++i) {
    ui_kit::InteractiveAreaOptions a;
    a.onTap = [escolher, i] {
      if (escolher) escolher(i);
    };
    a.semanticLabel = rotulos[i];
    auto* segmento = Gtk::make_managed<ui_kit::AreaInterativaDesktop>(std::move(a));
    segmento->set_size_request(scaledPx(40), -1);
    segmento->set_name(destacado_ == i ? "segmento_destacado" : "segmento");
    // The fill lies on a box of its own: a widget keeps one look of its own, so a fill set on
    // the label would replace the label's dark text colour (white on white).
    auto* fundo = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
    fundo->set_name("fundo_do_segmento");
    auto* rotulo = Gtk::make_managed<Gtk::Label>(rotulos[i]);
    rotulo->set_name("rotulo_do_segmento");
    rotulo->set_xalign(0.5);
    fundo->set_center_widget(*rotulo);
    segmento->add(*fundo);
    const bool cheio = destacado_ == i;
    ui_kit::estiloDoTexto(*rotulo, cheio ? pal::textoQuasePreto : pal::textoSuave, 13, 700);
    segmento->definirAnel(ui_kit::AnelDeFocoDesktop{7, 1, 2});
    segmento->definirConstrutor([fundo, cheio](const ui_kit::EstadoDaInteracao& e) {
      const auto cor = cheio ? ui_kit::branco(1) : e.hovered ? ui_kit::branco(0.08) : ui_kit::transparente();
      ui_kit::estiloProprio(*fundo, "background-color: " + cor.css() + "; border-radius: " + medidaCss(7) +
                                        "; padding: " + medidaCss(6) + " " + medidaCss(12) + ";");
    });
    pack_start(*segmento, Gtk::PACK_SHRINK);
    segmentos_.push_back(segmento);
  }
  show_all();
}

// ---- SettingsTabItem ----------------------------------------------------------------------------

namespace {
constexpr double kAlturaDaBarra = 18;
}

SettingsTabItem::SettingsTabItem(std::string icon, std::string label, bool selected, std::function<void()> onTap)
    : selected_(selected), linha_(Gtk::ORIENTATION_HORIZONTAL, scaledPx(12)), alturaDaBarra_(selected ? kAlturaDaBarra : 0) {
  get_style_context()->add_class("aba-de-configuracoes");
  ui_kit::InteractiveAreaOptions a;
  a.onTap = std::move(onTap);
  a.semanticLabel = label;
  definirOpcoes(std::move(a));
  if (auto acc = get_accessible()) acc->set_role(Atk::ROLE_PAGE_TAB);
  barra_.set_size_request(scaledPx(3), scaledPx(kAlturaDaBarra));
  barra_.set_valign(Gtk::ALIGN_CENTER);
  barra_.signal_draw().connect(sigc::mem_fun(*this, &SettingsTabItem::desenharBarra));
  linha_.pack_start(barra_, Gtk::PACK_SHRINK);
  icone_ = ui_kit::criarIcone(icon, 20);
  icone_->set_name("icone_da_aba");
  linha_.pack_start(*icone_, Gtk::PACK_SHRINK);
  rotulo_.set_text(label);
  rotulo_.set_name("rotulo_da_aba");
  rotulo_.set_xalign(0);
  rotulo_.set_ellipsize(Pango::ELLIPSIZE_END);
  rotulo_.set_single_line_mode(true);
  linha_.pack_start(rotulo_, Gtk::PACK_EXPAND_WIDGET);
  linha_.set_name("linha_da_aba");
  add(linha_);
  set_above_child(true);  // the bar's drawing area would take clicks on it
  definirAnel(ui_kit::AnelDeFocoDesktop{10, -1, 2});
  definirConstrutor([this](const ui_kit::EstadoDaInteracao& e) { aplicarEstado(e); });
  show_all();
}

void SettingsTabItem::definirSelecionado(bool selected) {
  if (selected == selected_) return;
  selected_ = selected;
  aplicarEstado(estado());
  const double alvo = selected ? kAlturaDaBarra : 0;
  if (!get_mapped()) {
    tique_.parar();
    alturaDaBarra_ = alvo;
    barra_.queue_draw();
    return;
  }
  const double inicial = alturaDaBarra_;
  tique_.iniciar([this, inicial, alvo](gint64 decorrido) {
    const double t = double(decorrido) / kDuracaoDosBlocosUs;
    alturaDaBarra_ = deslizar(inicial, alvo, t);
    barra_.queue_draw();
    return t < 1;
  });
}

void SettingsTabItem::aplicarEstado(const ui_kit::EstadoDaInteracao& e) {
  const auto frente = selected_ ? ui_kit::branco(1) : pal::textoSuave;
  ui_kit::estiloDoTexto(rotulo_, frente, 14, selected_ ? 700 : 500);
  ui_kit::estiloDoTexto(*icone_, frente);
  const auto fundo = selected_ ? ui_kit::branco(0.09) : e.hovered || e.focused ? ui_kit::branco(0.05)
                                                                                : ui_kit::transparente();
  ui_kit::estiloProprio(linha_, "background-color: " + fundo.css() + "; border-radius: " + medidaCss(10) + "; padding: " +
                                    medidaCss(10) + " " + medidaCss(12) + " " + medidaCss(10) + " " + medidaCss(6) + ";");
}

bool SettingsTabItem::desenharBarra(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = barra_.get_allocated_width();
  const double h = core::scaled(alturaDaBarra_);
  if (h <= 0.01) return true;
  const double y = (barra_.get_allocated_height() - h) / 2;
  ui_kit::caminhoArredondado(cr, 0, y, w, h, w / 2);
  ui_kit::definirCor(cr, pal::vermelhoDaMarca, 1);
  cr->fill();
  return true;
}

}  // namespace narvo::settings
