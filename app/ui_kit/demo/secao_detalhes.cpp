// The detail and card pieces in their states. Pictures come from a loopback server started here
// with generated PNGs, so the page needs no network. --detalhes=cartoes shows the card pieces
// instead of the detail pieces.
#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <gtkmm/box.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/eventbox.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/ui_kit/demo/secoes.hpp"
#include "app/ui_kit/images/image_cache_manager.hpp"
#include "app/ui_kit/ui/barra_do_programa_atual.hpp"
#include "app/ui_kit/ui/numero_da_posicao.hpp"
#include "app/ui_kit/ui/selo_de_estado.hpp"
#include "app/ui_kit/ui/seta_da_fileira.hpp"
#include "app/ui_kit/ui/bloco_de_carregamento.hpp"
#include "app/ui_kit/ui/capa_dos_detalhes.hpp"
#include "app/ui_kit/ui/fundo_dos_detalhes.hpp"
#include "app/ui_kit/ui/item_de_metadado.hpp"
#include "app/ui_kit/ui/linha_de_metadados.hpp"
#include "app/ui_kit/ui/rotulo_e_valor.hpp"
#include "app/ui_kit/ui/iniciais_do_conteudo.hpp"
#include "tests/support/http_server.hpp"

namespace narvo::ui_kit::demo {
namespace {


// Cairo delivers the encoded PNG in several chunks, so the callback appends each one. The write
// finishes before the call returns, which is why capturing the local `bytes` by reference holds.
std::string png(const Cairo::RefPtr<Cairo::ImageSurface>& s) {
  std::string bytes;
  s->write_to_png_stream([&bytes](const unsigned char* data, unsigned int n) {
    bytes.append(reinterpret_cast<const char*>(data), n);
    return CAIRO_STATUS_SUCCESS;
  });
  return bytes;
}

// A dusk landscape: sky gradient, a sun and hills.
std::string fundoGerado() {
  auto s = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, 1280, 720);
  auto cr = Cairo::Context::create(s);
  auto ceu = Cairo::LinearGradient::create(0, 0, 0, 720);
  ceu->add_color_stop_rgb(0, 0.10, 0.16, 0.38);
  ceu->add_color_stop_rgb(0.6, 0.85, 0.42, 0.30);
  ceu->add_color_stop_rgb(1, 0.95, 0.70, 0.40);
  cr->set_source(ceu);
  cr->paint();
  cr->arc(900, 380, 90, 0, 2 * M_PI);
  cr->set_source_rgb(1.0, 0.88, 0.55);
  // fill() also clears the current path, so the hills below start from an empty one and the sun's
  // circle is not filled again in their colour.
  cr->fill();
  cr->move_to(0, 520);
  // The ridge is sampled every 40 px. The two waves add up to at most 90 px either way, so y stays
  // between 430 and 610, above the picture's bottom edge at 720.
  for (int x = 0; x <= 1280; x += 40) cr->line_to(x, 520 - 60 * std::sin(x / 170.0) - 30 * std::sin(x / 53.0));
  // The two bottom corners turn the ridge line into a closed area. Without them fill() would join
  // the last ridge point straight to the first and leave the ground below unpainted.
  cr->line_to(1280, 720);
  cr->line_to(0, 720);
  cr->set_source_rgb(0.12, 0.10, 0.16);
  cr->fill();
  return png(s);
}

// A poster: bold colour fields and a title band, so the blur shows.
std::string capaGerada(double r, double g, double b) {
  auto s = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, 300, 450);
  auto cr = Cairo::Context::create(s);
  cr->set_source_rgb(r, g, b);
  cr->paint();
  cr->arc(150, 170, 95, 0, 2 * M_PI);
  // The disc's colour is derived from the field's, so each poster gets its own pair: (0.75, 0.12,
  // 0.20) gives (0.625, 0.9, 0.40). Inputs from 0 to 1 keep every channel in that range.
  cr->set_source_rgb(1 - r * 0.5, 0.9, 0.3 + b * 0.5);
  cr->fill();
  cr->rectangle(0, 330, 300, 70);
  cr->set_source_rgb(0.05, 0.05, 0.08);
  cr->fill();
  cr->rectangle(30, 352, 240, 26);
  cr->set_source_rgb(0.95, 0.95, 0.95);
  cr->fill();
  return png(s);
}

// Hands its child exactly this width, as a narrow column of a page would.
class LarguraFixa : public Gtk::EventBox {
 public:
  // `largura` is in pixels that are already scaled; the caller applies scaledPx. Start alignment
  // keeps a wider parent from stretching the box past the width it asks for.
  explicit LarguraFixa(int largura) : largura_(largura) {
    set_visible_window(false);
    set_halign(Gtk::ALIGN_START);
  }

 protected:
  // Height-for-width makes GTK settle the width first and then ask for the height, which is what
  // content that wraps needs.
  Gtk::SizeRequestMode get_request_mode_vfunc() const override { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }
  // Minimum and natural are equal, so the parent has no spare natural width to hand out and cannot
  // squeeze the box below it either.
  void get_preferred_width_vfunc(int& minimo, int& natural) const override { minimo = natural = largura_; }
  void get_preferred_height_vfunc(int& minimo, int& natural) const override {
    get_preferred_height_for_width_vfunc(largura_, minimo, natural);
  }
  // The offered width is ignored and the child is measured at `largura_`, so the height matches
  // the fixed column. The child must be added before the first measurement, because get_child() is
  // dereferenced here.
  void get_preferred_height_for_width_vfunc(int, int& minimo, int& natural) const override {
    get_child()->get_preferred_height_for_width(largura_, minimo, natural);
  }

 private:
  int largura_;
};

// Draws the four pictures once, in the constructor, and registers each as the reply to its path.
// The page's widgets hold URLs of this server, so it has to outlive them.
struct Servidor {
  narvo::test::LoopbackServer http;
  Servidor() {
    auto servir = [this](const std::string& caminho, std::string corpo) {
      narvo::test::ScriptedReply r;
      r.body = std::move(corpo);
      r.contentType = "image/png";
      http.on("GET", caminho, r);
    };
    servir("/fundo.png", fundoGerado());
    servir("/capa1.png", capaGerada(0.75, 0.12, 0.20));
    servir("/capa2.png", capaGerada(0.10, 0.35, 0.70));
    servir("/capa3.png", capaGerada(0.15, 0.55, 0.35));
  }
};

// Builds the detail page from top to bottom: a row of backgrounds, then posters beside a text
// column. Each widget is managed, so the container it is packed into owns it and deleting the page
// frees them all.
Gtk::Widget* pecasDeDetalhe(Servidor& s) {
  auto* pagina = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, core::scaledPx(20)));
  auto* fundos = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, core::scaledPx(16)));
  // Equal widths let the three background variants be compared at the same size: backdrop with
  // poster, poster alone, and neither.
  fundos->set_homogeneous(true);
  fundos->pack_start(*coluna("Fundo: imagem de fundo", *Gtk::manage(new FundoDosDetalhes(s.http.url("/fundo.png"),
                                                                                    s.http.url("/capa1.png"), 220))));
  fundos->pack_start(*coluna("Fundo: só a capa (desfocada)",
                             *Gtk::manage(new FundoDosDetalhes(std::nullopt, s.http.url("/capa2.png"), 220))));
  fundos->pack_start(*coluna("Fundo: nenhum endereço", *Gtk::manage(new FundoDosDetalhes("", std::nullopt, 220))));
  pagina->pack_start(*fundos, Gtk::PACK_SHRINK);

  auto* linha = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, core::scaledPx(28)));
  linha->set_margin_bottom(core::scaledPx(48));  // room for the posters' shadows
  // The progress values cover the start, the middle and a number beyond 1, which shows how the
  // poster treats an out-of-range value. Entries pair with `titulos` by index, so both arrays must
  // keep the same order and length.
  const std::pair<const char*, std::optional<double>> progressos[] = {{"/capa1.png", 0.0}, {"/capa2.png", 0.5},
                                                                        {"/capa3.png", 1.4}};
  const char* titulos[] = {"Capa, progresso 0", "Capa, progresso 0.5", "Capa, progresso 1.4"};
  for (int i = 0; i < 3; ++i)
    linha->pack_start(*coluna(titulos[i], *Gtk::manage(new CapaDosDetalhes(s.http.url(progressos[i].first), "Filme",
                                                                          progressos[i].second))),
                      Gtk::PACK_SHRINK);
  auto* texto = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, core::scaledPx(10)));
  std::vector<Gtk::Widget*> itens = {
      Gtk::manage(new ItemDeMetadado("7.8", "star")),
      Gtk::manage(new ItemDeMetadado("2023")),
      Gtk::manage(new ItemDeMetadado("2h 14min")),
      Gtk::manage(new ItemDeMetadado("Ficção científica", "", hex(0xB4B4BD))),
      Gtk::manage(new ItemDeMetadado("Assistido", "check_circle", paleta::verdeDeSucesso)),
  };
  auto* metadados = Gtk::manage(new LinhaDeMetadados(itens));
  texto->pack_start(*coluna("Linha de metadados", *metadados), Gtk::PACK_SHRINK);
  std::vector<Gtk::Widget*> estreitos;
  // Wrapping `t` in std::string compares the text; a plain == between two char pointers would
  // compare addresses. Only the rating gets the star.
  for (const char* t : {"8.1", "2019", "1h 58min", "Drama", "Suspense"})
    estreitos.push_back(Gtk::manage(new ItemDeMetadado(t, std::string(t) == "8.1" ? "star" : "")));
  // The same kind of line as above, held to 190 logical px to show how it behaves when its items
  // are short of room.
  auto* estreita = Gtk::manage(new LarguraFixa(core::scaledPx(190)));
  estreita->add(*Gtk::manage(new LinhaDeMetadados(estreitos)));
  texto->pack_start(*coluna("Em pouco espaço", *estreita), Gtk::PACK_SHRINK);
  auto* creditos = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
  creditos->pack_start(*Gtk::manage(new RotuloEValor("Direção", "Denis Villeneuve")), Gtk::PACK_SHRINK);
  // The trailing characters are special in Pango markup, so a value passed on as markup without
  // escaping would show up here.
  creditos->pack_start(*Gtk::manage(new RotuloEValor("Elenco", "Timothée Chalamet, Zendaya, Rebecca Ferguson <&>")),
                       Gtk::PACK_SHRINK);
  creditos->pack_start(*Gtk::manage(new RotuloEValor("Roteiro", "Jon Spaihts, Denis Villeneuve, Eric Roth")),
                       Gtk::PACK_SHRINK);
  creditos->set_size_request(core::scaledPx(360), -1);
  texto->pack_start(*coluna("Créditos", *creditos), Gtk::PACK_SHRINK);
  linha->pack_start(*texto, Gtk::PACK_EXPAND_WIDGET);
  pagina->pack_start(*linha, Gtk::PACK_SHRINK);
  return pagina;
}

// Puts `sobre` on top of a poster. The picture is the overlay's main child and so sets its size,
// while `sobre` floats above without enlarging it. `w` and `h` are logical px: the size request
// scales them here, and `op.largura` gets `w` as it is.
Gtk::Overlay* posterCom(Servidor& s, const std::string& caminho, Gtk::Widget& sobre, int w = 120, int h = 180) {
  auto* o = Gtk::manage(new Gtk::Overlay());
  ImageOptions op;
  op.url = s.http.url(caminho);
  op.largura = w;
  op.raioDaBorda = core::scaled(10);
  auto* img = Gtk::manage(new ImagemDoConteudo(op));
  img->set_size_request(core::scaledPx(w), core::scaledPx(h));
  o->add(*img);
  o->add_overlay(sobre);
  o->set_halign(Gtk::ALIGN_START);
  return o;
}

Gtk::Widget* pecasDeCartao(Servidor& s) {
  using namespace std::chrono;
  auto* pagina = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, core::scaledPx(20)));
  auto* barras = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, core::scaledPx(24)));
  // The clock is read once and the same instant goes to the three bars, so their states cannot
  // drift apart while the page is built.
  const auto agora = system_clock::now();
  // Each programme lasts 60 minutes. The first starts in 10, the second has run 30 of its 60,
  // which is exactly half, and the third ended 30 minutes ago.
  const std::pair<const char*, HorarioDoPrograma> programas[] = {
      {"Programa: ainda não começou", {agora + minutes(10), agora + minutes(70)}},
      {"Programa: na metade", {agora - minutes(30), agora + minutes(30)}},
      {"Programa: terminou", {agora - minutes(90), agora - minutes(30)}},
  };
  for (const auto& [titulo, p] : programas) {
    auto* b = Gtk::manage(new BarraDoProgramaAtual(p, agora));
    b->set_size_request(core::scaledPx(260), -1);
    b->set_hexpand(false);
    barras->pack_start(*coluna(titulo, *b), Gtk::PACK_SHRINK);
  }
  pagina->pack_start(*barras, Gtk::PACK_SHRINK);

  auto* cartoes = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, core::scaledPx(24)));
  // Makes a new badge on each call, since a widget can have only one parent. The margins hold it 8
  // logical px off the poster's top and start edges.
  auto selo = [&](const char* icone, Cor cor) {
    auto* sel = Gtk::manage(new SeloDeEstado(icone, cor));
    sel->set_margin_top(core::scaledPx(8));
    sel->set_margin_start(core::scaledPx(8));
    return sel;
  };
  cartoes->pack_start(*coluna("Selo: assistido", *posterCom(s, "/capa1.png", *selo("check", paleta::verdeDeSucesso))),
                      Gtk::PACK_SHRINK);
  cartoes->pack_start(*coluna("Selo: baixado", *posterCom(s, "/capa2.png", *selo("download_done", hex(0x60A5FA)))),
                      Gtk::PACK_SHRINK);
  // Ranks 1 and 10 show the number with one digit and with two, the case that needs more width.
  cartoes->pack_start(*coluna("Posição 1", *posterCom(s, "/capa3.png", *Gtk::manage(new NumeroDaPosicao(1)))),
                      Gtk::PACK_SHRINK);
  cartoes->pack_start(*coluna("Posição 10", *posterCom(s, "/capa1.png", *Gtk::manage(new NumeroDaPosicao(10)))),
                      Gtk::PACK_SHRINK);
  pagina->pack_start(*cartoes, Gtk::PACK_SHRINK);

  auto* fileira = Gtk::manage(new Gtk::Overlay());
  auto* itens = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, core::scaledPx(12)));
  const char* caminhos[] = {"/capa1.png", "/capa2.png", "/capa3.png"};
  for (int i = 0; i < 9; ++i) {
    ImageOptions op;
    // The index wraps round, so nine tiles reuse three pictures: tiles 0, 3 and 6 show the first.
    // Nine tiles of 120 with eight gaps of 12 ask for 1176 logical px.
    op.url = s.http.url(caminhos[i % 3]);
    op.largura = 120;
    op.raioDaBorda = core::scaled(10);
    auto* img = Gtk::manage(new ImagemDoConteudo(op));
    img->set_size_request(core::scaledPx(120), core::scaledPx(180));
    itens->pack_start(*img, Gtk::PACK_SHRINK);
  }
  fileira->add(*itens);
  // The first argument is the direction, -1 for the left arrow and 1 for the right. The callbacks
  // are empty, so a click moves nothing in this demo.
  auto* esquerda = Gtk::manage(new SetaDaFileira(-1, true, [] {}));
  auto* direita = Gtk::manage(new SetaDaFileira(1, true, [] {}));
  fileira->add_overlay(*esquerda);
  fileira->add_overlay(*direita);
  // Pass-through lets pointer input that an arrow does not take reach the pictures underneath,
  // instead of stopping at the overlay's layer.
  fileira->set_overlay_pass_through(*esquerda, true);
  fileira->set_overlay_pass_through(*direita, true);
  fileira->set_size_request(core::scaledPx(900), -1);
  fileira->set_halign(Gtk::ALIGN_START);
  pagina->pack_start(*coluna("Fileira com as duas setas", *fileira), Gtk::PACK_SHRINK);

  // The placeholder of a poster without a usable picture: initials, icon, compact.
  auto* marcadores = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, core::scaledPx(24)));
  // Takes the options by value and moves that copy into the widget, so the caller's struct stays
  // intact. `iniciais` is still complete when it is copied into `outro` below.
  auto marcador = [&](const char* rotulo, MarkerOptions m) {
    auto* w = Gtk::manage(new IniciaisDoConteudo(std::move(m)));
    w->set_size_request(core::scaledPx(120), core::scaledPx(180));
    marcadores->pack_start(*coluna(rotulo, *w), Gtk::PACK_SHRINK);
  };
  MarkerOptions iniciais;
  iniciais.titulo = "Duna: Parte Dois";
  iniciais.mostrarIniciais = true;
  marcador("Iniciais", iniciais);
  // Only the title differs from the previous placeholder, so any difference in colour between the
  // two comes from the title.
  MarkerOptions outro = iniciais;
  outro.titulo = "O Poderoso Chefão";
  marcador("Outro título, outra cor", outro);
  MarkerOptions icone;
  icone.icone = "live_tv";
  marcador("Só o ícone", icone);
  MarkerOptions compacta;
  compacta.compacta = true;
  marcador("Compacto", compacta);
  pagina->pack_start(*marcadores, Gtk::PACK_SHRINK);

  auto* blocos = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, core::scaledPx(12)));
  for (int i = 0; i < 4; ++i) blocos->pack_start(*Gtk::manage(new BlocoDeCarregamento()), Gtk::PACK_SHRINK);
  pagina->pack_start(*coluna("Carregando episódios", *blocos), Gtk::PACK_SHRINK);

  return pagina;
}

}  // namespace

Gtk::Widget* secaoDetalhes(DesktopNavigator&, const std::vector<std::string>& argumentos) {
  // The demo's pictures go to a folder of their own, not the user's image cache.
  static std::string pasta = [] {
    // Runs once, so building the section again reuses the folder. On failure g_dir_make_tmp
    // returns null and /tmp takes its place; g_free accepts null.
    gchar* d = g_dir_make_tmp("narvo-demo-detalhes-XXXXXX", nullptr);
    std::string p = d ? d : "/tmp";
    g_free(d);
    return p;
  }();
  ImageCacheOptions opcoes;
  opcoes.directory = std::filesystem::path(pasta) / "images";
  // The order matters: the new folder becomes the default, the manager is reset, and only then are
  // the picture widgets built, so that their loads go to the demo's folder.
  setImageCacheDefaults(opcoes);
  resetImageCacheManager();
  static Servidor servidor;  // lives as long as the demo
  // The flag must match as a whole argument. Without it, or with another value, the detail pieces
  // are shown.
  bool cartoes = std::find(argumentos.begin(), argumentos.end(), "--detalhes=cartoes") != argumentos.end();
  return cartoes ? pecasDeCartao(servidor) : pecasDeDetalhe(servidor);
}

}  // namespace narvo::ui_kit::demo
