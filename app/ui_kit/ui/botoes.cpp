#include "app/ui_kit/ui/botoes.hpp"

#include "app/ui_kit/ui/desenho.hpp"
#include "app/ui_kit/ui/imagem_do_conteudo.hpp"

#include <gdkmm/pixbuf.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/image.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>
#include <cmath>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/ui_kit/faces_dos_icones.hpp"
#include "app/ui_kit/rolagem_suave.hpp"

namespace narvo::ui_kit {

namespace {
void classe(Gtk::Widget& w, const std::string& c) { w.get_style_context()->add_class(c); }


void corDeFundoPropria(Gtk::Widget& w, const Cor& cor, double raio) {
  auto p = Gtk::CssProvider::create();
  p->load_from_data("* { background-color: " + cor.css() + "; border-radius: " + std::to_string(core::scaledPx(raio)) + "px; }");
  w.get_style_context()->add_provider(p, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
}

void corDoTextoPropria(Gtk::Widget& w, const Cor& cor) {
  auto p = Gtk::CssProvider::create();
  p->load_from_data("* { color: " + cor.css() + "; }");
  w.get_style_context()->add_provider(p, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
}
}  // namespace

void mostrarIcone(Gtk::Label& rotulo, const std::string& nome) {
  const ResolvedIcon icone = resolverIcone(nome);
  rotulo.set_text(icone.ligadura);
  auto estilo = rotulo.get_style_context();
  // The theme gives each face class its family.
  for (auto [face, nomeDaClasse] : {std::pair{IconFace::vazada, "face-vazada"}, std::pair{IconFace::arredondada, "face-arredondada"}}) {
    if (icone.face == face) estilo->add_class(nomeDaClasse);
    else estilo->remove_class(nomeDaClasse);
  }
}

Gtk::Label* criarIcone(const std::string& nome, int tamanho) {
  auto* l = Gtk::manage(new Gtk::Label());
  mostrarIcone(*l, nome);
  classe(*l, "icone");
  classe(*l, "icone-" + std::to_string(tamanho));
  l->set_valign(Gtk::ALIGN_CENTER);
  l->set_halign(Gtk::ALIGN_CENTER);
  return l;
}

// ---- BotaoDesktop

BotaoDesktop::BotaoDesktop(ButtonOptions opcoes) : b_(std::move(opcoes)), linha_(Gtk::ORIENTATION_HORIZONTAL) {
  classe(linha_, "nv-botao");
  classe(linha_, nomeDaVariante(b_.variante));
  if (b_.compacto) classe(linha_, "compacto");
  linha_.set_spacing(core::scaledPx(b_.compacto ? 6 : 8));
  linha_.set_halign(b_.expandido ? Gtk::ALIGN_FILL : Gtk::ALIGN_START);
  set_halign(b_.expandido ? Gtk::ALIGN_FILL : Gtk::ALIGN_START);
  set_valign(Gtk::ALIGN_CENTER);
  auto* centro = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, core::scaledPx(b_.compacto ? 6 : 8)));
  centro->set_hexpand(b_.expandido);
  centro->set_halign(Gtk::ALIGN_CENTER);
  int tamIcone = b_.compacto ? 16 : 18;
  spinner_.set_size_request(core::scaledPx(16), core::scaledPx(16));
  spinner_.set_no_show_all(true);
  centro->pack_start(spinner_, Gtk::PACK_SHRINK);
  if (!b_.icone.empty()) {
    icone_ = criarIcone(b_.icone, tamIcone);
    icone_->set_no_show_all(true);
    centro->pack_start(*icone_, Gtk::PACK_SHRINK);
  }
  rotulo_.set_text(b_.rotulo);
  classe(rotulo_, "rotulo");
  rotulo_.set_ellipsize(Pango::ELLIPSIZE_END);
  rotulo_.set_single_line_mode(true);
  centro->pack_start(rotulo_, Gtk::PACK_SHRINK);
  linha_.pack_start(*centro, true, true);
  add(linha_);
  definirAnel(AnelDeFocoDesktop{8, 2, 2});
  aplicar();
  show_all();
}

void BotaoDesktop::aplicar() {
  bool habilitado = b_.onPressed && !b_.ocupado;
  InteractiveAreaOptions o;
  if (habilitado) o.onTap = b_.onPressed;
  o.enabled = habilitado;
  o.autofocus = b_.autofocus;
  o.cursor = habilitado ? "pointer" : "default";
  o.semanticLabel = b_.rotulo;
  definirOpcoes(std::move(o));
  if (b_.ocupado) {
    spinner_.show();
    spinner_.start();
    if (icone_) icone_->hide();
  } else {
    spinner_.stop();
    spinner_.hide();
    if (icone_) icone_->show();
  }
}

void BotaoDesktop::definirOcupado(bool ocupado) {
  b_.ocupado = ocupado;
  aplicar();
}

void BotaoDesktop::definirRotulo(const std::string& rotulo) {
  if (rotulo == b_.rotulo) return;
  b_.rotulo = rotulo;
  rotulo_.set_text(rotulo);
  aplicar();
}

void BotaoDesktop::definirRotuloEIcone(const std::string& rotulo, const std::string& icone) {
  definirRotulo(rotulo);
  if (icone_ && icone != b_.icone) {
    b_.icone = icone;
    mostrarIcone(*icone_, icone);
  }
}

void BotaoDesktop::definirAcao(std::function<void()> onPressed) {
  b_.onPressed = std::move(onPressed);
  aplicar();
}

// ---- BotaoDeIconeDesktop

BotaoDeIconeDesktop::BotaoDeIconeDesktop(IconButtonOptions opcoes) : b_(std::move(opcoes)) {
  classe(caixa_, "nv-botao-icone");
  if (b_.circular) classe(caixa_, "circular");
  if (b_.sobreImagem) classe(caixa_, "sobre-imagem");
  caixa_.set_size_request(core::scaledPx(b_.tamanho), core::scaledPx(b_.tamanho));
  icone_ = criarIcone(b_.icone, b_.tamanhoDoIcone);
  if (b_.corDoIcone) corDoTextoPropria(*icone_, *b_.corDoIcone);
  caixa_.set_center_widget(*icone_);
  add(caixa_);
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_CENTER);
  InteractiveAreaOptions o;
  o.onTap = b_.onPressed;
  o.enabled = bool(b_.onPressed);
  o.tooltip = b_.tooltip;
  o.semanticLabel = b_.tooltip;
  definirOpcoes(std::move(o));
  AnelDeFocoDesktop anel{8, 2, 2};
  anel.circular = b_.circular;
  definirAnel(anel);
  show_all();
}

void BotaoDeIconeDesktop::definirIcone(const std::string& nome, const std::string& tooltip) {
  mostrarIcone(*icone_, nome);
  b_.tooltip = tooltip;
  auto o = opcoes();
  o.tooltip = tooltip;
  o.semanticLabel = tooltip;
  definirOpcoes(std::move(o));
}

// ---- BotaoRedondoDesktop

BotaoRedondoDesktop::BotaoRedondoDesktop(RoundButtonOptions opcoes) : b_(std::move(opcoes)) {
  // Room for the grown circle.
  int lado = core::scaledPx(b_.diametro * 1.1);
  desenho_.set_size_request(lado, lado);
  desenho_.signal_draw().connect(sigc::mem_fun(*this, &BotaoRedondoDesktop::desenhar), false);
  add(desenho_);
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_CENTER);
  InteractiveAreaOptions o;
  o.onTap = b_.onTap;
  definirOpcoes(std::move(o));
  AnelDeFocoDesktop anel{0, 2, 2};
  anel.circular = true;
  definirAnel(anel);
  definirConstrutor([this](const EstadoDaInteracao& e) {
    if (!get_mapped()) {
      tiqueDaEscala_.parar();
      escala_ = e.hovered ? 1.1 : 1.0;
      return;
    }
    // A reversal mid-way starts from the scale shown now.
    const double inicial = escala_;
    tiqueDaEscala_.iniciar([this, inicial](gint64 decorrido) {
      double alvo = estado().hovered ? 1.1 : 1.0;
      double t = std::min(1.0, decorrido / 120000.0);
      escala_ = inicial + (alvo - inicial) * t;
      desenho_.queue_draw();
      return t < 1;
    });
  });
  show_all();
}

void BotaoRedondoDesktop::definirCorDoIcone(std::optional<Cor> cor) {
  b_.corDoIcone = cor;
  desenho_.queue_draw();
}

void BotaoRedondoDesktop::definirIcone(const std::string& icone) {
  if (icone == b_.icone) return;
  b_.icone = icone;
  desenho_.queue_draw();
}

bool BotaoRedondoDesktop::desenhar(const Cairo::RefPtr<Cairo::Context>& cr) {
  Cor* corDada = b_.corDoIcone ? &*b_.corDoIcone : nullptr;
  auto a = aparenciaDoBotaoRedondo(b_.claro, estado().hovered, corDada);
  double w = desenho_.get_allocated_width(), h = desenho_.get_allocated_height();
  double r = core::scaled(b_.diametro) / 2 * escala_;
  cr->arc(w / 2, h / 2, r, 0, 2 * M_PI);
  definirCor(cr, a.fundo, a.fundo.alfa);
  cr->fill_preserve();
  if (a.temBorda) {
    cr->set_source_rgba(1, 1, 1, a.borda.alfa);
    cr->set_line_width(core::scaled(1));
    cr->stroke();
  } else {
    cr->begin_new_path();
  }
  const ResolvedIcon icone = resolverIcone(b_.icone);
  auto layout = desenho_.create_pango_layout(icone.ligadura);
  Pango::FontDescription fd(familiaDaFace(icone.face));
  fd.set_absolute_size(core::scaled(b_.tamanhoDoIcone) * escala_ * PANGO_SCALE);
  layout->set_font_description(fd);
  int lw = 0, lh = 0;
  layout->get_pixel_size(lw, lh);
  definirCor(cr, a.icone, a.icone.alfa);
  cr->move_to((w - lw) / 2, (h - lh) / 2);
  layout->show_in_cairo_context(cr);
  return true;
}

// ---- ChipDesktop

ChipDesktop::ChipDesktop(ChipOptions opcoes) : linha_(Gtk::ORIENTATION_HORIZONTAL) {
  classe(linha_, "nv-chip");
  if (opcoes.selecionado) classe(linha_, "selecionado");
  if (!opcoes.icone.empty()) {
    auto* i = criarIcone(opcoes.icone, 15);
    i->set_margin_end(core::scaledPx(6));
    linha_.pack_start(*i, Gtk::PACK_SHRINK);
  }
  auto* r = Gtk::manage(new Gtk::Label(opcoes.rotulo));
  classe(*r, "rotulo");
  linha_.pack_start(*r, Gtk::PACK_SHRINK);
  if (!opcoes.textoFinal.empty()) {
    auto* t = Gtk::manage(new Gtk::Label(opcoes.textoFinal));
    classe(*t, "contagem");
    t->set_margin_start(core::scaledPx(7));
    linha_.pack_start(*t, Gtk::PACK_SHRINK);
  }
  add(linha_);
  set_halign(Gtk::ALIGN_START);
  set_valign(Gtk::ALIGN_CENTER);
  InteractiveAreaOptions o;
  o.onTap = opcoes.onTap;
  o.semanticLabel = opcoes.rotulo;
  definirOpcoes(std::move(o));
  definirAnel(AnelDeFocoDesktop{16, 1, 2});
  show_all();
}

void ChipDesktop::definirSelecionado(bool selecionado) {
  if (selecionado) linha_.get_style_context()->add_class("selecionado");
  else linha_.get_style_context()->remove_class("selecionado");
}

// ---- SeloDesktop

SeloDesktop::SeloDesktop(const std::string& rotulo, Cor fundo, const std::string& icone)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, core::scaledPx(4)) {
  classe(*this, "nv-selo");
  corDeFundoPropria(*this, fundo, 5);
  if (!icone.empty()) pack_start(*criarIcone(icone, 12), Gtk::PACK_SHRINK);
  auto* r = Gtk::manage(new Gtk::Label(rotulo));
  classe(*r, "rotulo");
  pack_start(*r, Gtk::PACK_SHRINK);
  set_halign(Gtk::ALIGN_START);
  set_valign(Gtk::ALIGN_CENTER);
  show_all();
}

// ---- LogoDoCanalDesktop

LogoDoCanalDesktop::LogoDoCanalDesktop(const std::string& nomeDoCanal, const std::string& caminhoDaImagem, int lado,
                                       int raio) {
  classe(*this, "nv-logo-do-canal");
  corDeFundoPropria(*this, branco(0.06), raio);
  set_size_request(core::scaledPx(lado), core::scaledPx(lado));
  set_halign(Gtk::ALIGN_START);
  set_valign(Gtk::ALIGN_START);
  int interno = core::scaledPx(lado * 0.76);
  set_tooltip_text(nomeDoCanal);
  Gtk::Widget* conteudo = nullptr;
  const bool remota = caminhoDaImagem.rfind("http://", 0) == 0 || caminhoDaImagem.rfind("https://", 0) == 0;
  if (remota) {
    ImageOptions o;
    o.url = caminhoDaImagem;
    o.largura = lado * 0.76;
    o.ajuste = ImageFit::conter;
    o.marcador.titulo = nomeDoCanal;
    o.marcador.icone = "live_tv";
    o.marcador.mostrarIniciais = true;
    o.marcador.compacta = true;
    auto* imagem = Gtk::manage(new ImagemDoConteudo(o));
    imagem->set_size_request(interno, interno);
    conteudo = imagem;
  } else if (!caminhoDaImagem.empty()) {
    try {
      auto pb = Gdk::Pixbuf::create_from_file(caminhoDaImagem, interno, interno, true);  // contained
      conteudo = Gtk::manage(new Gtk::Image(pb));
    } catch (const Glib::Error&) {
    }
  }
  if (!conteudo) conteudo = criarIcone("live_tv", lado >= 52 ? 22 : 18);
  conteudo->set_halign(Gtk::ALIGN_CENTER);
  conteudo->set_valign(Gtk::ALIGN_CENTER);
  conteudo->set_margin_start(core::scaledPx(lado * 0.12));
  conteudo->set_margin_end(core::scaledPx(lado * 0.12));
  conteudo->set_margin_top(core::scaledPx(lado * 0.12));
  conteudo->set_margin_bottom(core::scaledPx(lado * 0.12));
  set_center_widget(*conteudo);
  show_all();
}

// ---- BarraDeProgressoDesktop

BarraDeProgressoDesktop::BarraDeProgressoDesktop(std::optional<double> valor, bool mostrarPorcentagem)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, core::scaledPx(14)), mostrarPorcentagem_(mostrarPorcentagem) {
  barra_.set_size_request(-1, core::scaledPx(4));
  barra_.set_valign(Gtk::ALIGN_CENTER);
  barra_.set_hexpand(true);
  barra_.signal_draw().connect(sigc::mem_fun(*this, &BarraDeProgressoDesktop::desenhar), false);
  pack_start(barra_, true, true);
  porcentagem_.get_style_context()->add_class("nv-porcentagem");
  porcentagem_.set_no_show_all(true);
  pack_start(porcentagem_, Gtk::PACK_SHRINK);
  show_all();
  definirValor(valor);
  mostrado_ = valor ? valorDaBarra(*valor) : 0;
}

void BarraDeProgressoDesktop::definirValor(std::optional<double> valor) {
  valor_ = valor ? std::optional<double>(valorDaBarra(*valor)) : std::nullopt;
  if (valor_ && mostrarPorcentagem_) {
    porcentagem_.set_text(textoDaPorcentagem(*valor_));
    porcentagem_.show();
  } else {
    porcentagem_.hide();
  }
  de_ = mostrado_;
  iniciarAnimacao();
}

void BarraDeProgressoDesktop::iniciarAnimacao() {
  tique_.iniciar([this](gint64 decorrido) {
    barra_.queue_draw();
    if (!valor_) return true;  // the indeterminate bar keeps moving
    double t = std::min(1.0, decorrido / 250000.0);
    mostrado_ = de_ + (*valor_ - de_) * curvaDaRolagem.transformar(t);
    return t < 1;
  });
}

bool BarraDeProgressoDesktop::desenhar(const Cairo::RefPtr<Cairo::Context>& cr) {
  double w = barra_.get_allocated_width(), h = barra_.get_allocated_height();
  double r = std::min(core::scaled(2), h / 2);
  auto retangulo = [&](double x, double largura) { caminhoArredondado(cr, x, 0, largura, h, r); };
  retangulo(0, w);
  cr->clip_preserve();
  cr->set_source_rgba(1, 1, 1, 0.18);
  cr->fill();
  definirCor(cr, paleta::vermelhoDaMarca, 1);
  if (valor_) {
    cr->rectangle(0, 0, w * mostrado_, h);
  } else {
    // A segment of 40 % of the track sweeping across every 1.4 s.
    double fase = std::fmod(g_get_monotonic_time() / 1400000.0, 1.0);
    double largura = w * 0.4;
    cr->rectangle(-largura + fase * (w + largura), 0, largura, h);
  }
  cr->fill();
  return true;
}

}  // namespace narvo::ui_kit
