/*
 * Builds the shortcut help twice, as one column and as two, and lets a Gtk::Stack show one of
 * them. The constructor reads the groups once, records their titles and key texts, and fills both
 * layouts with separate widgets. After that only the visible child changes: on_size_allocate
 * compares the logical width with kTwoColumnWidth and queues layOut for the main loop.
 * RowCombinations works the same way one level down, measuring its children during allocation and
 * turning its orientation afterwards.
 */
#include "app/shell/ui/shortcuts_content.hpp"

#include <glibmm/main.h>
#include <glibmm/ustring.h>

#include <algorithm>
#include <memory>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/shell/tabela_de_atalhos.hpp"
#include "app/ui_kit/ui/botoes.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"

namespace narvo::shell {

namespace {
using ui_kit::paleta::textoApagado;
using ui_kit::paleta::textoSuave;

Gtk::Label* tituloDoGrupo(const std::string& titulo) {
  auto* r = Gtk::manage(new Gtk::Label(Glib::ustring(titulo).uppercase()));
  r->set_xalign(0);
  r->set_margin_bottom(core::scaledPx(10));
  r->set_name("titulo-do-grupo");
  ui_kit::estiloDoTexto(*r, textoApagado, 11.5, 700);
  return r;
}

// The caps of one combination with their separators.
Gtk::Widget* combinacao(const CombinacaoDeTeclas& teclas) {
  auto* linha = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, core::scaledPx(4)));
  const std::string separador(separadorDaCombinacao(teclas));
  for (std::size_t i = 0; i < teclas.size(); ++i) {
    // The separator goes before every cap but the first, so three keys give cap, separator, cap,
    // separator, cap.
    if (i) {
      auto* s = Gtk::manage(new Gtk::Label(separador));
      ui_kit::estiloDoTexto(*s, textoApagado, 12, 600);
      linha->pack_start(*s, Gtk::PACK_SHRINK);
    }
    linha->pack_start(*Gtk::manage(new TeclaDesktop(teclas[i])), Gtk::PACK_SHRINK);
  }
  linha->get_accessible()->set_name(textoDaCombinacao(teclas));
  return linha;
}

// The combinations of one entry, right-aligned in their half: in one line when they fit, else
// one under the other. Packed from the end, last first, so they keep their order either way.
class RowCombinations : public Gtk::Box {
 public:
  RowCombinations() : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, core::scaledPx(8)) { set_valign(Gtk::ALIGN_CENTER); }
  void adicionar(std::vector<Gtk::Widget*> combinacoes) {
    // For A and B, B is packed first and takes the far end, then A lands before it: A B in a row,
    // A above B in a stack.
    for (auto it = combinacoes.rbegin(); it != combinacoes.rend(); ++it) {
      (*it)->set_halign(Gtk::ALIGN_END);
      pack_end(**it, Gtk::PACK_SHRINK);
    }
  }

 protected:
  // As narrow as the widest combination: the line breaks instead of widening the dialog.
  void get_preferred_width_vfunc(int& minimo, int& natural) const override {
    Gtk::Box::get_preferred_width_vfunc(minimo, natural);
    int maior = 0;
    for (const Gtk::Widget* filho : const_cast<RowCombinations*>(this)->get_children()) {
      int m = 0, nat = 0;
      filho->get_preferred_width(m, nat);
      maior = std::max(maior, m);
    }
    // A row's own minimum is the sum of its children: minimums of 60 and 90 with a gap of 8 ask
    // for 158, which is lowered here to 90. std::min can only lower it, so it stays within the
    // natural width, which still asks for the full row.
    minimo = std::min(minimo, maior);
  }
  void on_size_allocate(Gtk::Allocation& allocation) override {
    Gtk::Box::on_size_allocate(allocation);
    // The sum is that of a single row, with the horizontal gap of 8 even while the box is
    // vertical, so the choice doesn't depend on the current orientation and the box can turn back.
    // At zoom 1, naturals of 100 and 120 need 228: a width of 228 keeps the row, 227 stacks it.
    int soma = 0, n = 0;
    for (Gtk::Widget* filho : get_children()) {
      int m = 0, nat = 0;
      filho->get_preferred_width(m, nat);
      soma += nat;
      ++n;
    }
    soma += core::scaledPx(8) * std::max(0, n - 1);
    const auto orientacao = soma > allocation.get_width() ? Gtk::ORIENTATION_VERTICAL : Gtk::ORIENTATION_HORIZONTAL;
    // The new orientation causes another allocation, which ends here; without this return the box
    // would queue callbacks endlessly.
    if (orientacao == get_orientation()) return;
    // Turning the box asks for a new layout, so it waits until this one is over. track_obj drops
    // the callback if the row is destroyed first.
    Glib::signal_idle().connect_once(sigc::track_obj(
                                         [this, orientacao] {
                                           set_orientation(orientacao);
                                           set_spacing(core::scaledPx(orientacao == Gtk::ORIENTATION_VERTICAL ? 4 : 8));
                                         },
                                         *this),
                                     ui_kit::kAfterEventPriority);
  }
};

// Caption on the left half, the combinations right-aligned in the right half, wrapping.
Gtk::Widget* linhaDoAtalho(const LinhaDeAtalho& linha) {
  auto* caixa = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, core::scaledPx(12)));
  // Equal halves make the combinations of all rows start from the same middle line, whatever the
  // caption's length.
  caixa->set_homogeneous(true);
  auto* descricao = ui_kit::rotuloComEstilo(linha.descricao, textoSuave, 13);
  descricao->set_width_chars(10);
  descricao->set_valign(Gtk::ALIGN_CENTER);
  caixa->pack_start(*descricao, true, true);
  auto* teclas = Gtk::manage(new RowCombinations());
  std::vector<Gtk::Widget*> combinacoes;
  for (const auto& c : linha.alternativas) combinacoes.push_back(combinacao(c));
  teclas->adicionar(std::move(combinacoes));
  caixa->pack_start(*teclas, true, true);
  caixa->get_accessible()->set_name(linha.descricao);
  return caixa;
}

// Each call makes a fresh block, which is why the constructor calls it twice per group. The caller
// owns the block until it releases it into Gtk::manage and packs it; from then on the container
// deletes it.
std::unique_ptr<Gtk::Widget> blocoDoGrupo(const GrupoDeAtalhos& grupo) {
  auto bloco = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, core::scaledPx(8));
  bloco->pack_start(*tituloDoGrupo(grupo.titulo), Gtk::PACK_SHRINK);
  for (const auto& l : grupo.linhas) bloco->pack_start(*linhaDoAtalho(l), Gtk::PACK_SHRINK);
  bloco->show_all();
  return bloco;
}

std::unique_ptr<Gtk::Widget> blocoDoMouse(const GrupoDoMouse& grupo) {
  auto bloco = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, core::scaledPx(8));
  bloco->pack_start(*tituloDoGrupo(grupo.titulo), Gtk::PACK_SHRINK);
  for (const auto& dica : grupo.dicas) {
    auto* linha = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, core::scaledPx(10)));
    auto* icone = ui_kit::criarIcone("mouse", 16);
    ui_kit::estiloDoTexto(*icone, textoApagado);
    // Keeps the icon beside the first line when a tip takes several.
    icone->set_valign(Gtk::ALIGN_START);
    linha->pack_start(*icone, Gtk::PACK_SHRINK);
    linha->pack_start(*ui_kit::rotuloComEstilo(dica, textoSuave, 13), true, true);
    bloco->pack_start(*linha, Gtk::PACK_SHRINK);
  }
  bloco->show_all();
  return bloco;
}
}  // namespace

ShortcutsContent::ShortcutsContent(const l10n::AppLocalizations* texts) {
  set_name("conteudo-dos-atalhos");
  // With homogeneous sizes the hidden two-column layout would count in the size request and keep
  // the stack from becoming narrow enough for one column.
  set_hhomogeneous(false);
  set_vhomogeneous(false);
  set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);
  const auto grupos = gruposDeAtalhos(texts);
  const GrupoDoMouse mouse = grupoDoMouse(texts);
  // titles_ and combos_ follow the order of the groups. combos_ is indexed by group, row and
  // alternative, and has no entry for the mouse tips, whose title comes last in titles_.
  for (const auto& g : grupos) {
    titles_.push_back(Glib::ustring(g.titulo).uppercase());
    std::vector<std::vector<std::string>> linhas;
    for (const auto& l : g.linhas) {
      std::vector<std::string> textosDaLinha;
      for (const auto& c : l.alternativas) textosDaLinha.push_back(textoDaCombinacao(c));
      linhas.push_back(std::move(textosDaLinha));
    }
    combos_.push_back(std::move(linhas));
  }
  titles_.push_back(Glib::ustring(mouse.titulo).uppercase());

  // Each layout has widgets of its own: nothing moves when the width changes.
  const int groupGap = core::scaledPx(24);
  oneColumn_.set_spacing(groupGap);
  left_.set_spacing(groupGap);
  right_.set_spacing(groupGap);
  twoColumnBox_.set_spacing(core::scaledPx(36));
  twoColumnBox_.set_homogeneous(true);
  // Groups alternate between the columns: 0 and 2 go left, 1 and 3 right, and the mouse block ends
  // the right column. columnTitles repeats this split, so the two must change together.
  for (std::size_t i = 0; i < grupos.size(); ++i) {
    oneColumn_.pack_start(*Gtk::manage(blocoDoGrupo(grupos[i]).release()), Gtk::PACK_SHRINK);
    (i % 2 == 0 ? left_ : right_).pack_start(*Gtk::manage(blocoDoGrupo(grupos[i]).release()), Gtk::PACK_SHRINK);
  }
  oneColumn_.pack_start(*Gtk::manage(blocoDoMouse(mouse).release()), Gtk::PACK_SHRINK);
  right_.pack_start(*Gtk::manage(blocoDoMouse(mouse).release()), Gtk::PACK_SHRINK);
  twoColumnBox_.pack_start(left_, true, true);
  twoColumnBox_.pack_start(right_, true, true);
  add(oneColumn_, "uma");
  add(twoColumnBox_, "duas");
  // Must come before set_visible_child, because a stack accepts only a child that is itself shown.
  // The column chosen next matches the initial false of twoColumns_.
  show_all();
  set_visible_child(oneColumn_);
}

// Keeps twoColumns_ in step with the visible child; columnTitles and on_size_allocate rely on
// that. Asking for the current layout does nothing.
void ShortcutsContent::layOut(bool twoColumns) {
  if (twoColumns == twoColumns_) return;
  twoColumns_ = twoColumns;
  set_visible_child(twoColumns ? static_cast<Gtk::Widget&>(twoColumnBox_) : static_cast<Gtk::Widget&>(oneColumn_));
}

std::vector<std::string> ShortcutsContent::columnTitles(int column) const {
  if (!twoColumns_) return column == 0 ? titles_ : std::vector<std::string>{};
  std::vector<std::string> titles;
  // Stops before the last title, which belongs to the mouse block and goes right whatever its
  // index. With five titles it has index 4, which the even/odd rule would put on the left.
  for (std::size_t i = 0; i + 1 < titles_.size(); ++i)
    if (int(i % 2) == column) titles.push_back(titles_[i]);
  if (column == 1) titles.push_back(titles_.back());
  return titles;
}

void ShortcutsContent::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::Stack::on_size_allocate(allocation);
  // Compared in logical pixels, so the switch point follows the UI zoom; a width of exactly 700
  // already gives two columns. The queued callback reads the width again, so after several
  // allocations in a row the latest one decides.
  const bool wide = core::logicalWidthFor(allocation.get_width()) >= kTwoColumnWidth;
  if (wide == twoColumns_) return;
  // Not from inside the allocation: the next main-loop turn switches the layout.
  Glib::signal_idle().connect_once(
      sigc::track_obj([this] { layOut(core::logicalWidthFor(get_allocated_width()) >= kTwoColumnWidth); },
                      *this),
      ui_kit::kAfterEventPriority);
}

namespace {
using ui_kit::paleta::textoClaro;

}  // namespace

TeclaDesktop::TeclaDesktop(const std::string& texto) : rotulo_(texto) {
  set_name("tecla");
  set_valign(Gtk::ALIGN_CENTER);
  set_size_request(core::scaledPx(26), core::scaledPx(24));
  // border-bottom-width has to follow the border shorthand, which sets all four sides to 1 and
  // would undo the thicker lower edge.
  ui_kit::estiloProprio(*this, "background-color: " + ui_kit::hex(0x25252E).css() + "; border: " + ui_kit::cssLength(1) +
                                   " solid " + ui_kit::branco(0.18).css() + "; border-bottom-width: " + ui_kit::cssLength(2) +
                                   "; border-radius: " + ui_kit::cssLength(6) + "; padding: 0 " + ui_kit::cssLength(7) + ";");
  ui_kit::estiloDoTexto(rotulo_, textoClaro, 11.5, 700);
  rotulo_.set_halign(Gtk::ALIGN_CENTER);
  set_center_widget(rotulo_);
  get_accessible()->set_name(texto);
  show_all();
}

}  // namespace narvo::shell
