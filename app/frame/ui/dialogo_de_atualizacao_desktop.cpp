#include "app/frame/ui/dialogo_de_atualizacao_desktop.hpp"

#include <utility>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/core/log/logger.hpp"
#include "app/frame/ui/dialogo_de_sincronizacao.hpp"
#include "app/shell/formatadores_de_exibicao.hpp"
#include "app/ui_kit/formatar_tamanho.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"
#include "app/ui_kit/ui/notifier_connection.hpp"
#include "app/ui_kit/ui/desktop_navigator.hpp"
#include "app/ui_kit/ui/tema_do_kit.hpp"

namespace narvo::frame {

using catalogue_data::EstadoDoCatalogo;
using catalogue_data::ResultadoDaAtualizacao;
using catalogue_data::TipoDeCatalogo;
using ui_kit::paleta::textoApagado;

DialogoDeAtualizacaoDesktop::Conteudo::Conteudo()
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      series(textosDaSincronizacao()->seriesTitle(), EstadoDoCatalogo::aguardando, std::nullopt),
      filmes(textosDaSincronizacao()->moviesTitle(), EstadoDoCatalogo::aguardando, std::nullopt),
      canais(textosDaSincronizacao()->channelsTitle(), EstadoDoCatalogo::aguardando, std::nullopt),
      dica(textosDaSincronizacao()->contentSyncKeepOpen()) {
  set_name("conteudo-da-sincronizacao");
  pack_start(series, Gtk::PACK_SHRINK);
  pack_start(filmes, Gtk::PACK_SHRINK);
  pack_start(canais, Gtk::PACK_SHRINK);
  barra.set_margin_top(core::scaledPx(14));
  pack_start(barra, Gtk::PACK_SHRINK);
  dica.set_xalign(0);
  dica.set_line_wrap(true);
  dica.set_max_width_chars(1);
  dica.set_margin_top(core::scaledPx(12));
  ui_kit::estiloDoTexto(dica, textoApagado, 12);
  pack_start(dica, Gtk::PACK_SHRINK);
  show_all();
  dica.set_no_show_all(true);
}

DialogoDeAtualizacaoDesktop::DialogoDeAtualizacaoDesktop(ui_kit::DialogContextPtr contexto, EstadoDaSincronizacao& estado,
                                                         RecargaDoConteudo recarregar, SyncDialogOptions opcoes)
    : DialogoDeAtualizacaoDesktop(contexto, estado, std::move(recarregar), opcoes, Gtk::manage(new Conteudo())) {}

DialogoDeAtualizacaoDesktop::DialogoDeAtualizacaoDesktop(ui_kit::DialogContextPtr contexto, EstadoDaSincronizacao& estado,
                                                         RecargaDoConteudo recarregar, SyncDialogOptions opcoes,
                                                         Conteudo* conteudo)
    : DialogoDesktop(contexto,
                     [&] {
                       ui_kit::DialogOptions d;
                       d.title = tituloDaSincronizacao(*textosDaSincronizacao(), std::nullopt);
                       d.content = conteudo;
                       d.maxWidth = 460;
                       d.icon = "sync";
                       d.closesOnEscape = false;
                       d.closeButton = false;
                       return d;
                     }()),
      contexto_(std::move(contexto)),
      estado_(estado),
      recarregar_(std::move(recarregar)),
      opcoes_(opcoes),
      c_(conteudo) {
  set_name("dialogo-de-sincronizacao");
  // Escape closes through fechar, and only once a result lets it (definirFechaComEscape).
  ligacao_ = ui_kit::NotifierConnection(estado_, estado_.addListener([this] { atualizar(); }));
  atualizar();
  core::detach(executar(), "DialogoDeAtualizacaoDesktop");
}

DialogoDeAtualizacaoDesktop::~DialogoDeAtualizacaoDesktop() { montado_.revoke(); }

const LinhaDoCatalogo& DialogoDeAtualizacaoDesktop::linha(TipoDeCatalogo tipo) const {
  switch (tipo) {
    case TipoDeCatalogo::series: return c_->series;
    case TipoDeCatalogo::filmes: return c_->filmes;
    case TipoDeCatalogo::canais: break;
  }
  return c_->canais;
}

core::Task<void> DialogoDeAtualizacaoDesktop::executar() {
  auto vivo = montado_.token();
  if (resultado_) limparResultado();
  ResultadoDaAtualizacao resultado = ResultadoDaAtualizacao::falhou;
  try {
    auto execucao = recarregar_ ? recarregar_() : core::Task<ResultadoDaAtualizacao>::fromValue(ResultadoDaAtualizacao::semConta);
    resultado = co_await execucao;
  } catch (...) {
    core::Logger::error("Atualização falhou", "DialogoDeAtualizacaoDesktop", std::current_exception(),
                        std::nullopt);
    resultado = ResultadoDaAtualizacao::falhou;
  }
  if (!vivo) co_return;
  switch (resultado) {
    case ResultadoDaAtualizacao::semConta: fechar(); co_return;
    case ResultadoDaAtualizacao::parcial:
    case ResultadoDaAtualizacao::falhou: guardarResultado(resultado); co_return;
    case ResultadoDaAtualizacao::sucesso: break;
  }
  guardarResultado(resultado);
  core::Clock& relogio = opcoes_.clock ? *opcoes_.clock : core::defaultClock();
  auto espera = core::delay(opcoes_.closeDelay, relogio);
  co_await espera;
  if (!vivo) co_return;
  fechar();
}

void DialogoDeAtualizacaoDesktop::fechar() {
  if (fechado_ || !contexto_) return;
  fechado_ = true;
  contexto_->close();
}

void DialogoDeAtualizacaoDesktop::limparResultado() {
  resultado_.reset();
  atualizar();
}

void DialogoDeAtualizacaoDesktop::guardarResultado(ResultadoDaAtualizacao resultado) {
  resultado_ = resultado;
  atualizar();
}

void DialogoDeAtualizacaoDesktop::atualizar() {
  auto t = textosDaSincronizacao();
  const auto& e = estado_.value();
  definirTitulo(tituloDaSincronizacao(*t, resultado_));
  definirSubtitulo(textoDaSincronizacao(*t, e, resultado_));
  const SyncIcon icone = iconeDaSincronizacao(resultado_);
  definirIcone(icone.name, icone.color);
  c_->series.definir(e.series, e.itensSeries);
  c_->filmes.definir(e.filmes, e.itensFilmes);
  c_->canais.definir(e.canais, e.itensCanais);
  const double progresso = e.progresso();
  if (progresso != progresso_) {
    progresso_ = progresso;
    ++repinturasDaBarra_;
    c_->barra.definirValor(progresso);
  }
  c_->dica.set_visible(!resultado_);
  definirFechaComEscape(podeFechar(resultado_));
  definirBotoes();
}

void DialogoDeAtualizacaoDesktop::definirBotoes() {
  if (botoesDe_ && *botoesDe_ == resultado_) return;
  botoesDe_ = resultado_;
  primario_ = secundario_ = nullptr;
  auto t = textosDaSincronizacao();
  std::vector<Gtk::Widget*> acoes;
  if (resultado_ == ResultadoDaAtualizacao::falhou) {
    ui_kit::ButtonOptions fecharBotao;
    fecharBotao.label = t->closeAction();
    fecharBotao.variant = ui_kit::VarianteDoBotao::fantasma;
    fecharBotao.onPressed = [this] { fechar(); };
    secundario_ = Gtk::manage(new ui_kit::BotaoDesktop(fecharBotao));
    secundario_->set_name("botao-fechar");
    ui_kit::ButtonOptions tentar;
    tentar.label = t->retryAction();
    tentar.autofocus = true;
    tentar.onPressed = [this] { core::detach(executar(), "DialogoDeAtualizacaoDesktop"); };
    primario_ = Gtk::manage(new ui_kit::BotaoDesktop(tentar));
    primario_->set_name("botao-tentar-de-novo");
    acoes = {secundario_, primario_};
  } else if (resultado_ == ResultadoDaAtualizacao::parcial) {
    ui_kit::ButtonOptions entendi;
    entendi.label = t->gotItAction();
    entendi.autofocus = true;
    entendi.onPressed = [this] { fechar(); };
    primario_ = Gtk::manage(new ui_kit::BotaoDesktop(entendi));
    primario_->set_name("botao-entendi");
    acoes = {primario_};
  }
  definirAcoes(std::move(acoes));
}

}  // namespace narvo::frame
