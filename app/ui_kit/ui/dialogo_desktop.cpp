#include "app/ui_kit/ui/dialogo_desktop.hpp"

#include <gtkmm/cssprovider.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <cmath>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/ui_kit/textos_do_kit.hpp"
#include "app/ui_kit/ui/botoes.hpp"
#include "app/ui_kit/ui/navegador_desktop.hpp"

namespace narvo::ui_kit {

namespace {
}  // namespace

void ContextoDoDialogo::fechar(std::any valor) {
  if (fechado_ || !nav_ || !rota_) return;
  fechado_ = true;
  nav_->fecharModal(*rota_, std::move(valor));
}

void fecharDialogoComFalso(const ContextoDoDialogoPtr& c) {
  if (c) c->fechar(false);
}
void fecharDialogoComVerdadeiro(const ContextoDoDialogoPtr& c) {
  if (c) c->fechar(true);
}

DialogoDesktop::DialogoDesktop(ContextoDoDialogoPtr contexto, OpcoesDoDialogo opcoes)
    : contexto_(std::move(contexto)), opcoes_(std::move(opcoes)), superficie_(Gtk::ORIENTATION_VERTICAL) {
  set_visible_window(false);
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_CENTER);
  add_events(Gdk::KEY_PRESS_MASK | Gdk::BUTTON_PRESS_MASK);
  superficie_.get_style_context()->add_class("nv-dialogo");
  superficie_.set_size_request(core::scaledPx(opcoes_.larguraMaxima), -1);

  auto* cabecalho = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, core::scaledPx(14)));
  if (!opcoes_.icone.empty()) {
    Cor cor = opcoes_.corDoIcone.value_or(paleta::vermelhoDaMarca);
    auto* quadro = Gtk::manage(new Gtk::Box());
    quadro->get_style_context()->add_class("quadro-do-icone");
    quadro->set_size_request(core::scaledPx(40), core::scaledPx(40));
    quadro->set_valign(Gtk::ALIGN_START);
    auto prov = Gtk::CssProvider::create();
    Cor fundo = cor;
    fundo.alfa = 0.14;
    prov->load_from_data("* { background-color: " + fundo.css() + "; } label { color: " + cor.css() + "; }");
    quadro->get_style_context()->add_provider(prov, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
    auto* icone = criarIcone(opcoes_.icone, 22);
    icone->get_style_context()->add_provider(prov, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
    quadro->set_center_widget(*icone);
    cabecalho->pack_start(*quadro, Gtk::PACK_SHRINK);
  }
  auto* textos = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, core::scaledPx(6)));
  auto* titulo = Gtk::manage(new Gtk::Label(opcoes_.titulo));
  titulo->get_style_context()->add_class("titulo");
  titulo->set_xalign(0);
  titulo->set_line_wrap(true);
  titulo->set_max_width_chars(1);
  if (!opcoes_.icone.empty()) titulo->set_margin_top(core::scaledPx(2));
  textos->pack_start(*titulo, Gtk::PACK_SHRINK);
  if (!opcoes_.subtitulo.empty()) {
    auto* sub = Gtk::manage(new Gtk::Label(opcoes_.subtitulo));
    sub->get_style_context()->add_class("subtitulo");
    sub->set_xalign(0);
    sub->set_line_wrap(true);
    sub->set_max_width_chars(1);
    textos->pack_start(*sub, Gtk::PACK_SHRINK);
  }
  cabecalho->pack_start(*textos, true, true);
  if (opcoes_.botaoDeFechar) {
    OpcoesDoBotaoDeIcone f;
    f.icone = "close";
    f.tooltip = textosDoKit().fechar;
    f.tamanho = 30;
    f.tamanhoDoIcone = 18;
    f.onPressed = [this] { fecharPedido(); };
    auto* botao = Gtk::manage(new BotaoDeIconeDesktop(f));
    botao->set_valign(Gtk::ALIGN_START);
    cabecalho->pack_start(*botao, Gtk::PACK_SHRINK);
  }
  superficie_.pack_start(*cabecalho, Gtk::PACK_SHRINK);

  if (opcoes_.conteudo) {
    Gtk::Widget* c = opcoes_.conteudo;
    if (opcoes_.conteudoRolavel) {
      auto* rolagem = Gtk::manage(new Gtk::ScrolledWindow());
      rolagem->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
      rolagem->set_propagate_natural_height(true);
      rolagem->add(*c);
      c = rolagem;
      superficie_.set_data("nv-rolagem", rolagem);
    }
    c->set_margin_top(core::scaledPx(18));
    superficie_.pack_start(*c, true, true);
  }
  if (!opcoes_.acoes.empty()) {
    auto* linha = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, core::scaledPx(10)));
    linha->set_halign(Gtk::ALIGN_END);
    linha->set_margin_top(core::scaledPx(22));
    for (auto* a : opcoes_.acoes) linha->pack_start(*a, Gtk::PACK_SHRINK);
    superficie_.pack_end(*linha, Gtk::PACK_SHRINK);
  }
  add(superficie_);
  show_all();
}

void DialogoDesktop::fecharPedido() {
  if (opcoes_.onClose) opcoes_.onClose();
  else if (contexto_) contexto_->fechar({});
}

bool DialogoDesktop::on_key_press_event(GdkEventKey* ev) {
  if (Gtk::EventBox::on_key_press_event(ev)) return true;
  auto mods = ev->state & gtk_accelerator_get_default_mod_mask();
  if (ev->keyval == GDK_KEY_Escape && mods == 0 && opcoes_.fechaComEscape) {
    fecharPedido();
    return true;
  }
  return false;
}

bool DialogoDesktop::on_button_press_event(GdkEventButton*) {
  return true;  // a click on the dialog is not a click on the barrier
}

void DialogoDesktop::on_size_allocate(Gtk::Allocation& a) {
  Gtk::EventBox::on_size_allocate(a);
  // Scrolling content may shrink so the whole dialog fits in the screen height minus 80.
  if (auto* r = static_cast<Gtk::ScrolledWindow*>(superficie_.get_data("nv-rolagem"))) {
    if (auto* pai = get_parent()) {
      int limite = pai->get_allocated_height() - core::scaledPx(80);
      int resto = superficie_.get_allocated_height() - r->get_allocated_height();
      int max = std::max(core::scaledPx(60), limite - resto);
      if (r->get_max_content_height() != max) r->set_max_content_height(max);
    }
  }
}

core::Task<std::any> mostrarDialogoEm(NavegadorDesktop* nav, std::function<Gtk::Widget*(ContextoDoDialogoPtr)> construtor,
                                      OpcoesDeMostrarDialogo opcoes) {
  core::Completer<std::any> fim;
  auto tarefa = fim.task();
  if (!nav) {
    fim.complete(std::any{});
    return tarefa;
  }
  auto ctx = std::make_shared<ContextoDoDialogo>();
  ctx->nav_ = nav;
  Gtk::Widget* pagina = construtor(ctx);
  // The route owns the page from here.
  std::unique_ptr<Gtk::Widget> dono(pagina);
  if (pagina->is_managed_()) pagina->reference();
  ctx->widget_ = pagina;
  pagina->set_data("nv-superficie", pagina);
  OpcoesDaRotaModal o;
  o.corDaBarreira = opcoes.corDaBarreira;
  o.barreiraDispensavel = opcoes.barreiraDispensavel;
  o.rotuloDaBarreira = "dialogo";
  o.duracaoMs = 160;
  auto& rota = nav->abrirModal(std::move(dono), o, [fim, ctx](std::any valor) mutable {
    ctx->fechado_ = true;
    fim.complete(std::move(valor));
  });
  ctx->rota_ = &rota;
  return tarefa;
}

core::Task<std::any> mostrarDialogo(Gtk::Widget* contexto, std::function<Gtk::Widget*(ContextoDoDialogoPtr)> construtor,
                                    OpcoesDeMostrarDialogo opcoes) {
  return mostrarDialogoEm(NavegadorDesktop::de(contexto), std::move(construtor), opcoes);
}

Gtk::Widget* construirDialogoDeConfirmacao(ContextoDoDialogoPtr ctx, const std::string& titulo,
                                           const std::string& mensagem, const std::string& rotuloDeConfirmar,
                                           const OpcoesDaConfirmacao& opcoes) {
  OpcoesDoBotao cancelar;
  cancelar.rotulo = opcoes.rotuloDeCancelar.empty() ? textosDoKit().cancelar : opcoes.rotuloDeCancelar;
  cancelar.variante = VarianteDoBotao::fantasma;
  cancelar.onPressed = [ctx] { fecharDialogoComFalso(ctx); };
  cancelar.autofocus = opcoes.destrutivo;
  OpcoesDoBotao confirmar;
  confirmar.rotulo = rotuloDeConfirmar;
  confirmar.variante = opcoes.destrutivo ? VarianteDoBotao::perigo : VarianteDoBotao::primario;
  confirmar.onPressed = [ctx] { fecharDialogoComVerdadeiro(ctx); };
  confirmar.autofocus = !opcoes.destrutivo;

  OpcoesDoDialogo d;
  d.titulo = titulo;
  d.subtitulo = mensagem;
  d.larguraMaxima = 440;
  d.icone = !opcoes.icone.empty() ? opcoes.icone : opcoes.destrutivo ? "warning_amber" : "help_outline";
  d.corDoIcone = opcoes.destrutivo ? paleta::vermelhoDePerigo : paleta::vermelhoDaMarca;
  d.onClose = [ctx] { fecharDialogoComFalso(ctx); };
  d.acoes = {Gtk::manage(new BotaoDesktop(cancelar)), Gtk::manage(new BotaoDesktop(confirmar))};
  auto* dialogo = new DialogoDesktop(ctx, d);
  dialogo->set_name("confirmacao");
  return dialogo;
}

core::Task<bool> mostrarConfirmacao(Gtk::Widget* contexto, std::string titulo, std::string mensagem,
                                    std::string rotuloDeConfirmar, OpcoesDaConfirmacao opcoes) {
  auto construtor = [titulo, mensagem, rotuloDeConfirmar, opcoes](ContextoDoDialogoPtr ctx) {
    return construirDialogoDeConfirmacao(std::move(ctx), titulo, mensagem, rotuloDeConfirmar, opcoes);
  };
  auto tarefa = mostrarDialogo(contexto, construtor);
  std::any valor = co_await tarefa;
  auto* b = std::any_cast<bool>(&valor);
  co_return b && *b;
}

}  // namespace narvo::ui_kit
