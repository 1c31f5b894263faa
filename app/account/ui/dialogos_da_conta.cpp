#include "app/account/ui/dialogos_da_conta.hpp"

#include <glib-object.h>
#include <gtkmm/window.h>

#include <tuple>

#include "app/account/ui/pecas_da_conta.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/core/log/logger.hpp"
#include "app/ui_kit/cores.hpp"
#include "app/ui_kit/ui/botao_desktop.hpp"
#include "app/ui_kit/ui/botoes.hpp"
#include "app/ui_kit/ui/campo_de_texto_desktop.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"
#include "app/ui_kit/ui/notifier_connection.hpp"
#include "app/ui_kit/ui/desktop_messenger.hpp"

namespace narvo::account {

using ui_kit::BotaoDesktop;
using ui_kit::CampoDeTextoDesktop;
using ui_kit::DialogContextPtr;
using ui_kit::hex;
using ui_kit::ButtonOptions;
using ui_kit::FieldOptions;
using ui_kit::DialogOptions;
using ui_kit::VarianteDoBotao;

namespace {

constexpr ui_kit::Cor kVerdeDaInfo = hex(0x34C759);

BotaoDesktop* botaoDoDialogo(const std::string& nome, const std::string& rotulo, VarianteDoBotao variante) {
  ButtonOptions o;
  o.rotulo = rotulo;
  o.variante = variante;
  auto* b = Gtk::manage(new BotaoDesktop(o));
  b->set_name(nome);
  return b;
}

// Enabled with the action, or disabled.
void habilitar(BotaoDesktop& b, bool sim, std::function<void()> acao) { b.definirAcao(sim ? std::move(acao) : nullptr); }

Gtk::Label& rotuloDeErro(Gtk::Label& r, const std::string& nome) {
  r.set_name(nome);
  r.set_xalign(0);
  r.set_line_wrap(true);
  r.set_max_width_chars(1);
  r.set_no_show_all(true);
  ui_kit::estiloDoTexto(r, ui_kit::paleta::vermelhoDePerigo, 12.5);
  return r;
}

void mostrarErro(Gtk::Label& r, const std::optional<std::string>& erro) {
  r.set_text(erro.value_or(""));
  r.set_visible(erro.has_value());
}

// The AuthProvider the screens find in the widget tree; kept alive across a dialog.
std::shared_ptr<AuthProvider> authDe(Gtk::Widget* contexto) {
  return ui_kit::scopeOf(contexto).findOrNull<AuthProvider>();
}

// Tells whether a widget still exists after an await: a weak pointer that GObject clears.
class WidgetWatch {
 public:
  explicit WidgetWatch(Gtk::Widget* w) : alvo_(std::make_unique<gpointer>(w ? w->gobj() : nullptr)) {
    if (*alvo_) g_object_add_weak_pointer(G_OBJECT(*alvo_), alvo_.get());
  }
  ~WidgetWatch() {
    if (*alvo_) g_object_remove_weak_pointer(G_OBJECT(*alvo_), alvo_.get());
  }
  WidgetWatch(const WidgetWatch&) = delete;
  WidgetWatch& operator=(const WidgetWatch&) = delete;
  bool naTela() const { return *alvo_ && gtk_widget_get_mapped(GTK_WIDGET(*alvo_)); }

 private:
  std::unique_ptr<gpointer> alvo_;
};

// Shown with a barrier that a click outside does not close.
core::Task<std::any> mostrarSemDispensar(Gtk::Widget* contexto, std::function<Gtk::Widget*(DialogContextPtr)> construtor) {
  ui_kit::ShowDialogOptions opcoes;
  opcoes.barreiraDispensavel = false;
  return ui_kit::mostrarDialogo(contexto, std::move(construtor), opcoes);
}

template <class T>
std::optional<T> valorDe(const std::any& v) {
  if (const T* p = std::any_cast<T>(&v)) return *p;
  return std::nullopt;
}

}  // namespace

// ---- e-mail confirmation ----

TelaDeConfirmacaoDeEmail::TelaDeConfirmacaoDeEmail(DialogContextPtr contexto, AuthProvider& auth)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, core::scaledPx(12)),
      contexto_(std::move(contexto)),
      estado_(auth),
      codigo_(Gtk::EntryBuffer::create()),
      info_(Gtk::ORIENTATION_HORIZONTAL, core::scaledPx(6)) {
  set_name("confirmacao_de_email");
  auto t = textosDaConta();
  const RegraDoCampoDeCodigo& regra = regraDoCodigoNumerico();
  FieldOptions c;
  c.controlador = codigo_;
  c.rotulo = t->verificationCodeFieldLabel();
  c.autofocus = true;
  c.finalidade = Gtk::INPUT_PURPOSE_DIGITS;
  c.filtro = [&regra](gunichar ch) { return regra.aceita(char32_t(ch)); };
  c.comprimentoMaximo = regra.comprimentoMaximo;
  c.onChanged = [this](const std::string& texto) { estado_.definirCodigo(texto); };
  c.onSubmitted = [this](const std::string&) { core::detach(estado_.confirmar(), "confirmar e-mail"); };
  campo_ = Gtk::manage(new CampoDeTextoDesktop(c));
  campo_->set_name("confirmacao_de_email_campo");
  campo_->set_hexpand(true);
  pack_start(*campo_, Gtk::PACK_SHRINK);

  auto* icone = ui_kit::criarIcone("check_circle_outline", 16);
  ui_kit::estiloDoTexto(*icone, kVerdeDaInfo, 16);
  info_.pack_start(*icone, Gtk::PACK_SHRINK);
  textoDeInfo_.set_xalign(0);
  textoDeInfo_.set_line_wrap(true);
  textoDeInfo_.set_max_width_chars(1);
  ui_kit::estiloDoTexto(textoDeInfo_, kVerdeDaInfo, 12);
  info_.pack_start(textoDeInfo_, true, true);
  info_.set_name("confirmacao_de_email_info");
  info_.show_all();
  info_.set_no_show_all(true);
  info_.hide();
  pack_start(info_, Gtk::PACK_SHRINK);

  reenviar_ = botaoDoDialogo("confirmacao_de_email_reenviar", t->resendVerificationCode(), VarianteDoBotao::fantasma);
  confirmar_ = botaoDoDialogo("confirmacao_de_email_confirmar", t->confirmAction(), VarianteDoBotao::primario);

  estado_.fechado = [this] { return contexto_->fechado(); };
  estado_.aoMudar = [this] { atualizar(); };
  estado_.aoAvisar = [](const std::string& texto) { ui_kit::mostrarAviso(texto); };
  estado_.aoFechar = [this](bool r) { contexto_->fechar(r); };
  show_all();
  atualizar();
}

void TelaDeConfirmacaoDeEmail::atualizar() {
  campo_->definirErro(estado_.erro().value_or(""));
  // Read-only rather than insensitive while confirming: the field keeps the focus, so Escape
  // still reaches the dialog.
  campo_->entrada().set_editable(!estado_.confirmando());
  textoDeInfo_.set_text(estado_.info().value_or(""));
  info_.set_visible(estado_.info().has_value());
  habilitar(*reenviar_, !estado_.confirmando(), [this] { core::detach(estado_.reenviar(), "reenviar codigo"); });
  reenviar_->definirOcupado(estado_.reenviando());
  habilitar(*confirmar_, estado_.podeConfirmar() || estado_.confirmando(),
            [this] { core::detach(estado_.confirmar(), "confirmar e-mail"); });
  confirmar_->definirOcupado(estado_.confirmando());
}

Gtk::Widget* TelaDeConfirmacaoDeEmail::construir(DialogContextPtr contexto, AuthProvider& auth) {
  auto t = textosDaConta();
  std::string email;
  if (const auto& u = auth.user())
    if (auto it = u->find("email"); it != u->end() && it->second.is<std::string>()) email = it->second.asString();
  auto* tela = Gtk::manage(new TelaDeConfirmacaoDeEmail(contexto, auth));
  DialogOptions o;
  o.titulo = t->confirmEmailTitle();
  o.subtitulo = t->verificationCodeSentTo(email);
  o.icone = "mark_email_read";
  o.corDoIcone = ui_kit::paleta::vermelhoDaMarca;
  o.larguraMaxima = 460;
  o.conteudo = tela;
  o.acoes = {&tela->botaoDeReenviar(), &tela->botaoDeConfirmar()};
  o.botaoDeFechar = false;
  o.fechaComEscape = true;
  // Escape answers false; while a confirmation runs it closes without a result (also false).
  o.onClose = [contexto, tela] {
    if (tela->estado().confirmando()) contexto->fechar();
    else contexto->fechar(false);
  };
  return new ui_kit::DialogoDesktop(contexto, o);
}

core::Task<bool> dialogoDeVerificarEmail(Gtk::Widget* contexto) {
  std::shared_ptr<AuthProvider> auth = authDe(contexto);
  if (!auth) co_return false;
  std::function<Gtk::Widget*(DialogContextPtr)> construtor = [auth](DialogContextPtr c) {
    return TelaDeConfirmacaoDeEmail::construir(std::move(c), *auth);
  };
  core::Task<std::any> dialogo = mostrarSemDispensar(contexto, construtor);
  std::any valor = co_await dialogo;
  bool confirmado = valorDe<bool>(valor).value_or(false);
  if (!confirmado) {
    // A confirmation cut short may still have reached the backend: read the real state.
    try {
      co_await auth->fetchMe();
    } catch (...) {
      core::Logger::warning(std::string("releitura do usuario falhou: ") + failureForLog(std::current_exception()),
                            "dialogoDeVerificarEmail");
    }
  }
  co_return confirmado;
}

// ---- new password ----

DialogoDeSenhaNova::DialogoDeSenhaNova(DialogContextPtr contexto, AuthProvider& auth)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, core::scaledPx(12)),
      contexto_(std::move(contexto)),
      estado_(auth),
      textoDaSenha_(Gtk::EntryBuffer::create()),
      textoDaConfirmacao_(Gtk::EntryBuffer::create()) {
  set_name("senha_nova");
  auto t = textosDaConta();
  pack_start(*ui_kit::rotuloComEstilo(t->passwordResetBySupport(), ui_kit::paleta::textoSuave, 13.5), Gtk::PACK_SHRINK);

  FieldOptions s;
  s.controlador = textoDaSenha_;
  s.rotulo = t->newPasswordField();
  s.senha = true;
  s.autofocus = true;
  s.onChanged = [this](const std::string& texto) { estado_.definirNovaSenha(texto); };
  senha_ = Gtk::manage(new CampoDeTextoDesktop(s));
  senha_->set_name("senha_nova_campo");
  pack_start(*senha_, Gtk::PACK_SHRINK);

  FieldOptions c;
  c.controlador = textoDaConfirmacao_;
  c.rotulo = t->confirmPasswordLabel();
  c.senha = true;
  c.onChanged = [this](const std::string& texto) { estado_.definirConfirmacao(texto); };
  c.onSubmitted = [this](const std::string&) { core::detach(estado_.salvar(), "senha nova"); };
  confirmacao_ = Gtk::manage(new CampoDeTextoDesktop(c));
  confirmacao_->set_name("senha_nova_confirmacao");
  pack_start(*confirmacao_, Gtk::PACK_SHRINK);

  regras_ = Gtk::manage(new MedidorDeForcaDaSenha());
  pack_start(*regras_, Gtk::PACK_SHRINK);
  pack_start(rotuloDeErro(erro_, "senha_nova_erro"), Gtk::PACK_SHRINK);

  cancelar_ = botaoDoDialogo("senha_nova_cancelar", t->cancelAction(), VarianteDoBotao::fantasma);
  salvar_ = botaoDoDialogo("senha_nova_salvar", t->saveAndSignIn(), VarianteDoBotao::primario);
  salvar_->set_no_show_all(true);

  estado_.fechado = [this] { return contexto_->fechado(); };
  estado_.aoMudar = [this] { atualizar(); };
  estado_.aoFechar = [this](ResultadoDaSenhaNova r) { contexto_->fechar(r); };
  show_all();
  atualizar();
}

void DialogoDeSenhaNova::atualizar() {
  regras_->definirSenha(estado_.novaSenha());
  mostrarErro(erro_, estado_.erro());
  // Ended: the inputs go insensitive and Cancel, the only usable control, takes the focus.
  bool focoNosCampos = senha_->entrada().has_focus() || confirmacao_->entrada().has_focus();
  senha_->entrada().set_sensitive(!estado_.encerrado());
  confirmacao_->entrada().set_sensitive(!estado_.encerrado());
  habilitar(*cancelar_, !estado_.ocupado(), [this] { estado_.cancelar(); });
  habilitar(*salvar_, true, [this] { core::detach(estado_.salvar(), "senha nova"); });
  salvar_->definirOcupado(estado_.ocupado());
  salvar_->set_visible(!estado_.encerrado());
  if (estado_.encerrado() && focoNosCampos) cancelar_->grab_focus();
}

Gtk::Widget* DialogoDeSenhaNova::construir(DialogContextPtr contexto, AuthProvider& auth) {
  auto* d = Gtk::manage(new DialogoDeSenhaNova(contexto, auth));
  DialogOptions o;
  o.titulo = textosDaConta()->createNewPassword();
  o.icone = "lock_reset";
  o.conteudo = d;
  o.conteudoRolavel = true;
  o.acoes = {&d->botaoDeCancelar(), &d->botaoDeSalvar()};
  o.onClose = [d] { d->estado().cancelar(); };
  return new ui_kit::DialogoDesktop(contexto, o);
}

// ---- second factor ----

DialogoDeSegundoFator::DialogoDeSegundoFator(DialogContextPtr contexto, AuthProvider& auth)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, core::scaledPx(12)),
      contexto_(std::move(contexto)),
      estado_(auth),
      codigo_(Gtk::EntryBuffer::create()) {
  set_name("segundo_fator");
  instrucao_.set_xalign(0);
  instrucao_.set_line_wrap(true);
  instrucao_.set_max_width_chars(1);
  ui_kit::estiloDoTexto(instrucao_, ui_kit::paleta::textoSuave, 13.5);
  pack_start(instrucao_, Gtk::PACK_SHRINK);
  rotulo_.set_xalign(0);
  rotulo_.get_style_context()->add_class("nv-rotulo-do-campo");
  pack_start(rotulo_, Gtk::PACK_SHRINK);

  FieldOptions c;
  c.controlador = codigo_;
  c.autofocus = true;
  c.finalidade = Gtk::INPUT_PURPOSE_DIGITS;
  // The rule of the mode in effect: the filter asks the state at every keystroke.
  c.filtro = [this](gunichar ch) { return estado_.regra().aceita(char32_t(ch)); };
  c.comprimentoMaximo = regraDoCodigoNumerico().comprimentoMaximo;
  c.onSubmitted = [this](const std::string& texto) { core::detach(estado_.verificar(texto), "segundo fator"); };
  campo_ = Gtk::manage(new CampoDeTextoDesktop(c));
  campo_->set_name("segundo_fator_campo");
  pack_start(*campo_, Gtk::PACK_SHRINK);
  pack_start(rotuloDeErro(erro_, "segundo_fator_erro"), Gtk::PACK_SHRINK);

  auto t = textosDaConta();
  // The mode switch: one text button per mode, the other one hidden.
  auto* modo = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
  modo->set_halign(Gtk::ALIGN_START);
  for (auto [botao, nome, rotulo] : {std::tuple{&usarBackup_, "segundo_fator_usar_backup", t->useRecoveryCode()},
                                     std::tuple{&usarCodigo_, "segundo_fator_usar_codigo", t->useAuthenticatorApp()}}) {
    ButtonOptions m;
    m.rotulo = rotulo;
    m.variante = VarianteDoBotao::fantasma;
    m.compacto = true;
    *botao = Gtk::manage(new BotaoDesktop(m));
    (*botao)->set_name(nome);
    (*botao)->set_no_show_all(true);
    modo->pack_start(**botao, Gtk::PACK_SHRINK);
  }
  pack_start(*modo, Gtk::PACK_SHRINK);

  cancelar_ = botaoDoDialogo("segundo_fator_cancelar", t->cancelAction(), VarianteDoBotao::fantasma);
  verificar_ = botaoDoDialogo("segundo_fator_verificar", t->twoFactorVerify(), VarianteDoBotao::primario);
  verificar_->set_no_show_all(true);

  estado_.fechado = [this] { return contexto_->fechado(); };
  estado_.aoMudar = [this] { atualizar(); };
  estado_.aoFechar = [this](bool r) { contexto_->fechar(r); };
  estado_.aoRecusarCodigo = [this] {
    campo_->entrada().grab_focus();
    campo_->entrada().select_region(0, -1);
  };
  show_all();
  atualizar();
}

void DialogoDeSegundoFator::atualizar() {
  auto t = textosDaConta();
  bool backup = estado_.backup();
  instrucao_.set_text(backup ? t->enterRecoveryCode() : t->enterAuthenticatorCode());
  rotulo_.set_text(backup ? t->recoveryCodeLabel() : t->twoFactorCodeLabel());
  Gtk::Entry& entrada = campo_->entrada();
  entrada.set_max_length(estado_.regra().comprimentoMaximo);
  entrada.set_input_purpose(backup ? Gtk::INPUT_PURPOSE_FREE_FORM : Gtk::INPUT_PURPOSE_DIGITS);
  entrada.set_input_hints(Gtk::INPUT_HINT_NO_SPELLCHECK | (backup ? Gtk::INPUT_HINT_UPPERCASE_CHARS : Gtk::INPUT_HINT_NONE));
  bool focoNoCampo = entrada.has_focus();
  entrada.set_sensitive(!estado_.encerrado());
  mostrarErro(erro_, estado_.erro());
  usarBackup_->set_visible(!estado_.encerrado() && !backup);
  usarCodigo_->set_visible(!estado_.encerrado() && backup);
  habilitar(*usarBackup_, !estado_.ocupado(), [this] { trocarModo(); });
  habilitar(*usarCodigo_, !estado_.ocupado(), [this] { trocarModo(); });
  habilitar(*cancelar_, !estado_.ocupado(), [this] { estado_.cancelar(); });
  habilitar(*verificar_, true, [this] { core::detach(estado_.verificar(codigo_->get_text()), "segundo fator"); });
  verificar_->definirOcupado(estado_.ocupado());
  verificar_->set_visible(!estado_.encerrado());
  if (estado_.encerrado() && focoNoCampo) cancelar_->grab_focus();
}

void DialogoDeSegundoFator::trocarModo() {
  if (!estado_.trocarModo()) return;
  codigo_->set_text("");
  // The field gives up the focus and takes it back after the next frame, so the new keyboard
  // kind and input rule apply.
  if (auto* janela = dynamic_cast<Gtk::Window*>(get_toplevel())) janela->unset_focus();
  campo_->entrada().add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>&) {
    campo_->entrada().grab_focus();
    return false;
  });
}

Gtk::Widget* DialogoDeSegundoFator::construir(DialogContextPtr contexto, AuthProvider& auth) {
  auto* d = Gtk::manage(new DialogoDeSegundoFator(contexto, auth));
  DialogOptions o;
  o.titulo = textosDaConta()->twoStepVerificationTitle();
  o.icone = "verified_user";
  o.conteudo = d;
  o.acoes = {&d->botaoDeCancelar(), &d->botaoDeVerificar()};
  o.onClose = [d] { d->estado().cancelar(); };
  return new ui_kit::DialogoDesktop(contexto, o);
}

core::Task<bool> passoDeSegundoFator(Gtk::Widget* contexto) {
  std::shared_ptr<AuthProvider> auth = authDe(contexto);
  if (!auth || !auth->twoFactorToken()) co_return false;
  std::function<Gtk::Widget*(DialogContextPtr)> construtor = [auth](DialogContextPtr c) {
    return DialogoDeSegundoFator::construir(std::move(c), *auth);
  };
  core::Task<std::any> dialogo = mostrarSemDispensar(contexto, construtor);
  std::any valor = co_await dialogo;
  bool verificado = valorDe<bool>(valor).value_or(false);
  if (!verificado) auth->cancelarSegundoFator();
  co_return verificado;
}

core::Task<bool> passoDeSenhaNova(Gtk::Widget* contexto) {
  std::shared_ptr<AuthProvider> auth = authDe(contexto);
  if (!auth || !auth->newPasswordToken()) co_return false;
  auto vigia = std::make_shared<WidgetWatch>(contexto);
  std::function<Gtk::Widget*(DialogContextPtr)> construtor = [auth](DialogContextPtr c) {
    return DialogoDeSenhaNova::construir(std::move(c), *auth);
  };
  core::Task<std::any> dialogo = mostrarSemDispensar(contexto, construtor);
  std::any valor = co_await dialogo;
  if (!vigia->naTela()) co_return false;
  std::optional<ResultadoDaSenhaNova> r = valorDe<ResultadoDaSenhaNova>(valor);
  if (r == ResultadoDaSenhaNova::entrou) co_return true;
  if (r == ResultadoDaSenhaNova::pedeSegundoFator) {
    core::Task<bool> segundo = passoDeSegundoFator(contexto);
    co_return co_await segundo;
  }
  auth->cancelarSenhaNova();
  co_return false;
}

// ---- forgot password ----

DialogoDeSenhaEsquecida::DialogoDeSenhaEsquecida(DialogContextPtr contexto, EnvioDaSenhaEsquecida envio,
                                                 std::string emailInicial)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      contexto_(std::move(contexto)),
      estado_(std::move(envio), std::move(emailInicial)),
      email_(Gtk::EntryBuffer::create()) {
  set_name("senha_esquecida");
  auto t = textosDaConta();
  email_->set_text(estado_.email());

  auto* formulario = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, core::scaledPx(12)));
  formulario->pack_start(*ui_kit::rotuloComEstilo(t->forgotPasswordPrompt(), ui_kit::paleta::textoSuave, 13.5), Gtk::PACK_SHRINK);
  FieldOptions c;
  c.controlador = email_;
  c.rotulo = t->emailLabel();
  c.autofocus = true;
  c.finalidade = Gtk::INPUT_PURPOSE_EMAIL;
  c.onChanged = [this](const std::string& texto) { estado_.definirEmail(texto); };
  c.onSubmitted = [this](const std::string&) { enviar(); };
  campo_ = Gtk::manage(new CampoDeTextoDesktop(c));
  campo_->set_name("senha_esquecida_campo");
  formulario->pack_start(*campo_, Gtk::PACK_SHRINK);
  formulario->pack_start(rotuloDeErro(erro_, "senha_esquecida_erro"), Gtk::PACK_SHRINK);
  pilha_.add(*formulario, "formulario");

  auto* enviado = ui_kit::rotuloComEstilo(t->resetLinkSentNotice(), ui_kit::paleta::textoClaro, 14);
  enviado->set_name("senha_esquecida_enviado");
  enviado->set_valign(Gtk::ALIGN_START);
  pilha_.add(*enviado, "enviado");
  pilha_.set_homogeneous(false);
  pilha_.set_vhomogeneous(false);
  pack_start(pilha_, Gtk::PACK_SHRINK);

  cancelar_ = botaoDoDialogo("senha_esquecida_cancelar", t->cancelAction(), VarianteDoBotao::fantasma);
  enviar_ = botaoDoDialogo("senha_esquecida_enviar", t->sendResetLink(), VarianteDoBotao::primario);
  entendi_ = botaoDoDialogo("senha_esquecida_entendi", t->gotItAction(), VarianteDoBotao::primario);
  for (auto* b : {cancelar_, enviar_, entendi_}) b->set_no_show_all(true);
  habilitar(*entendi_, true, [this] { contexto_->fechar(); });

  estado_.fechado = [this] { return contexto_->fechado(); };
  estado_.aoMudar = [this] { atualizar(); };
  show_all();
  atualizar();
}

void DialogoDeSenhaEsquecida::enviar() { core::detach(estado_.enviar(), "senha esquecida"); }

void DialogoDeSenhaEsquecida::atualizar() {
  bool enviado = estado_.enviado();
  pilha_.set_visible_child(enviado ? "enviado" : "formulario");
  campo_->definirErro(estado_.erroDoCampo().value_or(""));
  campo_->entrada().set_sensitive(!estado_.ocupado());
  mostrarErro(erro_, estado_.erro());
  cancelar_->set_visible(!enviado);
  enviar_->set_visible(!enviado);
  entendi_->set_visible(enviado);
  habilitar(*cancelar_, !estado_.ocupado(), [this] { contexto_->fechar(); });
  habilitar(*enviar_, true, [this] { enviar(); });
  enviar_->definirOcupado(estado_.ocupado());
}

Gtk::Widget* DialogoDeSenhaEsquecida::construir(DialogContextPtr contexto, EnvioDaSenhaEsquecida envio,
                                                std::string emailInicial) {
  auto* d = Gtk::manage(new DialogoDeSenhaEsquecida(contexto, std::move(envio), std::move(emailInicial)));
  DialogOptions o;
  o.titulo = textosDaConta()->forgotPasswordAction();
  o.icone = "lock_reset";
  o.conteudo = d;
  o.acoes = {&d->botaoDeCancelar(), &d->botaoDeEnviar(), &d->botaoDeEntendi()};
  return new ui_kit::DialogoDesktop(contexto, o);
}

core::Task<void> mostrarDialogoDeSenhaEsquecida(Gtk::Widget* contexto, EnvioDaSenhaEsquecida envio,
                                                std::string emailInicial) {
  std::function<Gtk::Widget*(DialogContextPtr)> construtor = [envio, emailInicial](DialogContextPtr c) {
    return DialogoDeSenhaEsquecida::construir(std::move(c), envio, emailInicial);
  };
  core::Task<std::any> dialogo = ui_kit::mostrarDialogo(contexto, construtor);
  co_await dialogo;
}

// ---- Google link notice ----

Gtk::Widget* dialogoDeLink(DialogContextPtr contexto, AvisoDaLigacaoDoGoogle aviso) {
  auto t = textosDaConta();
  auto* texto = ui_kit::rotuloComEstilo(googleLinkNoticeText(aviso, *t), ui_kit::paleta::textoSuave, 13.5);
  texto->set_name("aviso_do_google_texto");
  ButtonOptions b;
  b.rotulo = t->googleLinkedGotIt();
  b.autofocus = true;
  b.onPressed = [contexto] { contexto->fechar(); };
  auto* entendi = Gtk::manage(new BotaoDesktop(b));
  entendi->set_name("aviso_do_google_entendi");
  DialogOptions o;
  o.titulo = t->googleLinkedTitle();
  o.icone = "link";
  o.corDoIcone = ui_kit::paleta::vermelhoDaMarca;
  o.larguraMaxima = 500;
  o.conteudo = texto;
  o.acoes = {entendi};
  o.fechaComEscape = false;
  o.botaoDeFechar = false;
  return new ui_kit::DialogoDesktop(contexto, o);
}

core::Task<void> showGoogleLinkNotice(Gtk::Widget* contexto) {
  std::shared_ptr<AuthProvider> auth = authDe(contexto);
  if (!auth) co_return;
  std::optional<AvisoDaLigacaoDoGoogle> aviso = auth->takeGoogleLinkNotice();
  if (!aviso) co_return;
  AvisoDaLigacaoDoGoogle qual = *aviso;
  std::function<Gtk::Widget*(DialogContextPtr)> construtor = [qual](DialogContextPtr c) {
    return dialogoDeLink(std::move(c), qual);
  };
  core::Task<std::any> dialogo = mostrarSemDispensar(contexto, construtor);
  co_await dialogo;
}

}  // namespace narvo::account
