/*
 * Builds the programme guide card once, in the constructor, from the programme on air and the
 * coming ones. With neither it makes a single notice box and stops; otherwise it adds a section
 * for each part it was given. The small helpers make the boxes, captions and labels, and
 * BarraDoCartao paints the progress. Sizes and progress are taken at construction, so a later time
 * needs a new card.
 */
#include "app/browse/ui/cartao_do_guia.hpp"

#include <glibmm/markup.h>

#include <algorithm>
#include <cmath>
#include <string_view>

#include "app/browse/programa_ao_vivo.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/l10n/localized_text.hpp"
#include "app/ui_kit/ui/botoes.hpp"
#include "app/ui_kit/ui/desenho.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"
#include "app/ui_kit/ui/tema_do_kit.hpp"

namespace narvo::browse {

using M = l10n::GeneratedMessages;

using ui_kit::hex;

namespace {

constexpr ui_kit::Cor kFundoDoCartao = hex(0x1B1B22);
constexpr ui_kit::Cor kVermelhoDoGuia = hex(0xE50914);

// Trims ASCII white space from both ends without copying. The result points into the caller's
// text, which has to outlive it; text of white space alone gives an empty view.
std::string_view aparado(std::string_view t) {
  const auto espaco = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!t.empty() && espaco(t.front())) t.remove_prefix(1);
  while (!t.empty() && espaco(t.back())) t.remove_suffix(1);
  return t;
}

// Changes only the bytes a to z, so "A seguir" becomes "A SEGUIR". Bytes of multi-byte UTF-8
// letters fall outside that range and stay as they are, which keeps the text valid.
std::string maiusculasDoGuia(std::string t) {
  for (auto& c : t)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return t;
}

// The card box: its background, a 1 px white 8 % border and the radius.
Gtk::Box* caixaDoCartaoDoGuia(Gtk::Orientation o, double raio, ui_kit::Cor fundo, bool borda, double recuo) {
  // Managed: the container it is packed into owns it. The CSS lengths are worked out for the
  // current UI scale and do not follow a later change.
  auto* caixa = Gtk::manage(new Gtk::Box(o));
  std::string css = "background-color: " + fundo.css() + "; border-radius: " + ui_kit::cssPx(raio, core::currentUiScale()) +
                    "; padding: " + ui_kit::cssPx(recuo, core::currentUiScale()) + ";";
  if (borda) css += " border: " + ui_kit::cssPx(1, core::currentUiScale()) + " solid " + ui_kit::branco(0.08).css() + ";";
  ui_kit::estiloProprio(*caixa, css);
  return caixa;
}

Gtk::Label* legendaDoGuia(const std::string& texto, ui_kit::Cor cor) {
  auto* l = Gtk::manage(new Gtk::Label(maiusculasDoGuia(texto)));
  l->set_xalign(0);
  ui_kit::estiloProprio(*l, "color: " + cor.css() + "; font-weight: 600; letter-spacing: " +
                                ui_kit::cssPx(1.2, core::currentUiScale()) + "; font-size: " +
                                ui_kit::cssPxDeTexto(12, core::currentUiScale()) + ";");
  l->set_margin_bottom(core::scaledPx(8));
  return l;
}

// A one-line label that asks only for its text's width.
Gtk::Label* rotuloCurtoDoGuia(const std::string& texto, ui_kit::Cor cor, double tamanho, int peso = 0) {
  auto* l = Gtk::manage(new Gtk::Label(texto));
  l->set_xalign(0);
  l->set_valign(Gtk::ALIGN_START);
  ui_kit::estiloDoTexto(*l, cor, tamanho, peso);
  return l;
}

// 3 px, radius 2, white 12 % behind a red bar.
class BarraDoCartao : public Gtk::DrawingArea {
 public:
  // valor is the filled fraction of the width, 0 for none and 1 for all of it.
  explicit BarraDoCartao(double valor) : valor_(valor) {
    set_size_request(-1, core::scaledPx(3));
    set_hexpand(true);
  }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    const double w = get_allocated_width(), h = get_allocated_height(), r = core::scaled(2);
    ui_kit::caminhoArredondado(cr, 0, 0, w, h, std::min(r, h / 2));
    cr->set_source_rgba(1, 1, 1, 0.12);
    cr->fill();
    if (valor_ > 0) {
      // The radius is also held to half the filled width, so the corners fit a very short bar. At
      // scale 1, with a width of 200 and a value of 0.01, the bar is 2 px long and the radius is
      // min(2, 1.5, 1) = 1.
      ui_kit::caminhoArredondado(cr, 0, 0, w * valor_, h, std::min({r, h / 2, w * valor_ / 2}));
      cr->set_source_rgb(kVermelhoDoGuia.r / 255.0, kVermelhoDoGuia.g / 255.0, kVermelhoDoGuia.b / 255.0);
      cr->fill();
    }
    return true;
  }

 private:
  double valor_;
};

}  // namespace

CartaoDoGuia::CartaoDoGuia(std::optional<sources::EpgProgramme> atual, std::vector<sources::EpgProgramme> seguintes,
                           sources::GuideTime agora)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
  get_style_context()->add_class("nv-cartao-do-guia");
  // Cuts the list to its first six entries; nine coming programmes leave six rows, and a shorter
  // list is kept whole.
  if (seguintes.size() > kProgramasSeguintesNoCartao) seguintes.resize(kProgramasSeguintesNoCartao);

  // The notice replaces both sections. The label pointers stay null and progresso_ stays empty on
  // this path.
  if (!atual && seguintes.empty()) {
    semGuia_ = true;
    auto* caixa = caixaDoCartaoDoGuia(Gtk::ORIENTATION_HORIZONTAL, 12, kFundoDoCartao, true, 16);
    caixa->set_spacing(core::scaledPx(10));
    auto* icone = ui_kit::criarIcone("event_note", 20);
    ui_kit::estiloProprio(*icone, "color: " + ui_kit::paleta::textoApagado.css() + ";");
    caixa->pack_start(*icone, Gtk::PACK_SHRINK);
    auto* texto = ui_kit::rotuloComEstilo(l10n::localizedOr(&M::noGuideInformation, "Sem informações do guia"),
                                          ui_kit::paleta::textoSuave, 13.5);
    caixa->pack_start(*texto, Gtk::PACK_EXPAND_WIDGET);
    pack_start(*caixa, Gtk::PACK_SHRINK);
    show_all();
    return;
  }

  if (atual) {
    pack_start(*legendaDoGuia(l10n::localizedOr(&M::guideNow, "Agora"), kVermelhoDoGuia), Gtk::PACK_SHRINK);
    auto* caixa = caixaDoCartaoDoGuia(Gtk::ORIENTATION_VERTICAL, 12, kFundoDoCartao, true, 16);
    auto* linha = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, core::scaledPx(12)));
    titulo_ = ui_kit::rotuloComEstilo(atual->title.str(), ui_kit::branco(1), 16, 700);
    titulo_->set_hexpand(true);
    titulo_->set_xalign(0);
    horario_ = rotuloCurtoDoGuia(horarioDoPrograma(*atual), ui_kit::paleta::textoApagado, 12);
    horario_->set_margin_top(core::scaledPx(3));
    linha->pack_start(*titulo_, Gtk::PACK_EXPAND_WIDGET);
    linha->pack_start(*horario_, Gtk::PACK_SHRINK);
    caixa->pack_start(*linha, Gtk::PACK_SHRINK);
    // Taken once at agora; nothing here moves the bar as time passes.
    progresso_ = progressoDoPrograma(*atual, agora);
    auto* barra = Gtk::manage(new BarraDoCartao(*progresso_));
    barra->set_margin_top(core::scaledPx(10));
    caixa->pack_start(*barra, Gtk::PACK_SHRINK);
    // A view into atual, the constructor's own copy, so it stays valid for the rest of this block.
    // A missing or blank description adds no label at all.
    const auto texto = aparado(atual->description.view());
    if (!texto.empty()) {
      // Made with plain text first, then given the same text as markup for the line height. The
      // escaping there matters: a raw "&" or "<" in a description would be read as markup.
      descricao_ = ui_kit::rotuloComEstilo(std::string(texto), ui_kit::paleta::textoSuave, 13.5);
      descricao_->set_lines(8);
      descricao_->set_ellipsize(Pango::ELLIPSIZE_END);
      ui_kit::estiloProprio(*descricao_, "color: " + ui_kit::paleta::textoSuave.css() + "; font-size: " +
                                             ui_kit::cssPxDeTexto(13.5, core::currentUiScale()) + ";");
      descricao_->set_margin_top(core::scaledPx(12));
      // Line height 1.55 of the text size.
      descricao_->set_markup("<span line_height=\"1.55\">" + Glib::Markup::escape_text(std::string(texto)) + "</span>");
      caixa->pack_start(*descricao_, Gtk::PACK_SHRINK);
    }
    pack_start(*caixa, Gtk::PACK_SHRINK);
  }

  if (!seguintes.empty()) {
    auto* rotulo = legendaDoGuia(l10n::localizedOr(&M::guideUpNext, "A seguir"), ui_kit::paleta::textoApagado);
    // The extra gap separates this caption from the card above; without a programme on air the
    // caption is the first thing and needs none.
    if (atual) rotulo->set_margin_top(core::scaledPx(22));
    pack_start(*rotulo, Gtk::PACK_SHRINK);
    auto* lista = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, core::scaledPx(3)));
    for (const auto& programa : seguintes) {
      auto* linha = caixaDoCartaoDoGuia(Gtk::ORIENTATION_HORIZONTAL, 10, hex(0x1B1B22, 0.6), false, 10);
      linha->set_spacing(core::scaledPx(10));
      auto* hora = rotuloCurtoDoGuia(horaDoPrograma(programa.start), ui_kit::branco(1), 13, 700);
      // A shared minimum width for the times, so that the titles start at the same x in the rows.
      hora->set_size_request(core::scaledPx(56), -1);
      auto* titulo = ui_kit::rotuloComEstilo(programa.title.str(), ui_kit::paleta::textoClaro, 13.5);
      titulo->set_lines(2);
      titulo->set_xalign(0);
      titulo->set_ellipsize(Pango::ELLIPSIZE_END);
      titulo->set_hexpand(true);
      auto* duracao = rotuloCurtoDoGuia(duracaoDoPrograma(programa), ui_kit::paleta::textoApagado, 12);
      linha->pack_start(*hora, Gtk::PACK_SHRINK);
      linha->pack_start(*titulo, Gtk::PACK_EXPAND_WIDGET);
      linha->pack_start(*duracao, Gtk::PACK_SHRINK);
      lista->pack_start(*linha, Gtk::PACK_SHRINK);
      // The labels belong to their rows; these pointers only refer to them, in the order shown.
      seguintes_.push_back({hora, titulo, duracao});
    }
    pack_start(*lista, Gtk::PACK_SHRINK);
  }
  show_all();
}

}  // namespace narvo::browse
