#include "app/shell/ui/dialogo_de_atalhos.hpp"

#include <glibmm/main.h>
#include <glibmm/ustring.h>
#include <gtkmm/flowbox.h>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/ui_kit/ui/botoes.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"
#include "app/ui_kit/ui/navegador_desktop.hpp"

namespace narvo::shell {

namespace {
using ui_kit::paleta::textoApagado;
using ui_kit::paleta::textoClaro;
using ui_kit::paleta::textoSuave;

std::string px(double logico) { return std::to_string(core::scaledPx(logico)) + "px"; }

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

// Caption on the left half, the combinations right-aligned in the right half, wrapping.
Gtk::Widget* linhaDoAtalho(const LinhaDeAtalho& linha) {
  auto* caixa = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, core::scaledPx(12)));
  caixa->set_homogeneous(true);
  auto* descricao = ui_kit::rotuloComEstilo(linha.descricao, textoSuave, 13);
  descricao->set_width_chars(10);
  descricao->set_valign(Gtk::ALIGN_CENTER);
  caixa->pack_start(*descricao, true, true);
  auto* teclas = Gtk::manage(new Gtk::FlowBox());
  teclas->set_selection_mode(Gtk::SELECTION_NONE);
  teclas->set_column_spacing(core::scaledPx(8));
  teclas->set_row_spacing(core::scaledPx(4));
  teclas->set_max_children_per_line(8);
  teclas->set_min_children_per_line(1);
  teclas->set_halign(Gtk::ALIGN_END);
  teclas->set_valign(Gtk::ALIGN_CENTER);
  teclas->set_can_focus(false);
  for (const auto& c : linha.alternativas) {
    teclas->add(*combinacao(c));
    auto* filho = teclas->get_child_at_index(teclas->get_children().size() - 1);
    if (filho) filho->set_can_focus(false);
  }
  caixa->pack_start(*teclas, true, true);
  caixa->get_accessible()->set_name(linha.descricao);
  return caixa;
}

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
    icone->set_valign(Gtk::ALIGN_START);
    linha->pack_start(*icone, Gtk::PACK_SHRINK);
    linha->pack_start(*ui_kit::rotuloComEstilo(dica, textoSuave, 13), true, true);
    bloco->pack_start(*linha, Gtk::PACK_SHRINK);
  }
  bloco->show_all();
  return bloco;
}
}  // namespace

TeclaDesktop::TeclaDesktop(const std::string& texto) : rotulo_(texto) {
  set_name("tecla");
  set_valign(Gtk::ALIGN_CENTER);
  set_size_request(core::scaledPx(26), core::scaledPx(24));
  ui_kit::estiloProprio(*this, "background-color: " + ui_kit::branco(0.08).css() + "; border: " + px(1) + " solid " +
                                   ui_kit::branco(0.14).css() + "; border-bottom-width: " + px(2) +
                                   "; border-radius: " + px(6) + "; padding: 0 " + px(7) + ";");
  ui_kit::estiloDoTexto(rotulo_, textoClaro, 12, 700);
  rotulo_.set_halign(Gtk::ALIGN_CENTER);
  set_center_widget(rotulo_);
  get_accessible()->set_name(texto);
  show_all();
}

ChipDoAtalhoDeBusca::ChipDoAtalhoDeBusca() : rotulo_("Ctrl K") {
  set_name("chip-do-atalho-de-busca");
  set_valign(Gtk::ALIGN_CENTER);
  ui_kit::estiloProprio(*this, "background-color: " + ui_kit::branco(0.07).css() + "; border: " + px(1) + " solid " +
                                   ui_kit::branco(0.10).css() + "; border-radius: " + px(5) + "; padding: " + px(2) +
                                   " " + px(6) + ";");
  ui_kit::estiloDoTexto(rotulo_, textoApagado, 10.5, 600);
  pack_start(rotulo_, Gtk::PACK_SHRINK);
  show_all();
}

ConteudoDosAtalhos::ConteudoDosAtalhos(const l10n::AppLocalizations& textos)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, core::scaledPx(36)) {
  set_name("conteudo-dos-atalhos");
  set_homogeneous(true);
  esquerda_.set_spacing(core::scaledPx(24));
  direita_.set_spacing(core::scaledPx(24));
  pack_start(esquerda_, true, true);
  pack_start(direita_, true, true);
  for (const auto& g : gruposDeAtalhos(textos)) {
    titulos_.push_back(Glib::ustring(g.titulo).uppercase());
    std::vector<std::vector<std::string>> linhas;
    for (const auto& l : g.linhas) {
      std::vector<std::string> textosDaLinha;
      for (const auto& c : l.alternativas) textosDaLinha.push_back(textoDaCombinacao(c));
      linhas.push_back(std::move(textosDaLinha));
    }
    combinacoes_.push_back(std::move(linhas));
    blocos_.push_back(blocoDoGrupo(g));
  }
  const GrupoDoMouse mouse = grupoDoMouse(textos);
  titulos_.push_back(Glib::ustring(mouse.titulo).uppercase());
  blocos_.push_back(blocoDoMouse(mouse));
  show_all();
  distribuir(false);
}

void ConteudoDosAtalhos::distribuir(bool duasColunas) {
  if (distribuido_ && duasColunas == duasColunas_) return;
  distribuido_ = true;
  duasColunas_ = duasColunas;
  for (auto& b : blocos_)
    if (auto* pai = b->get_parent()) static_cast<Gtk::Container*>(pai)->remove(*b);
  const std::size_t mouse = blocos_.size() - 1;
  for (std::size_t i = 0; i < blocos_.size(); ++i) {
    const bool naDireita = duasColunas && (i == mouse || i % 2 == 1);
    (naDireita ? direita_ : esquerda_).pack_start(*blocos_[i], Gtk::PACK_SHRINK);
  }
  direita_.set_visible(duasColunas);
  set_homogeneous(duasColunas);
}

std::vector<std::string> ConteudoDosAtalhos::titulosDaColuna(int coluna) const {
  std::vector<std::string> titulos;
  const Gtk::Box& caixa = coluna == 0 ? esquerda_ : direita_;
  if (coluna == 1 && !duasColunas_) return titulos;
  for (const Gtk::Widget* filho : const_cast<Gtk::Box&>(caixa).get_children())
    for (std::size_t i = 0; i < blocos_.size(); ++i)
      if (blocos_[i].get() == filho) titulos.push_back(titulos_[i]);
  return titulos;
}

void ConteudoDosAtalhos::on_size_allocate(Gtk::Allocation& alocacao) {
  Gtk::Box::on_size_allocate(alocacao);
  const bool duas = core::logicalWidthFor(alocacao.get_width()) >= kLarguraDeDuasColunas;
  if (duas == duasColunas_) return;
  // Not from inside the allocation: the next main-loop turn moves the groups.
  Glib::signal_idle().connect_once(sigc::track_obj(
      [this] { distribuir(core::logicalWidthFor(get_allocated_width()) >= kLarguraDeDuasColunas); }, *this));
}

DialogoDeAtalhos::DialogoDeAtalhos(ui_kit::ContextoDoDialogoPtr contexto, const l10n::AppLocalizations& textos)
    : DialogoDeAtalhos(std::move(contexto), textos, Gtk::manage(new ConteudoDosAtalhos(textos))) {}

DialogoDeAtalhos::DialogoDeAtalhos(ui_kit::ContextoDoDialogoPtr contexto, const l10n::AppLocalizations& textos,
                                   ConteudoDosAtalhos* conteudo)
    : DialogoDesktop(std::move(contexto),
                     [&] {
                       ui_kit::OpcoesDoDialogo d;
                       d.titulo = textos.keyboardShortcutsTitle();
                       d.conteudo = conteudo;
                       d.larguraMaxima = 860;
                       d.icone = "keyboard";
                       d.corDoIcone = ui_kit::paleta::vermelhoDaMarca;
                       d.conteudoRolavel = true;
                       d.fechaComEscape = true;
                       d.botaoDeFechar = true;
                       return d;
                     }()),
      conteudo_(conteudo) {
  set_name("dialogo-de-atalhos");
}

core::Task<void> mostrarAjudaDeAtalhos(Gtk::Widget* contexto) {
  ui_kit::NavegadorDesktop* navegador = ui_kit::NavegadorDesktop::raiz();
  if (!navegador) navegador = ui_kit::NavegadorDesktop::de(contexto);
  if (!navegador) co_return;
  auto construtor = [](ui_kit::ContextoDoDialogoPtr c) -> Gtk::Widget* {
    auto textos = l10n::currentLocalizations();
    if (!textos) textos = l10n::lookupAppLocalizations(l10n::AppLocale("en"));
    return new DialogoDeAtalhos(std::move(c), *textos);
  };
  ui_kit::OpcoesDeMostrarDialogo opcoes;
  auto aberto = ui_kit::mostrarDialogoEm(navegador, construtor, opcoes);
  co_await aberto;
}

}  // namespace narvo::shell
