/*
 * Draws the sign-in and sign-up screen: a scrolling form column and, when the window is wide
 * enough, a divider and a QR sign-in panel beside it. The form's rules live in a state object;
 * fields and buttons call into it, and atualizar projects its values back onto the widgets, also
 * when the auth provider notifies. Sizes that depend on the zoom are registered as closures
 * through escalar, and seguirZoom replays them after a scale change. The view places its three
 * children itself in on_size_allocate, which also decides whether the QR panel shows. The
 * blocked-account banner at the end is one of the notices above the fields.
 */
#include "app/account/ui/tela_de_entrada.hpp"

#include <glibmm/main.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/viewport.h>
#include <gtkmm/window.h>

#include <chrono>
#include <cmath>
#include <ctime>

#include "app/account/dialogos_de_conta.hpp"
#include "app/account/email_input_formatter.hpp"
#include "app/account/ui/dialogos_da_conta.hpp"
#include "app/account/ui/medidor_de_forca_da_senha.hpp"
#include "app/account/ui/painel_de_login_por_qr.hpp"
#include "app/catalogue/xtream_provider.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/l10n/localized_text.hpp"
#include "app/shell/janela_desktop.hpp"
#include "app/ui_kit/cores.hpp"
#include "app/ui_kit/link_externo.hpp"
#include "app/ui_kit/ui/aviso_em_linha.hpp"
#include "app/ui_kit/ui/botao_desktop.hpp"
#include "app/ui_kit/ui/botoes.hpp"
#include "app/ui_kit/ui/campo_de_texto_desktop.hpp"
#include "app/ui_kit/ui/descarte_de_filhos.hpp"
#include "app/ui_kit/ui/desenho.hpp"
#include "app/ui_kit/ui/desktop_navigator.hpp"
#include "app/ui_kit/ui/documento_legal_tela.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"
#include "app/ui_kit/ui/link_de_texto.hpp"
#include "app/ui_kit/ui/logo_animado.hpp"
#include "app/ui_kit/ui/logo_circular.hpp"
#include "engine/startup_trace.hpp"

namespace narvo::account {

using M = l10n::GeneratedMessages;

using ui_kit::BotaoDesktop;
using ui_kit::CampoDeTextoDesktop;
using ui_kit::ButtonOptions;
using ui_kit::FieldOptions;
using ui_kit::VarianteDoBotao;
using Campo = EntradaDeConta::Campo;

namespace {

// Both sizes are unscaled; they pass through core::scaledPx where they are used, so don't scale
// them here as well.
constexpr int kLarguraDoCartao = 420;
constexpr int kFolgaDaDivisoria = 64;

// The button is managed, so it belongs to the container it is packed into; the caller has to pack
// it.
BotaoDesktop* botaoDaEntrada(const std::string& nome, ButtonOptions o) {
  auto* b = Gtk::manage(new BotaoDesktop(std::move(o)));
  b->set_name(nome);
  return b;
}

// Puts a new button in the slot of the old one (its label depends on the mode).
BotaoDesktop* trocarBotao(Gtk::Box& linha, BotaoDesktop* antigo, BotaoDesktop* novo) {
  // Not deleted here: the old one may be the button whose press changed the mode.
  if (antigo) ui_kit::discardChild(linha, *antigo);
  // The button's own expanded option picks the packing: the submit button fills its row, the mode
  // button keeps its natural width. The explicit show is needed because the constructor's show_all
  // has already run when atualizar creates these buttons.
  linha.pack_start(*novo, novo->opcoesDoBotao().expanded ? Gtk::PACK_EXPAND_WIDGET : Gtk::PACK_SHRINK);
  novo->show();
  return novo;
}

void esvaziar(Gtk::Box& caixa) { ui_kit::discardChildren(caixa); }

// xalign centres the text block as a whole, while justify centres the lines of a wrapped text
// against each other; a notice of several lines needs both.
void centrar(Gtk::Label& r) {
  r.set_xalign(0.5);
  r.set_justify(Gtk::JUSTIFY_CENTER);
}

// The divider between the form and the QR panel: white at 8 %.
class Divisoria : public Gtk::DrawingArea {
 protected:
  // Fills whatever area it gets; the line is one pixel wide because on_size_allocate hands it that
  // width.
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    cr->set_source_rgba(1, 1, 1, 0.08);
    cr->paint();
    return true;
  }
};

// tm_year counts from 1900, so a value of 125 gives "2025". The year is that of the local time
// zone and is read once, when the footer is built.
std::string anoAtual() {
  std::time_t agora = std::time(nullptr);
  std::tm local{};
  localtime_r(&agora, &local);
  return std::to_string(local.tm_year + 1900);
}

}  // namespace

// The order matters: the state needs auth_, montarCartao asks the state whether Google sign-in is
// on, and atualizar needs the finished widgets. Without an AuthProvider in scope the constructor
// throws before any of that.
TelaDeEntrada::TelaDeEntrada(OpcoesDaTelaDeEntrada opcoes)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0),
      auth_(ui_kit::scopeOf(this).findOrNull<AuthProvider>()),
      textoDoEmail_(Gtk::EntryBuffer::create()),
      textoDaSenha_(Gtk::EntryBuffer::create()),
      textoDaConfirmacao_(Gtk::EntryBuffer::create()),
      cartao_(Gtk::ORIENTATION_VERTICAL, core::scaledPx(14)),
      avisos_(Gtk::ORIENTATION_VERTICAL, core::scaledPx(10)),
      linhaDaConfirmacao_(Gtk::ORIENTATION_VERTICAL, core::scaledPx(14)),
      aguardandoGoogle_(Gtk::ORIENTATION_HORIZONTAL, core::scaledPx(6)) {
  set_name("tela_de_entrada");
  engine::markStartup("sign-in-building");
  if (!auth_) throw std::logic_error("TelaDeEntrada needs an AuthProvider in the provider scope");
  estado_ = std::make_unique<EntradaDeConta>(*auth_, opcoes.google);
  // The state knows no widgets: it reports changes, asks for focus and requests the two extra
  // dialogs through these callbacks. They capture this, which is why the destructor drops the
  // state before the members go.
  estado_->aoMudar = [this] { atualizar(); };
  estado_->focar = [this](Campo c) { focar(c); };
  estado_->passoDeSegundoFator = [this] { return passoDeSegundoFator(this); };
  estado_->passoDeSenhaNova = [this] { return passoDeSenhaNova(this); };
  if (opcoes.google) {
    // A caller's factory replaces the loopback sign-in, for example to run without a browser. It
    // is moved out of opcoes, so it can't be used again below this line.
    estado_->criarGoogle = opcoes.criarGoogle ? std::move(opcoes.criarGoogle) : [](std::function<void()> aoReceber) {
      GoogleLoopbackSignIn::Dependencies d;
      d.openUrl = [](std::string url) { return ui_kit::abrirLinkExterno(std::move(url)); };
      d.onCodeReceived = std::move(aoReceber);
      return std::make_shared<GoogleLoopbackSignIn>(std::move(d));
    };
    // The window is looked up once and may be missing; the callback then does nothing and the
    // sign-in goes on without raising the window.
    auto janela = ui_kit::scopeOf(this).findOrNull<shell::JanelaDesktop>();
    estado_->trazerParaFrente = [janela] {
      if (janela) core::detach(janela->trazerParaFrente(), "TelaDeEntrada.trazerParaFrente");
    };
  }

  montarCartao();

  // With no horizontal scrolling the column asks for the card's full width, and
  // get_preferred_width_vfunc passes that on as the screen's minimum. Only the height can scroll.
  coluna_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  coluna_.set_shadow_type(Gtk::SHADOW_NONE);
  ui_kit::estiloProprio(coluna_, "background-color: transparent;");
  auto* centro = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
  // The box expands to the visible height and is centred in it, so a short form sits in the middle
  // and a tall one scrolls from its top.
  centro->set_valign(Gtk::ALIGN_CENTER);
  centro->set_vexpand(true);
  cartao_.set_halign(Gtk::ALIGN_CENTER);
  escalar([this] { cartao_.set_margin_top(core::scaledPx(40)); });
  escalar([this] { cartao_.set_margin_bottom(core::scaledPx(40)); });
  escalar([this] { cartao_.set_margin_start(core::scaledPx(24)); });
  escalar([this] { cartao_.set_margin_end(core::scaledPx(24)); });
  centro->pack_start(cartao_, Gtk::PACK_SHRINK);
  coluna_.add(*centro);
  // A Gtk::Box can't scroll by itself, so the scrolled window wraps it in a viewport of its own.
  // That viewport is made transparent too, or its background could cover the gradient painted in
  // on_draw.
  if (auto* vista = dynamic_cast<Gtk::Viewport*>(coluna_.get_child())) {
    vista->set_shadow_type(Gtk::SHADOW_NONE);
    ui_kit::estiloProprio(*vista, "background-color: transparent;");
  }
  pack_start(coluna_, true, true);

  divisoria_ = Gtk::manage(new Divisoria());
  divisoria_->set_name("entrada_divisoria");
  pack_start(*divisoria_, Gtk::PACK_SHRINK);

  // The cloud pull of the server accounts after a QR sign-in.
  std::function<core::Task<void>()> sincronizar;
  // Without an XtreamProvider in scope the function stays empty, and the panel is built with an
  // empty function.
  if (auto xtream = ui_kit::scopeOf(this).findOrNull<catalogue::XtreamProvider>())
    sincronizar = [xtream] { return xtream->syncAccountsFromCloud(); };
  qr_ = Gtk::manage(new PainelDeLoginPorQr(std::move(sincronizar)));
  pack_start(*qr_, Gtk::PACK_SHRINK);

  // Connected once the widgets exist, because a notification leads straight into atualizar.
  ligacao_ = ui_kit::NotifierConnection(*auth_, auth_->addListener([this] { atualizar(); }));
  // escalar has applied the sizes at the current scale already, so this records that scale and the
  // first layout doesn't replay them for nothing.
  escalaAplicada_ = core::currentUiScale();
  show_all();
  atualizar();
}

TelaDeEntrada::~TelaDeEntrada() {
  // Disconnected first, so a change in the provider during teardown can't call atualizar on a view
  // that is going away.
  ligacao_.disconnect();
  // The state goes first: a running Google attempt is cancelled and no late result touches
  // the widgets.
  estado_.reset();
}

// The packing order is the order on screen: logo, titles, notices, fields, Google, footer. The
// notice box and the submit row start out empty and are filled by atualizar.
void TelaDeEntrada::montarCartao() {
  // The constructor gave these boxes a spacing for the scale at that moment; repeating it in a
  // registered closure is what lets it follow a later zoom.
  escalar([this] {
    cartao_.set_size_request(core::scaledPx(kLarguraDoCartao), -1);
    cartao_.set_spacing(core::scaledPx(14));
    avisos_.set_spacing(core::scaledPx(10));
    linhaDaConfirmacao_.set_spacing(core::scaledPx(14));
  });

  auto* cabecalho = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, core::scaledPx(12)));
  cabecalho->pack_start(*Gtk::manage(new ui_kit::LogoCircular(40)), Gtk::PACK_SHRINK);
  auto* marca = rotulo("Narvo Player", ui_kit::paleta::textoClaro, 17, 600);
  marca->set_valign(Gtk::ALIGN_CENTER);
  cabecalho->pack_start(*marca, Gtk::PACK_SHRINK);
  escalar([cabecalho] { cabecalho->set_margin_bottom(core::scaledPx(10)); });
  cartao_.pack_start(*cabecalho, Gtk::PACK_SHRINK);

  auto* titulos = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, core::scaledPx(6)));
  titulo_.set_name("entrada_titulo");
  titulo_.set_xalign(0);
  titulo_.set_line_wrap(true);
  // The natural width of one character keeps a long title from widening the card; the text wraps
  // within the card's width instead. The subtitle and the notices below use the same setting.
  titulo_.set_max_width_chars(1);
  estilo(titulo_, ui_kit::paleta::textoClaro, 28, 700);
  subtitulo_.set_xalign(0);
  subtitulo_.set_line_wrap(true);
  subtitulo_.set_max_width_chars(1);
  estilo(subtitulo_, ui_kit::paleta::textoSuave, 13.5);
  titulos->pack_start(titulo_, Gtk::PACK_SHRINK);
  titulos->pack_start(subtitulo_, Gtk::PACK_SHRINK);
  escalar([titulos] { titulos->set_margin_bottom(core::scaledPx(6)); });
  cartao_.pack_start(*titulos, Gtk::PACK_SHRINK);

  avisos_.set_name("entrada_avisos");
  // Keeps the constructor's show_all from showing an empty notice box; atualizar makes it visible
  // when there is something in it.
  avisos_.set_no_show_all(true);
  cartao_.pack_start(avisos_, Gtk::PACK_SHRINK);
  montarCampos();
  montarGoogle();
  montarRodape();
}

// Email, password, confirmation with the strength meter, "forgot password", the submit row.
void TelaDeEntrada::montarCampos() {
  // The three fields follow one pattern: the view owns the text buffer, onChanged copies typed
  // text into the state, and sincronizar writes the state's text back into the buffer.
  FieldOptions e;
  e.controller = textoDoEmail_;
  e.label = l10n::localizedOr(&M::emailLabel, "E-mail");
  e.prefixIcon = "mail_outline";
  e.autofocus = true;
  e.purpose = Gtk::INPUT_PURPOSE_EMAIL;
  // Spaces never reach the field and capitals become lower case while typing.
  e.formatter = [](const std::string& texto) { return EmailInputFormatter::format({texto}).text; };
  e.onChanged = [this](const std::string& texto) {
    // sincronizando_ is true while atualizar writes to the buffer. Without the check that write
    // would come back into the state as if the user had typed it.
    if (!sincronizando_) estado_->definirEmail(texto);
  };
  e.onSubmitted = [this](const std::string&) { estado_->enterNoCampo(Campo::email); };
  email_ = Gtk::manage(new CampoDeTextoDesktop(e));
  email_->set_name("entrada_email");
  cartao_.pack_start(*email_, Gtk::PACK_SHRINK);

  FieldOptions s;
  s.controller = textoDaSenha_;
  s.label = l10n::localizedOr(&M::passwordLabel, "Senha");
  s.prefixIcon = "lock_outline";
  s.password = true;
  s.onChanged = [this](const std::string& texto) {
    if (!sincronizando_) estado_->definirSenha(texto);
  };
  // What Enter does is decided by the state, which is told the field it came from; the view moves
  // the focus only when the state calls focar.
  s.onSubmitted = [this](const std::string&) { estado_->enterNoCampo(Campo::senha); };
  senha_ = Gtk::manage(new CampoDeTextoDesktop(s));
  senha_->set_name("entrada_senha");
  cartao_.pack_start(*senha_, Gtk::PACK_SHRINK);

  FieldOptions c;
  c.controller = textoDaConfirmacao_;
  c.label = l10n::localizedOr(&M::confirmPasswordLabel, "Confirmar Senha");
  c.prefixIcon = "lock_outline";
  c.password = true;
  c.onChanged = [this](const std::string& texto) {
    if (!sincronizando_) estado_->definirConfirmacao(texto);
  };
  c.onSubmitted = [this](const std::string&) { estado_->enterNoCampo(Campo::confirmacao); };
  confirmacao_ = Gtk::manage(new CampoDeTextoDesktop(c));
  confirmacao_->set_name("entrada_confirmacao");
  linhaDaConfirmacao_.pack_start(*confirmacao_, Gtk::PACK_SHRINK);
  // The meter shares the confirmation's row, so one set_visible in atualizar shows or hides both
  // with the mode.
  medidor_ = Gtk::manage(new MedidorDeForcaDaSenha());
  linhaDaConfirmacao_.pack_start(*medidor_, Gtk::PACK_SHRINK);
  linhaDaConfirmacao_.show_all();
  // Comes after show_all, which would otherwise skip the row and leave the field and the meter
  // inside it hidden.
  linhaDaConfirmacao_.set_no_show_all(true);
  cartao_.pack_start(linhaDaConfirmacao_, Gtk::PACK_SHRINK);

  ButtonOptions esqueci;
  esqueci.label = l10n::localizedOr(&M::forgotPasswordAction, "Esqueci minha senha");
  esqueci.variant = VarianteDoBotao::fantasma;
  esqueci.compact = true;
  // The sender holds its own copy of auth_ and not this, so running it doesn't depend on the view.
  // The dialog starts with the address typed so far.
  esqueci.onPressed = [this] {
    EnvioDaSenhaEsquecida envio = [auth = auth_](std::string email) { return auth->api().forgotPassword(std::move(email)); };
    core::detach(mostrarDialogoDeSenhaEsquecida(this, std::move(envio), estado_->email()), "TelaDeEntrada.esqueci");
  };
  esqueci_ = botaoDaEntrada("entrada_esqueci_a_senha", esqueci);
  esqueci_->set_halign(Gtk::ALIGN_END);
  esqueci_->set_no_show_all(true);
  cartao_.pack_start(*esqueci_, Gtk::PACK_SHRINK);

  auto* linhaDoEnviar = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
  // atualizar finds this row by its name to place the first submit button, so the string has to
  // match the one there.
  linhaDoEnviar->set_name("entrada_linha_do_enviar");
  escalar([linhaDoEnviar] { linhaDoEnviar->set_margin_top(core::scaledPx(4)); });
  cartao_.pack_start(*linhaDoEnviar, Gtk::PACK_SHRINK);
}

// The Google button and its waiting line, when Google sign-in is on.
void TelaDeEntrada::montarGoogle() {
  // google_ stays null on this path, which is what atualizar tests before it touches the button or
  // the waiting line.
  if (!estado_->googleLigado()) return;
  ButtonOptions g;
  g.label = l10n::localizedOr(&M::signInWithGoogleAction, "Entrar com Google");
  g.icon = "account_circle";
  g.variant = VarianteDoBotao::secundario;
  g.expanded = true;
  // No onPressed is set here: atualizar assigns the action, because it depends on whether a submit
  // is running.
  google_ = botaoDaEntrada("entrada_google", g);
  cartao_.pack_start(*google_, Gtk::PACK_SHRINK);

  aguardandoGoogle_.set_name("entrada_google_aguardando");
  auto* espera = rotulo(
      l10n::localizedOr(&M::googleSignInFinishInBrowser,
                        "Conclua o login com o Google na janela do navegador que abrimos e depois volte para cá."),
      ui_kit::paleta::textoSuave, 12.5);
  espera->set_max_width_chars(1);
  espera->set_hexpand(true);
  aguardandoGoogle_.pack_start(*espera, true, true);
  ButtonOptions denovo;
  denovo.label = l10n::localizedOr(&M::retryAction, "Tentar Novamente");
  denovo.variant = VarianteDoBotao::fantasma;
  denovo.compact = true;
  // Both buttons in this line act on an attempt that is already waiting for the browser: this one
  // starts over, the next one gives up.
  denovo.onPressed = [this] { core::detach(estado_->tentarGoogleDeNovo(), "TelaDeEntrada.google"); };
  aguardandoGoogle_.pack_start(*botaoDaEntrada("entrada_google_tentar_de_novo", denovo), Gtk::PACK_SHRINK);
  ButtonOptions cancelar;
  cancelar.label = l10n::localizedOr(&M::cancelAction, "Cancelar");
  cancelar.variant = VarianteDoBotao::fantasma;
  cancelar.compact = true;
  cancelar.onPressed = [this] { estado_->cancelarGoogle(); };
  aguardandoGoogle_.pack_start(*botaoDaEntrada("entrada_google_cancelar", cancelar), Gtk::PACK_SHRINK);
  aguardandoGoogle_.show_all();
  aguardandoGoogle_.set_no_show_all(true);
  cartao_.pack_start(aguardandoGoogle_, Gtk::PACK_SHRINK);

}

// The mode switch line, the legal notice with its links and the footer note.
void TelaDeEntrada::montarRodape() {
  auto* linhaDoModo = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, core::scaledPx(4)));
  linhaDoModo->set_name("entrada_linha_do_modo");
  linhaDoModo->set_halign(Gtk::ALIGN_CENTER);
  // The limit of two lines takes effect only together with wrapping and ellipsizing, so the three
  // calls belong together. The width cap of 36 characters leaves room for the mode button beside
  // the text.
  perguntaDoModo_.set_lines(2);
  perguntaDoModo_.set_line_wrap(true);
  perguntaDoModo_.set_ellipsize(Pango::ELLIPSIZE_END);
  perguntaDoModo_.set_max_width_chars(36);
  estilo(perguntaDoModo_, ui_kit::paleta::textoSuave, 13);
  linhaDoModo->pack_start(perguntaDoModo_, Gtk::PACK_SHRINK);
  escalar([linhaDoModo] { linhaDoModo->set_margin_top(core::scaledPx(4)); });
  cartao_.pack_start(*linhaDoModo, Gtk::PACK_SHRINK);

  auto* legal = rotulo(l10n::localizedOr(&M::signInTermsNotice,
                                         "Ao entrar, você concorda com os Termos de Uso e a Política de Privacidade."),
                       ui_kit::paleta::textoSuave, 12);
  centrar(*legal);
  legal->set_max_width_chars(1);
  escalar([legal] { legal->set_margin_top(core::scaledPx(10)); });
  cartao_.pack_start(*legal, Gtk::PACK_SHRINK);
  auto* links = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, core::scaledPx(8)));
  links->set_halign(Gtk::ALIGN_CENTER);
  // Takes the factory and not a finished page, so a document is built only when its link is
  // pressed. The name is kept as a bare pointer, which holds for string literals such as the two
  // passed below. Without a navigator above this view the press does nothing.
  auto empurrar = [this](const char* nome, std::unique_ptr<ui_kit::DocumentoLegalTela> (*tela)(std::filesystem::path)) {
    return [this, nome, tela] {
      if (auto* nav = ui_kit::DesktopNavigator::of(this)) nav->push(nome, tela({}));
    };
  };
  auto* termos = Gtk::manage(new ui_kit::LinkDeTexto(l10n::localizedOr(&M::termsOfUseTitle, "Termos de Uso"),
                                                     empurrar("termos", &ui_kit::telaDeTermos)));
  termos->set_name("entrada_termos");
  links->pack_start(*termos, Gtk::PACK_SHRINK);
  auto* ponto = Gtk::manage(new Gtk::Label("·"));
  estilo(*ponto, ui_kit::paleta::textoSuave, 12);
  links->pack_start(*ponto, Gtk::PACK_SHRINK);
  auto* privacidade =
      Gtk::manage(new ui_kit::LinkDeTexto(l10n::localizedOr(&M::privacyPolicyTitle, "Política de Privacidade"),
                                          empurrar("privacidade", &ui_kit::telaDePrivacidade)));
  privacidade->set_name("entrada_privacidade");
  links->pack_start(*privacidade, Gtk::PACK_SHRINK);
  cartao_.pack_start(*links, Gtk::PACK_SHRINK);

  const std::string ano = anoAtual();
  auto* nota = rotulo(l10n::localizedOr(&M::noProviderAffiliationNotice,
                                        "Não temos parceria nem afiliação com provedores de listas ou canais.") +
                          "\n" +
                          l10n::localizedOr([&](const l10n::AppLocalizations& m) { return m.copyrightFooter(ano); },
                                            "© " + ano + " Narvo Player. Todos os direitos reservados."),
                      ui_kit::paleta::textoApagado, 11);
  centrar(*nota);
  nota->set_max_width_chars(1);
  escalar([nota] { nota->set_margin_top(core::scaledPx(6)); });
  cartao_.pack_start(*nota, Gtk::PACK_SHRINK);
}

// Runs the closure at once for the current scale and keeps it for later zoom changes. The list is
// never pruned and the closures hold plain pointers or references, so register only widgets that
// live as long as the view. The notices and the two swapped buttons are replaced while it runs and
// must stay out.
void TelaDeEntrada::escalar(std::function<void()> aplicar) {
  aplicar();
  escalas_.push_back(std::move(aplicar));
}

// The label is captured by reference, so it has to be a member or a child that stays in the card
// for the life of the view.
void TelaDeEntrada::estilo(Gtk::Label& r, ui_kit::Cor cor, double tamanho, int peso) {
  escalar([&r, cor, tamanho, peso] { ui_kit::estiloDoTexto(r, cor, tamanho, peso); });
}

// Created without a style on purpose: estilo sets it right after and registers it, so the label
// follows the zoom.
Gtk::Label* TelaDeEntrada::rotulo(const std::string& texto, ui_kit::Cor cor, double tamanho, int peso) {
  auto* r = ui_kit::rotuloComEstilo(texto, std::nullopt);
  estilo(*r, cor, tamanho, peso);
  return r;
}

// Going from 1.0 to 1.25 gives a difference of 0.25 and replays the closures; a second call at
// 1.25 gives 0 and returns. The tolerance of 1e-9 absorbs rounding in the floating-point scale.
void TelaDeEntrada::seguirZoom() {
  const double escala = core::currentUiScale();
  if (std::abs(escala - escalaAplicada_) < 1e-9) return;
  escalaAplicada_ = escala;
  for (const auto& aplicar : escalas_) aplicar();
  queue_resize();
}

// Equal text is left alone, since replacing it would disturb the caret while the user types. The
// flag surrounds set_text because the buffer signals the change during that call, and the
// onChanged handlers check it there.
void TelaDeEntrada::sincronizar(const Glib::RefPtr<Gtk::EntryBuffer>& buffer, const std::string& texto) {
  if (buffer->get_text() == texto) return;
  sincronizando_ = true;
  buffer->set_text(texto);
  sincronizando_ = false;
}

void TelaDeEntrada::atualizar() {
  // unique_ptr::reset clears the pointer before it destroys the object, so a change reported while
  // the state is being torn down ends here.
  if (!estado_) return;
  const bool criar = estado_->modo() == ModoDeEntrada::criar;
  // Compared before modoMostrado_ is overwritten; the buttons and the final resize below depend on
  // this result.
  const bool modoMudou = modoMostrado_ != estado_->modo();
  modoMostrado_ = estado_->modo();

  titulo_.set_text(criar ? l10n::localizedOr(&M::joinAppTitle, "Crie sua conta")
                         : l10n::localizedOr(&M::signInToAccountTitle, "Entre na sua conta"));
  subtitulo_.set_text(
      criar ? l10n::localizedOr(&M::signUpEmailHint,
                                "Use um e-mail que você acessa. É com ele que você entra na TV e no celular.")
            : l10n::localizedOr(&M::signInMethodsHint,
                                "Use seu e-mail e senha ou entre pelo celular com o QR code ao lado."));

  // The notices: success, the blocked banner, error (only rebuilt when one changed).
  const bool bloqueio = estado_->mostrarBloqueio();
  // An update that changes none of the three leaves the notice widgets in place, so text the user
  // has selected in a message stays selected.
  if (estado_->sucesso() != sucessoMostrado_ || estado_->erro() != erroMostrado_ || bloqueio != bloqueioMostrado_) {
    sucessoMostrado_ = estado_->sucesso();
    erroMostrado_ = estado_->erro();
    bloqueioMostrado_ = bloqueio;
    esvaziar(avisos_);
    if (sucessoMostrado_) {
      auto* aviso = ui_kit::AvisoEmLinha::sucesso(*sucessoMostrado_);
      aviso->set_name("entrada_sucesso");
      aviso->mensagem().set_selectable(true);
      avisos_.pack_start(*aviso, Gtk::PACK_SHRINK);
    }
    if (bloqueio) {
      // Dereferences the provider's blocked account, so it relies on mostrarBloqueio being true
      // only while there is one.
      auto* banner = Gtk::manage(new AvisoDeContaBloqueada(*auth_->blockedAccount()));
      banner->show_all();
      avisos_.pack_start(*banner, Gtk::PACK_SHRINK);
    }
    if (erroMostrado_) {
      auto* aviso = ui_kit::AvisoEmLinha::erro(*erroMostrado_);
      aviso->set_name("entrada_erro");
      aviso->mensagem().set_selectable(true);
      avisos_.pack_start(*aviso, Gtk::PACK_SHRINK);
    }
    // An empty box that stayed visible would still take up the card's spacing, so it is hidden
    // when there is no notice.
    avisos_.set_visible(sucessoMostrado_ || bloqueio || erroMostrado_);
  }

  sincronizar(textoDoEmail_, estado_->email());
  sincronizar(textoDaSenha_, estado_->senha());
  sincronizar(textoDaConfirmacao_, estado_->confirmacao());
  // An empty string stands for no error, so a message from an earlier attempt disappears once the
  // state drops it.
  email_->definirErro(estado_->erroDoEmail().value_or(""));
  senha_->definirErro(estado_->erroDaSenha().value_or(""));
  confirmacao_->definirErro(estado_->erroDaConfirmacao().value_or(""));
  linhaDaConfirmacao_.set_visible(criar);
  medidor_->definirSenha(estado_->senha());
  // The reverse of the confirmation row: a forgotten password makes sense only when signing in to
  // an existing account.
  esqueci_->set_visible(!criar);

  // Read before the swap, while the old button still has a parent. On the first run there is no
  // button, the result is null, and the row is searched for by name below.
  auto* linhaDoEnviar = dynamic_cast<Gtk::Box*>(enviar_ ? enviar_->get_parent() : nullptr);
  if (!enviar_ || modoMudou) {
    ButtonOptions o;
    o.label = criar ? l10n::localizedOr(&M::signUpAction, "Cadastrar") : l10n::localizedOr(&M::signInAction, "Entrar");
    o.expanded = true;
    o.onPressed = [this] { core::detach(estado_->enviar(), "TelaDeEntrada.enviar"); };
    if (!linhaDoEnviar) {
      for (Gtk::Widget* w : cartao_.get_children())
        if (w->get_name() == "entrada_linha_do_enviar") linhaDoEnviar = dynamic_cast<Gtk::Box*>(w);
    }
    enviar_ = trocarBotao(*linhaDoEnviar, enviar_, botaoDaEntrada("entrada_enviar", o));

    ButtonOptions m;
    // Names the mode the button leads to, not the current one: while creating an account it reads
    // "Entrar".
    m.label = criar ? l10n::localizedOr(&M::signInAction, "Entrar") : l10n::localizedOr(&M::signUpAction, "Cadastrar");
    m.variant = VarianteDoBotao::fantasma;
    m.compact = true;
    m.onPressed = [this] {
      // The target is worked out from the state at the moment of the press, not from the mode in
      // which the button was built.
      estado_->trocarModo(estado_->modo() == ModoDeEntrada::entrar ? ModoDeEntrada::criar : ModoDeEntrada::entrar);
    };
    // The cast holds because montarRodape packs the label directly into that Gtk::Box; an extra
    // container between them would break it.
    auto* linhaDoModo = static_cast<Gtk::Box*>(perguntaDoModo_.get_parent());
    trocarModo_ = trocarBotao(*linhaDoModo, trocarModo_, botaoDaEntrada("entrada_trocar_modo", m));
    perguntaDoModo_.set_text(criar ? l10n::localizedOr(&M::alreadyHaveAccountPrompt, "Já tem conta?")
                                   : l10n::localizedOr(&M::noAccountYetPrompt, "Ainda não tem conta?"));
  }
  // Comes after the swap, so a button created in this same call also gets the current busy state.
  enviar_->definirOcupado(estado_->ocupado());

  if (google_) {
    google_->definirOcupado(estado_->googleRodando());
    // While the state is busy the action is an empty function, so a Google attempt can't be
    // started from this button on top of a running submit.
    google_->definirAcao(estado_->ocupado() ? std::function<void()>()
                                            : [this] { core::detach(estado_->iniciarGoogle(), "TelaDeEntrada.google"); });
    aguardandoGoogle_.set_visible(estado_->aguardandoGoogle());
  }
  // Changing the mode shows or hides whole rows, and the new layout pass also asks the state again
  // whether the QR panel belongs beside the form.
  if (modoMudou) queue_resize();
}

// Anything other than email and senha falls through to the confirmation field, so a new Campo
// value needs a branch of its own.
void TelaDeEntrada::focar(Campo campo) {
  CampoDeTextoDesktop* alvo = campo == Campo::email ? email_ : campo == Campo::senha ? senha_ : confirmacao_;
  alvo->entrada().grab_focus();
}

// qrAoLado_ is the decision of the last layout; the mapped check adds that the panel is really on
// screen, which is false while the whole view is hidden.
bool TelaDeEntrada::painelDeQrVisivel() const { return qrAoLado_ && qr_->get_mapped(); }

bool TelaDeEntrada::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = get_allocated_width(), h = get_allocated_height();
  // For 1280 x 800 the centre is (640, 280) and the radius 960. The farthest corner is about 824
  // away, so the darkest tone isn't quite reached there.
  auto gradiente = Cairo::RadialGradient::create(w * 0.5, h * 0.35, 0, w * 0.5, h * 0.35, std::max(w, h) * 0.75);
  gradiente->add_color_stop_rgb(0, 0x1B / 255.0, 0x0A / 255.0, 0x0D / 255.0);
  gradiente->add_color_stop_rgb(1, 0x0B / 255.0, 0x0B / 255.0, 0x0D / 255.0);
  cr->set_source(gradiente);
  // Painted before the children, which are then drawn on top of it.
  cr->paint();
  // The children are laid out here, not by the box, so the box's own node has no size to draw.
  for (Gtk::Widget* filho : get_children()) propagate_draw(*filho, cr);
  engine::markStartup("sign-in-painted");
  return true;
}

// The form column alone decides the smallest size: the QR panel only joins when there is room.
void TelaDeEntrada::get_preferred_width_vfunc(int& minimo, int& natural) const {
  coluna_.get_preferred_width(minimo, natural);
}

// Form and panel stand side by side, so the taller one counts: 500 and 620 give 620. qrAoLado_
// comes from the last layout, so a panel that isn't shown adds nothing.
void TelaDeEntrada::get_preferred_height_vfunc(int& minimo, int& natural) const {
  coluna_.get_preferred_height(minimo, natural);
  if (qrAoLado_) {
    int m = 0, n = 0;
    qr_->get_preferred_height(m, n);
    minimo = std::max(minimo, m);
    natural = std::max(natural, n);
  }
}

// The width is ignored on purpose, so GTK gets the same answer with or without one.
void TelaDeEntrada::get_preferred_height_for_width_vfunc(int, int& minimo, int& natural) const {
  get_preferred_height_vfunc(minimo, natural);
}

// The base class's version isn't called, so nothing else positions the children: each one must
// either get an area here or be hidden through child visibility.
void TelaDeEntrada::on_size_allocate(Gtk::Allocation& area) {
  set_allocation(area);
  // The frame lays the page out again after a zoom change; the new sizes apply on the next turn,
  // outside this pass.
  if (std::abs(core::currentUiScale() - escalaAplicada_) >= 1e-9 && !zoomAgendado_) {
    // Several layout passes can come before the idle call runs; the flag keeps them from queuing
    // more than one.
    zoomAgendado_ = true;
    Glib::signal_idle().connect_once(
        [this, vivo = vida_.token()] {
          // The view may be gone when the idle call runs, so the token is checked before any
          // member is touched.
          if (!vivo) return;
          zoomAgendado_ = false;
          seguirZoom();
        },
        ui_kit::kAfterEventPriority);
  }
  // The width is converted to logical units first, so at a higher zoom the same window counts as
  // narrower and the panel gives way sooner.
  qrAoLado_ = estado_->mostrarPainelDeQr(core::logicalWidthFor(area.get_width()));
  // Hidden by child visibility: the panel unmaps (its timers stop) without a new layout pass.
  divisoria_->set_child_visible(qrAoLado_);
  qr_->set_child_visible(qrAoLado_);
  if (!qrAoLado_) {
    coluna_.size_allocate(area);
    return;
  }
  const int largura = area.get_width();
  // Splits the width 11 to 10 in favour of the form, multiplying first to keep the precision: 1260
  // gives 660 for the form, 1 for the divider and 599 for the panel.
  const int formulario = largura * 11 / 21;
  Gtk::Allocation a(area.get_x(), area.get_y(), formulario, area.get_height());
  coluna_.size_allocate(a);
  // Capped at half the height so that the two gaps never exceed it: at a height of 100 a gap of 64
  // becomes 50 and the divider's height is 0.
  const int folga = std::min(core::scaledPx(kFolgaDaDivisoria), area.get_height() / 2);
  Gtk::Allocation d(area.get_x() + formulario, area.get_y() + folga, 1, std::max(0, area.get_height() - 2 * folga));
  divisoria_->size_allocate(d);
  // The panel is centred in its share.
  int minimo = 0, natural = 0, minAlt = 0, natAlt = 0;
  // The width is settled first because the height depends on it. With 599 to share and a natural
  // width of 400 the panel gets 400 and starts at 660 + 1 + 99 = 760. If its natural size is
  // larger than the space, it is cut to the space.
  qr_->get_preferred_width(minimo, natural);
  const int resto = largura - formulario - 1;
  const int lq = std::min(resto, std::max(minimo, natural));
  qr_->get_preferred_height_for_width(lq, minAlt, natAlt);
  const int aq = std::min(area.get_height(), natAlt);
  Gtk::Allocation q(area.get_x() + formulario + 1 + (resto - lq) / 2, area.get_y() + (area.get_height() - aq) / 2, lq, aq);
  qr_->size_allocate(q);
}

using ui_kit::hex;

// A red box with an icon and the message for the blocked account. The text is fixed at
// construction, so a different message needs a new banner.
AvisoDeContaBloqueada::AvisoDeContaBloqueada(const core::BlockedAccountInfo& bloqueio)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, core::scaledPx(10)), texto_(core::blockedAccountMessage(bloqueio)) {
  set_name("aviso_de_bloqueio");
  // Tells GTK that the widget paints its own background, which on_draw does.
  set_app_paintable(true);
  auto* icone = ui_kit::criarIcone("block", 18);
  ui_kit::estiloDoTexto(*icone, hex(0xFFFFFF));
  icone->set_valign(Gtk::ALIGN_START);
  icone->set_margin_start(core::scaledPx(14));
  icone->set_margin_top(core::scaledPx(12));
  pack_start(*icone, Gtk::PACK_SHRINK);
  texto_.set_xalign(0);
  texto_.set_line_wrap(true);
  texto_.set_max_width_chars(1);
  texto_.set_margin_top(core::scaledPx(12));
  texto_.set_margin_bottom(core::scaledPx(12));
  texto_.set_margin_end(core::scaledPx(14));
  ui_kit::estiloDoTexto(texto_, hex(0xFFFFFF), 13);
  pack_start(texto_, true, true);
  show_all();
}

// The rounded background is filled first and the base class then draws the icon and the text over
// it; the other way round they would be covered.
bool AvisoDeContaBloqueada::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  ui_kit::caminhoArredondado(cr, 0, 0, get_allocated_width(), get_allocated_height(), core::scaled(8));
  ui_kit::definirCor(cr, hex(0xB3261E), 1);
  cr->fill();
  return Gtk::Box::on_draw(cr);
}

}  // namespace narvo::account
