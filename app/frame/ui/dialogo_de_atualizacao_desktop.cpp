/*
 * Runs a content refresh and shows its course in a dialog with one row per list, a progress bar, a
 * hint and buttons that depend on the result. The constructor subscribes to the observed state,
 * paints once and starts executar. State changes and stored results both go through atualizar,
 * which redraws from estado_ and resultado_ and skips the parts that did not change. When the
 * refresh ends, executar closes the dialog or stores the result, and the retry button starts it
 * again.
 */
#include "app/frame/ui/dialogo_de_atualizacao_desktop.hpp"

#include <utility>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/core/log/logger.hpp"
#include "app/frame/ui/dialogo_de_sincronizacao.hpp"
#include "app/l10n/localized_text.hpp"
#include "app/shell/formatadores_de_exibicao.hpp"
#include "app/ui_kit/formatar_tamanho.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"
#include "app/ui_kit/ui/notifier_connection.hpp"
#include "app/ui_kit/ui/desktop_navigator.hpp"
#include "app/ui_kit/ui/tema_do_kit.hpp"

namespace narvo::frame {

using M = l10n::GeneratedMessages;

using catalogue_data::EstadoDoCatalogo;
using catalogue_data::ResultadoDaAtualizacao;
using catalogue_data::TipoDeCatalogo;
using ui_kit::paleta::textoApagado;

DialogoDeAtualizacaoDesktop::Conteudo::Conteudo()
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      series(l10n::localizedOr(&M::seriesTitle, "Séries de TV"), EstadoDoCatalogo::aguardando, std::nullopt),
      filmes(l10n::localizedOr(&M::moviesTitle, "Filmes"), EstadoDoCatalogo::aguardando, std::nullopt),
      canais(l10n::localizedOr(&M::channelsTitle, "Canais"), EstadoDoCatalogo::aguardando, std::nullopt),
      dica(l10n::localizedOr(&M::contentSyncKeepOpen, "Mantenha o app aberto até terminar.")) {
  set_name("conteudo-da-sincronizacao");
  pack_start(series, Gtk::PACK_SHRINK);
  pack_start(filmes, Gtk::PACK_SHRINK);
  pack_start(canais, Gtk::PACK_SHRINK);
  barra.set_margin_top(core::scaledPx(14));
  pack_start(barra, Gtk::PACK_SHRINK);
  dica.set_xalign(0);
  dica.set_line_wrap(true);
  // A natural width of one character lets the wrapped hint take the width it is given instead of
  // widening the dialog.
  dica.set_max_width_chars(1);
  dica.set_margin_top(core::scaledPx(12));
  ui_kit::estiloDoTexto(dica, textoApagado, 12);
  pack_start(dica, Gtk::PACK_SHRINK);
  show_all();
  // Set after show_all, so the hint starts visible, yet a later show_all cannot bring it back once
  // atualizar has hidden it for a result.
  dica.set_no_show_all(true);
}

// The frame options need the content before the base class is built, so it is made here and the
// private constructor hands the same pointer to the base and to c_.
DialogoDeAtualizacaoDesktop::DialogoDeAtualizacaoDesktop(ui_kit::DialogContextPtr contexto, EstadoDaSincronizacao& estado,
                                                         RecargaDoConteudo recarregar, SyncDialogOptions opcoes)
    : DialogoDeAtualizacaoDesktop(contexto, estado, std::move(recarregar), opcoes, Gtk::manage(new Conteudo())) {}

DialogoDeAtualizacaoDesktop::DialogoDeAtualizacaoDesktop(ui_kit::DialogContextPtr contexto, EstadoDaSincronizacao& estado,
                                                         RecargaDoConteudo recarregar, SyncDialogOptions opcoes,
                                                         Conteudo* conteudo)
    : DialogoDesktop(contexto,
                     [&] {
                       ui_kit::DialogOptions d;
                       d.title = tituloDaSincronizacao(l10n::currentLocalizations().get(), std::nullopt);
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
  // Fills the title, rows and buttons at once, without waiting for the first change of estado_.
  atualizar();
  core::detach(executar(), "DialogoDeAtualizacaoDesktop");
}

// Revoking the token makes an executar still suspended in the refresh or in the closing delay
// return when it resumes, before it touches a member of the destroyed dialog.
DialogoDeAtualizacaoDesktop::~DialogoDeAtualizacaoDesktop() { montado_.revoke(); }

// The channels row is returned after the switch, so every path yields a row.
const LinhaDoCatalogo& DialogoDeAtualizacaoDesktop::linha(TipoDeCatalogo tipo) const {
  switch (tipo) {
    case TipoDeCatalogo::series: return c_->series;
    case TipoDeCatalogo::filmes: return c_->filmes;
    case TipoDeCatalogo::canais: break;
  }
  return c_->canais;
}

// The token is taken before the first suspension, because the dialog can be destroyed while the
// refresh runs. It is tested after each co_await, before any member is used again.
core::Task<void> DialogoDeAtualizacaoDesktop::executar() {
  auto vivo = montado_.token();
  // Only a retry finds a result here. Clearing it repaints the dialog as running: the hint returns
  // and the old buttons go.
  if (resultado_) limparResultado();
  ResultadoDaAtualizacao resultado = ResultadoDaAtualizacao::falhou;
  try {
    // Without a reload function the run counts as semConta, which closes the dialog below.
    auto execucao = recarregar_ ? recarregar_() : core::Task<ResultadoDaAtualizacao>::fromValue(ResultadoDaAtualizacao::semConta);
    resultado = co_await execucao;
  } catch (...) {
    // An exception ends up as falhou, so the user gets the same retry button as for a reported
    // failure.
    core::Logger::error("Atualização falhou", "DialogoDeAtualizacaoDesktop", std::current_exception(),
                        std::nullopt);
    resultado = ResultadoDaAtualizacao::falhou;
  }
  if (!vivo) co_return;
  switch (resultado) {
    case ResultadoDaAtualizacao::semConta: fechar(); co_return;
    // Both leave the dialog open until the user acts; definirBotoes offers retry only for falhou.
    case ResultadoDaAtualizacao::parcial:
    case ResultadoDaAtualizacao::falhou: guardarResultado(resultado); co_return;
    case ResultadoDaAtualizacao::sucesso: break;
  }
  // Success stays on screen for closeDelay, 900 ms unless the options differ, and then the dialog
  // closes itself. If it was closed during the wait, fechado_ turns the last call into a no-op.
  guardarResultado(resultado);
  core::Clock& relogio = opcoes_.clock ? *opcoes_.clock : core::defaultClock();
  auto espera = core::delay(opcoes_.closeDelay, relogio);
  co_await espera;
  if (!vivo) co_return;
  fechar();
}

void DialogoDeAtualizacaoDesktop::fechar() {
  if (fechado_ || !contexto_) return;
  // Set before close(), so a call that comes back here while the dialog is closing does nothing.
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
  const l10n::AppLocalizationsPtr t = l10n::currentLocalizations();
  const auto& e = estado_.value();
  definirTitulo(tituloDaSincronizacao(t.get(), resultado_));
  definirSubtitulo(textoDaSincronizacao(t.get(), e, resultado_));
  const SyncIcon icone = iconeDaSincronizacao(resultado_);
  definirIcone(icone.name, icone.color);
  c_->series.definir(e.series, e.itensSeries);
  c_->filmes.definir(e.filmes, e.itensFilmes);
  c_->canais.definir(e.canais, e.itensCanais);
  const double progresso = e.progresso();
  // progresso_ starts at -1, so the first progress of 0 or more always reaches the bar; after that
  // only a changed value does.
  if (progresso != progresso_) {
    progresso_ = progresso;
    ++repinturasDaBarra_;
    c_->barra.definirValor(progresso);
  }
  c_->dica.set_visible(!resultado_);
  // Recomputed on every pass, since a retry clears the result and may take the right to close away
  // again.
  definirFechaComEscape(podeFechar(resultado_));
  definirBotoes();
}

void DialogoDeAtualizacaoDesktop::definirBotoes() {
  // The outer optional tells whether buttons were ever set, the inner one for which result. On the
  // first pass the outer is empty, so even "no result" goes through and sets an empty list. Later
  // progress changes with the same result stop here and keep the buttons and their focus.
  if (botoesDe_ && *botoesDe_ == resultado_) return;
  botoesDe_ = resultado_;
  primario_ = secundario_ = nullptr;
  std::vector<Gtk::Widget*> acoes;
  // No result and success both fall past the two branches and leave the dialog without buttons.
  if (resultado_ == ResultadoDaAtualizacao::falhou) {
    ui_kit::ButtonOptions fecharBotao;
    fecharBotao.label = l10n::localizedOr(&M::closeAction, "Fechar");
    fecharBotao.variant = ui_kit::VarianteDoBotao::fantasma;
    fecharBotao.onPressed = [this] { fechar(); };
    secundario_ = Gtk::manage(new ui_kit::BotaoDesktop(fecharBotao));
    secundario_->set_name("botao-fechar");
    ui_kit::ButtonOptions tentar;
    tentar.label = l10n::localizedOr(&M::retryAction, "Tentar Novamente");
    tentar.autofocus = true;
    tentar.onPressed = [this] { core::detach(executar(), "DialogoDeAtualizacaoDesktop"); };
    primario_ = Gtk::manage(new ui_kit::BotaoDesktop(tentar));
    primario_->set_name("botao-tentar-de-novo");
    acoes = {secundario_, primario_};
  } else if (resultado_ == ResultadoDaAtualizacao::parcial) {
    ui_kit::ButtonOptions entendi;
    entendi.label = l10n::localizedOr(&M::gotItAction, "Entendi");
    entendi.autofocus = true;
    entendi.onPressed = [this] { fechar(); };
    primario_ = Gtk::manage(new ui_kit::BotaoDesktop(entendi));
    primario_->set_name("botao-entendi");
    acoes = {primario_};
  }
  definirAcoes(std::move(acoes));
}

using catalogue_data::EstadoDoCatalogo;
using ui_kit::paleta::textoApagado;
using ui_kit::paleta::textoClaro;

LinhaDoCatalogo::LinhaDoCatalogo(std::string rotulo, EstadoDoCatalogo estado, std::optional<std::int64_t> itens)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, core::scaledPx(12)), estado_(estado), itens_(itens), rotulo_(rotulo) {
  set_margin_top(core::scaledPx(7));
  set_margin_bottom(core::scaledPx(7));
  marca_.set_size_request(core::scaledPx(20), core::scaledPx(20));
  marca_.set_valign(Gtk::ALIGN_CENTER);
  icone_ = ui_kit::criarIcone("radio_button_unchecked", 20);
  // Icon and spinner share marca_, and pintar shows one of them at a time. The spinner's 16 px
  // plus 2 px of margin on each side equals the icon's 20 px, so the row does not shift when they
  // swap.
  marca_.pack_start(*icone_, true, true);
  giro_.set_margin_start(core::scaledPx(2));
  giro_.set_margin_end(core::scaledPx(2));
  giro_.set_margin_top(core::scaledPx(2));
  giro_.set_margin_bottom(core::scaledPx(2));
  giro_.set_size_request(core::scaledPx(16), core::scaledPx(16));
  ui_kit::estiloProprio(giro_, "color: " + textoClaro.css() + ";");
  marca_.pack_start(giro_, true, true);
  pack_start(marca_, Gtk::PACK_SHRINK);
  rotulo_.set_xalign(0);
  rotulo_.set_line_wrap(true);
  rotulo_.set_lines(2);
  rotulo_.set_ellipsize(Pango::ELLIPSIZE_END);
  rotulo_.set_max_width_chars(1);
  pack_start(rotulo_, true, true);
  // Tabular figures give all digits the same width, which keeps the count steady while it changes.
  ui_kit::estiloProprio(contagem_, "color: " + textoApagado.css() + "; font-size: " +
                                       ui_kit::cssPxDeTexto(12, core::currentUiScale()) +
                                       "; font-feature-settings: \"tnum\";");
  pack_start(contagem_, Gtk::PACK_SHRINK);
  show_all();
  // The route's show_all must not bring back what pintar hid.
  icone_->set_no_show_all(true);
  giro_.set_no_show_all(true);
  contagem_.set_no_show_all(true);
  // Has to follow show_all, which would otherwise reveal both marks and an empty count.
  pintar();
}

void LinhaDoCatalogo::definir(EstadoDoCatalogo estado, std::optional<std::int64_t> itens) {
  if (estado == estado_ && itens == itens_) return;
  estado_ = estado;
  itens_ = itens;
  pintar();
}

// The icon's text is its name, so it serves as the mark. While downloading, the hidden icon still
// holds the name of the previous state, hence the test.
std::string LinhaDoCatalogo::marca() const { return estado_ == EstadoDoCatalogo::baixando ? "spinner" : icone_->get_text(); }

void LinhaDoCatalogo::pintar() {
  ++repinturas_;
  const bool baixando = estado_ == EstadoDoCatalogo::baixando;
  icone_->set_visible(!baixando);
  giro_.set_visible(baixando);
  if (baixando) giro_.start();
  else giro_.stop();
  switch (estado_) {
    case EstadoDoCatalogo::aguardando:
      icone_->set_text("radio_button_unchecked");
      ui_kit::estiloDoTexto(*icone_, textoApagado);
      break;
    case EstadoDoCatalogo::pronto:
      icone_->set_text("check");
      ui_kit::estiloDoTexto(*icone_, ui_kit::paleta::verdeDeSucesso);
      break;
    case EstadoDoCatalogo::falhou:
      icone_->set_text("error_outline");
      ui_kit::estiloDoTexto(*icone_, ui_kit::paleta::vermelhoDePerigo);
      break;
    case EstadoDoCatalogo::baixando: break;
  }
  ui_kit::estiloDoTexto(rotulo_, estado_ == EstadoDoCatalogo::aguardando ? textoApagado : textoClaro, 13.5);
  // Only an unknown count is hidden; zero is a known count and is shown.
  contagem_.set_visible(itens_.has_value());
  if (itens_) {
    auto t = l10n::currentLocalizations();
    contagem_.set_text(shell::formatarNumero(double(*itens_), 0, t ? t->localeName() : std::string("pt_BR")));
  }
}

}  // namespace narvo::frame
