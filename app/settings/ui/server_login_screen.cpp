/*
 * Draws the add-source form and carries its values between the widgets, the form object and the
 * send coroutine. Typing goes through lerCampos() into the form, which atualizar() then reads to
 * set errors, notices and button state. escreverCampos() goes the opposite way when the form
 * itself has changed the values, with escrevendo_ keeping the change callbacks quiet. submit()
 * starts enviar(), which waits for the outcome and ends in onAdded, a redraw or the expired box.
 * Work that finishes later holds a token from vida_ and checks it before touching the screen.
 */
#include <glibmm/main.h>
#include <gtkmm/clipboard.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>

#include "app/catalogue/xtream_provider.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/settings/ui/server_login_screen.hpp"
#include "app/ui_kit/ui/botao_de_icone_desktop.hpp"
#include "app/ui_kit/ui/botao_desktop.hpp"
#include "app/ui_kit/ui/botoes.hpp"
#include "app/ui_kit/ui/campo_de_texto_desktop.hpp"
#include "app/ui_kit/ui/descarte_de_filhos.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"
#include "app/ui_kit/ui/logo_circular.hpp"
#include "app/ui_kit/ui/notifier_connection.hpp"
#include "app/ui_kit/ui/logo_animado.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"
#include "app/l10n/localized_text.hpp"

namespace narvo::settings {

using ui_kit::BotaoDesktop;
using ui_kit::CampoDeTextoDesktop;
using ui_kit::hex;
using ui_kit::ButtonOptions;
using ui_kit::FieldOptions;

namespace {

// Logical width from which the help panel fits beside the form: 440 for the form, 400 for the
// panel, 1 for the divider, two gaps of 48 and two side margins of 48 make 1033. Changing one of
// those sizes means checking this limit again.
constexpr double kLarguraDoPainelDeAjuda = 1040;

}  // namespace

// textos() fills this by position, so a new field needs its text at the same place in that list;
// two swapped strings would still compile.
struct ServerLoginScreen::Textos {
  std::string titulo, subtitulo, nota, perfil, usuario, senha, servidor, dicaDoServidor, colar, adicionar, voltar,
      pular, continuar, tituloDaAjuda, passo1, passo2, passo3, nota1, nota2;
};

// Reads the localizations current at the time of the call. The constructor calls it once for the
// whole screen, and enviar() again when it builds the expired box. The playlist hint is used
// twice, as the note under the subtitle and as the third help step.
ServerLoginScreen::Textos ServerLoginScreen::textos() {
  using M = l10n::GeneratedMessages;
  const auto t = l10n::currentLocalizations();
  return {l10n::localizedOr(t, &M::serverLoginTitle, "Adicione sua lista"),
          l10n::localizedOr(t, &M::serverLoginSubtitle, "Informe os dados que seu provedor de IPTV enviou, ou o link de uma playlist."),
          l10n::localizedOr(t, &M::playlistLinkHint, "Tem só o link de uma playlist? Deixe usuário e senha em branco e cole o link no campo do servidor."),
          l10n::localizedOr(t, &M::profileNameOptionalLabel, "Nome do Perfil (opcional)"),
          l10n::localizedOr(t, &M::usernameLabel, "Usuário"),
          l10n::localizedOr(t, &M::passwordLabel, "Senha"),
          l10n::localizedOr(t, &M::serverLoginServerLabel, "Servidor ou link da playlist"),
          l10n::localizedOr(t, &M::serverUrlHint, "http://exemplo.com:8080"),
          l10n::localizedOr(t, &M::pasteAction, "Colar"),
          l10n::localizedOr(t, &M::addList, "Adicionar uma lista"),
          l10n::localizedOr(t, &M::serverFormBack, "Voltar"),
          l10n::localizedOr(t, &M::serverLoginSkipAction, "Pular"),
          l10n::localizedOr(t, &M::continueAction, "Continuar"),
          l10n::localizedOr(t, &M::serverLoginHelpTitle, "Onde encontrar esses dados"),
          l10n::localizedOr(t, &M::serverLoginCredentialsHint, "Seu provedor de IPTV envia servidor, usuário e senha, geralmente por e-mail ou mensagem."),
          l10n::localizedOr(t, &M::serverLoginServerFormatHint, "O servidor costuma ter o formato http://endereco:porta."),
          l10n::localizedOr(t, &M::playlistLinkHint, "Tem só o link de uma playlist? Deixe usuário e senha em branco e cole o link no campo do servidor."),
          l10n::localizedOr(t, &M::serverLoginProfileNameHint, "O nome do perfil é opcional e serve só para você reconhecer a conta depois."),
          l10n::localizedOr(t, &M::serverLoginDisclaimer, "O Narvo Player é um reprodutor de mídia e não fornece conteúdo.")};
}

namespace {

// Wrapped to its column's width, never widening it.
Gtk::Label* texto(const std::string& t, ui_kit::Cor cor, double tamanho, int peso = 0) {
  auto* l = ui_kit::rotuloComEstilo(t, cor, tamanho, peso);
  // A maximum of one character keeps the label's natural width tiny, so a long text cannot push
  // the column wider and wraps at whatever width it is given.
  l->set_max_width_chars(1);
  return l;
}

// One numbered step of the help panel.
Gtk::Widget* passo(const std::string& numero, const std::string& t) {
  auto* linha = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, core::scaledPx(12)));
  auto* circulo = Gtk::manage(new Gtk::Label(numero));
  circulo->set_size_request(core::scaledPx(28), core::scaledPx(28));
  // Keeps the number at the top when the step's text wraps; filling the row's height would stretch
  // the circle. Its 28 px side with a radius of 14 is what makes it round.
  circulo->set_valign(Gtk::ALIGN_START);
  ui_kit::estiloDoTexto(*circulo, ui_kit::paleta::textoClaro, 13, 700);
  ui_kit::fundoArredondado(*circulo, ui_kit::branco(0.10), 14);
  linha->pack_start(*circulo, Gtk::PACK_SHRINK);
  auto* rotulo = texto(t, ui_kit::paleta::textoSuave, 14);
  linha->pack_start(*rotulo, Gtk::PACK_EXPAND_WIDGET);
  return linha;
}

}  // namespace

// The four text buffers are created before any widget because montarCampos() hands them to the
// fields. The screen then reads and writes text through the buffers and uses the field widgets
// only for errors, focus and input hints.
ServerLoginScreen::ServerLoginScreen(OpcoesDaTelaDeLogin opcoes)
    : o_(std::move(opcoes)),
      perfil_(Gtk::EntryBuffer::create()),
      usuario_(Gtk::EntryBuffer::create()),
      senha_(Gtk::EntryBuffer::create()),
      servidor_(Gtk::EntryBuffer::create()) {
  set_name("tela-de-login-do-servidor");
  const Textos t = textos();
  ui_kit::estiloProprio(*this, "background-color: " + ui_kit::paleta::fundoDaTela.css() + ";");

  auto* rolagem = Gtk::manage(new Gtk::ScrolledWindow());
  // Horizontally too: the window may be narrower than the form with its help panel, which
  // then goes away.
  rolagem->set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
  // The scrolled row is the overlay's main child. The corner button is laid over it later and so
  // does not scroll with the form.
  add(*rolagem);
  linha_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, core::scaledPx(48)));
  linha_->set_halign(Gtk::ALIGN_CENTER);
  linha_->set_valign(Gtk::ALIGN_CENTER);
  linha_->set_margin_top(core::scaledPx(64));
  linha_->set_margin_bottom(core::scaledPx(40));
  rolagem->add(*linha_);

  linha_->pack_start(*montarFormulario(t), Gtk::PACK_SHRINK);
  montarPainelDeAjuda(t);
  montarBotaoDoCanto(t);
  show_all();
  // Must come after the build calls, since it uses the fields, boxes and button they create
  // without null checks. It also gives the no-show-all widgets, which show_all() skipped, their
  // first state.
  atualizar();
}

Gtk::Box* ServerLoginScreen::montarFormulario(const Textos& t) {
  auto* coluna = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, core::scaledPx(14)));
  coluna->set_name("formulario");
  coluna->set_size_request(core::scaledPx(440), -1);
  coluna->set_hexpand(false);
  coluna->set_valign(Gtk::ALIGN_CENTER);

  auto* marca = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, core::scaledPx(10)));
  marca->pack_start(*Gtk::manage(new ui_kit::LogoCircular(40)), Gtk::PACK_SHRINK);
  auto* nomeDaMarca = ui_kit::rotuloComEstilo("Narvo Player", ui_kit::paleta::textoClaro, 17, 700);
  nomeDaMarca->set_line_wrap(false);
  nomeDaMarca->set_valign(Gtk::ALIGN_CENTER);
  marca->pack_start(*nomeDaMarca, Gtk::PACK_SHRINK);
  coluna->pack_start(*marca, Gtk::PACK_SHRINK);
  auto* titulo = texto(t.titulo, ui_kit::paleta::textoClaro, 28, 800);
  titulo->set_name("titulo");
  coluna->pack_start(*titulo, Gtk::PACK_SHRINK);
  coluna->pack_start(*texto(t.subtitulo, ui_kit::paleta::textoSuave, 14.5), Gtk::PACK_SHRINK);
  coluna->pack_start(*texto(t.nota, ui_kit::paleta::textoApagado, 12.5), Gtk::PACK_SHRINK);

  // Creates caixaDeErro_, which the next line dereferences.
  montarCaixaDeErro();
  coluna->pack_start(*caixaDeErro_, Gtk::PACK_SHRINK);
  montarCampos(*coluna, t);

  avisoDeHttp_ = texto("", hex(0xFFCC66), 12.5);
  avisoDeHttp_->set_name("aviso-de-http");
  avisoDeHttp_->set_no_show_all(true);
  coluna->pack_start(*avisoDeHttp_, Gtk::PACK_SHRINK);

  // Stays empty until a send ends as expired. Its visibility doubles as the screen's expired
  // state: atualizar() reads it to decide whether the error box and the add button may show.
  caixaDeVencida_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, core::scaledPx(10)));
  caixaDeVencida_->set_name("caixa-de-vencida");
  caixaDeVencida_->set_no_show_all(true);
  coluna->pack_start(*caixaDeVencida_, Gtk::PACK_SHRINK);

  ButtonOptions ob;
  ob.label = t.adicionar;
  ob.icon = "add";
  ob.expanded = true;
  ob.onPressed = [this] { submit(); };
  botao_ = Gtk::manage(new BotaoDesktop(ob));
  botao_->set_name("botao-adicionar");
  coluna->pack_start(*botao_, Gtk::PACK_SHRINK);
  return coluna;
}

// The box is no-show-all, so the constructor's show_all() does not reach its children. The icon
// and the text are therefore shown one by one here, and atualizar() only has to switch the box.
void ServerLoginScreen::montarCaixaDeErro() {
  caixaDeErro_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, core::scaledPx(10)));
  caixaDeErro_->set_name("caixa-de-erro");
  caixaDeErro_->set_no_show_all(true);
  ui_kit::fundoArredondado(*caixaDeErro_, ui_kit::Cor{255, 69, 58, 0.14}, 10);
  caixaDeErro_->property_margin() = core::scaledPx(2);
  auto* iconeDeErro = ui_kit::criarIcone("error_outline", 20);
  ui_kit::estiloProprio(*iconeDeErro, "color: " + ui_kit::paleta::vermelhoDePerigo.css() + "; padding: " +
                                          std::to_string(core::scaledPx(10)) + "px;");
  iconeDeErro->show();
  caixaDeErro_->pack_start(*iconeDeErro, Gtk::PACK_SHRINK);
  textoDeErro_ = texto("", hex(0xFFB4AE), 13.5);
  textoDeErro_->set_name("texto-de-erro");
  textoDeErro_->set_margin_top(core::scaledPx(10));
  textoDeErro_->set_margin_bottom(core::scaledPx(10));
  textoDeErro_->set_margin_end(core::scaledPx(10));
  textoDeErro_->show();
  caixaDeErro_->pack_start(*textoDeErro_, Gtk::PACK_EXPAND_WIDGET);
}

void ServerLoginScreen::montarCampos(Gtk::Box& coluna, const Textos& t) {
  // Shared by the four fields. The flag matters while escreverCampos() is halfway: after the user
  // name is written, a callback that ran lerCampos() would copy the old password from its buffer
  // over the new one still waiting in the form.
  auto mudou = [this](const std::string&) {
    if (escrevendo_) return;
    lerCampos();
    atualizar();
  };
  FieldOptions op;
  op.controller = perfil_;
  op.label = t.perfil;
  op.prefixIcon = "badge";
  op.autofocus = true;
  op.purpose = Gtk::INPUT_PURPOSE_NAME;
  op.onChanged = mudou;
  // The next field does not exist yet at this point. The lambda reads the member pointer only when
  // Enter is pressed, by which time all four fields are built.
  op.onSubmitted = [this](const std::string&) { campoUsuario_->entrada().grab_focus(); };
  campoPerfil_ = Gtk::manage(new CampoDeTextoDesktop(op));
  campoPerfil_->set_name("campo-perfil");
  FieldOptions ou;
  ou.controller = usuario_;
  ou.label = t.usuario;
  ou.prefixIcon = "person";
  ou.onChanged = mudou;
  ou.onSubmitted = [this](const std::string&) { campoSenha_->entrada().grab_focus(); };
  campoUsuario_ = Gtk::manage(new CampoDeTextoDesktop(ou));
  campoUsuario_->set_name("campo-usuario");
  FieldOptions os;
  os.controller = senha_;
  os.label = t.senha;
  os.prefixIcon = "lock";
  os.password = true;
  os.purpose = Gtk::INPUT_PURPOSE_PASSWORD;
  os.onChanged = mudou;
  os.onSubmitted = [this](const std::string&) { campoServidor_->entrada().grab_focus(); };
  campoSenha_ = Gtk::manage(new CampoDeTextoDesktop(os));
  campoSenha_->set_name("campo-senha");
  ui_kit::IconButtonOptions oc;
  oc.icon = "content_paste";
  oc.tooltip = t.colar;
  oc.size = 32;
  oc.iconSize = 18;
  oc.onPressed = [this] {
    // The clipboard answers later, possibly after the screen is gone. The callback holds its own
    // copy of the token and tests it before using this.
    auto viva = vida_.token();
    Gtk::Clipboard::get()->request_text([this, viva](const Glib::ustring& texto) {
      if (viva) paste(texto);
    });
  };
  auto* botaoColar = Gtk::manage(new ui_kit::BotaoDeIconeDesktop(oc));
  botaoColar->set_name("botao-colar");
  FieldOptions ov;
  ov.controller = servidor_;
  ov.label = t.servidor;
  ov.hint = t.dicaDoServidor;
  ov.prefixIcon = "dns";
  ov.purpose = Gtk::INPUT_PURPOSE_URL;
  ov.onChanged = mudou;
  ov.onSubmitted = [this](const std::string&) { submit(); };
  // The paste button is placed inside the server field, so it has to be created before the field.
  ov.trailing = botaoColar;
  campoServidor_ = Gtk::manage(new CampoDeTextoDesktop(ov));
  campoServidor_->set_name("campo-servidor");
  // No autofill service on this desktop: the purposes and hints are all the fields can say.
  campoServidor_->entrada().set_input_hints(Gtk::INPUT_HINT_NO_SPELLCHECK | Gtk::INPUT_HINT_LOWERCASE);
  campoUsuario_->entrada().set_input_hints(Gtk::INPUT_HINT_NO_SPELLCHECK);
  for (auto* c : {campoPerfil_, campoUsuario_, campoSenha_, campoServidor_}) {
    c->entrada().set_width_chars(1);  // the column's width decides, not the text's
    coluna.pack_start(*c, Gtk::PACK_SHRINK);
  }
}

// Builds the divider and the help panel hidden. on_size_allocate() decides whether they show, and
// always switches the two together.
void ServerLoginScreen::montarPainelDeAjuda(const Textos& t) {
  auto* divisor = Gtk::manage(new Gtk::Separator(Gtk::ORIENTATION_VERTICAL));
  divisor->set_no_show_all(true);
  ui_kit::estiloProprio(*divisor, "background-color: rgba(255,255,255,0.08); min-width: 1px;");
  divisor_ = divisor;
  linha_->pack_start(*divisor, Gtk::PACK_SHRINK);
  auto* ajuda = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, core::scaledPx(16)));
  ajuda->set_name("painel-de-ajuda");
  ajuda->set_size_request(core::scaledPx(400), -1);
  ajuda->set_valign(Gtk::ALIGN_CENTER);
  ajuda->set_no_show_all(true);
  ajuda->pack_start(*texto(t.tituloDaAjuda, ui_kit::paleta::textoClaro, 19, 700), Gtk::PACK_SHRINK);
  ajuda->pack_start(*passo("1", t.passo1), Gtk::PACK_SHRINK);
  ajuda->pack_start(*passo("2", t.passo2), Gtk::PACK_SHRINK);
  ajuda->pack_start(*passo("3", t.passo3), Gtk::PACK_SHRINK);
  auto* linhaDaAjuda = Gtk::manage(new Gtk::Separator(Gtk::ORIENTATION_HORIZONTAL));
  ui_kit::estiloProprio(*linhaDaAjuda, "background-color: rgba(255,255,255,0.08); min-height: 1px;");
  ajuda->pack_start(*linhaDaAjuda, Gtk::PACK_SHRINK);
  ajuda->pack_start(*texto(t.nota1, ui_kit::paleta::textoApagado, 12.5), Gtk::PACK_SHRINK);
  ajuda->pack_start(*texto(t.nota2, ui_kit::paleta::textoApagado, 12.5), Gtk::PACK_SHRINK);
  // show_all() on the screen stops at the no-show-all panel, so its children are shown here;
  // making the panel visible then reveals them.
  for (auto* f : ajuda->get_children()) f->show_all();
  ajuda_ = ajuda;
  linha_->pack_start(*ajuda, Gtk::PACK_SHRINK);
}

// A first source can only get the skip button and a later one only the back button. If the
// matching callback is empty, oc2.onPressed stays empty too and no button is made, even when the
// other callback is set.
void ServerLoginScreen::montarBotaoDoCanto(const Textos& t) {
  ButtonOptions oc2;
  oc2.variant = ui_kit::VarianteDoBotao::fantasma;
  oc2.compact = true;
  if (!o_.isFirstSource && o_.onBack) {
    oc2.label = t.voltar;
    oc2.icon = "arrow_back";
    oc2.onPressed = [this] { o_.onBack(); };
  } else if (o_.isFirstSource && o_.onSkip) {
    oc2.label = t.pular;
    oc2.icon = "arrow_forward";
    oc2.onPressed = [this] { o_.onSkip(); };
  }
  if (oc2.onPressed) {
    auto* canto = Gtk::manage(new BotaoDesktop(oc2));
    canto->set_name(o_.isFirstSource ? "botao-pular" : "botao-voltar");
    canto->set_halign(o_.isFirstSource ? Gtk::ALIGN_END : Gtk::ALIGN_START);
    canto->set_valign(Gtk::ALIGN_START);
    canto->property_margin() = core::scaledPx(20);
    add_overlay(ui_kit::comFolgaParaOAnel(*canto));
  }
}

// Turns the outstanding tokens false, so a clipboard answer, an idle call or a send that finishes
// later leaves without using the screen.
ServerLoginScreen::~ServerLoginScreen() { vida_.revoke(); }

bool ServerLoginScreen::painelDeAjudaVisivel() const { return ajuda_->get_visible(); }

// Compares the logical width with the limit: 1039 hides the panel and 1040 shows it. The early
// return needs both the remembered width class and the panel's real visibility to agree, so a pass
// that arrives before the idle call has run queues another one, which sets the same values.
void ServerLoginScreen::on_size_allocate(Gtk::Allocation& a) {
  Gtk::Overlay::on_size_allocate(a);
  const bool larga = core::logicalWidthFor(a.get_width()) >= kLarguraDoPainelDeAjuda;
  if (larga == larga_ && ajuda_->get_visible() == larga) return;
  larga_ = larga;
  // Shown or hidden after this layout pass, never inside it.
  auto viva = vida_.token();
  Glib::signal_idle().connect_once(
      [this, viva, larga] {
        // The screen may have been destroyed between the layout pass and this call.
        if (!viva) return;
        ajuda_->set_visible(larga);
        divisor_->set_visible(larga);
        linha_->set_margin_start(core::scaledPx(larga ? 48 : 20));
        linha_->set_margin_end(core::scaledPx(larga ? 48 : 20));
      },
      ui_kit::kAfterEventPriority);
}

// Copies all four buffers into the form. It has to run before anything that judges or sends the
// form, or that step would work on older text.
void ServerLoginScreen::lerCampos() {
  formulario_->perfil = perfil_->get_text();
  formulario_->usuario = usuario_->get_text();
  formulario_->senha = senha_->get_text();
  formulario_->servidor = servidor_->get_text();
}

// Writes back user name, password and server; the profile name is left as typed. A buffer that
// already holds the value is not set again, which would replace its text under the user's cursor.
void ServerLoginScreen::escreverCampos() {
  escrevendo_ = true;
  auto definir = [](const Glib::RefPtr<Gtk::EntryBuffer>& b, const std::string& t) {
    if (b->get_text() != t) b->set_text(t);
  };
  definir(usuario_, formulario_->usuario);
  definir(senha_, formulario_->senha);
  definir(servidor_, formulario_->servidor);
  escrevendo_ = false;
}

// Redraws from the form alone and changes nothing in it, so it can be called after any change. A
// missing error or notice becomes an empty text.
void ServerLoginScreen::atualizar() {
  const FormularioDoServidor& f = *formulario_;
  campoUsuario_->definirErro(f.validateUsernameField().value_or(""));
  campoSenha_->definirErro(f.validatePasswordField().value_or(""));
  campoServidor_->definirErro(f.validateServerField().value_or(""));
  auto aviso = f.avisoDeHttp();
  avisoDeHttp_->set_text(aviso.value_or(""));
  avisoDeHttp_->set_visible(aviso.has_value());
  // Callers show or hide the expired box before calling this. While it is visible, the same
  // textoDeErro is already displayed there, so the error box is hidden along with the add button.
  const bool vencida = caixaDeVencida_->get_visible();
  caixaDeErro_->set_visible(f.textoDeErro.has_value() && !vencida);
  textoDeErro_->set_text(f.textoDeErro.value_or(""));
  botao_->definirOcupado(f.ocupado);
  botao_->set_visible(!vencida);
}

// The order matters: the form first takes what is in the fields, then applies the link to it, and
// only then are the results written back and drawn.
void ServerLoginScreen::applyPastedLink() {
  lerCampos();
  formulario_->applyPastedLink();
  escreverCampos();
  atualizar();
}

void ServerLoginScreen::paste(const std::string& texto) {
  const std::string limpo(Glib::ustring(texto).raw());
  bool vazio = true;
  for (char c : limpo)
    if (!std::isspace(static_cast<unsigned char>(c))) vazio = false;
  // An empty or blank clipboard, such as two spaces and a line break, leaves the server field as
  // it was.
  if (vazio) return;
  // The flag mutes the change callback for this one write, since applyPastedLink() reads the
  // fields and redraws right after it.
  escrevendo_ = true;
  servidor_->set_text(limpo);
  escrevendo_ = false;
  applyPastedLink();
}

// Reached from the add button, from Enter in the server field and from the continue button after a
// correction. A call while the form is busy is dropped, so the fields are not read into a form
// that is being sent.
void ServerLoginScreen::submit() {
  if (formulario_->ocupado) return;
  lerCampos();
  core::detach(enviar(vida_.token()), "ServerLoginScreen.submit");
}

// The token is taken by value so that it lives in the coroutine's frame across the wait. Without a
// provider in scope the coroutine ends and leaves the form and the widgets unchanged.
core::Task<void> ServerLoginScreen::enviar(core::LifetimeToken viva) {
  auto provedor = ui_kit::scopeOf(this).findOrNull<catalogue::XtreamProvider>();
  if (!provedor) co_return;
  core::Task<DesfechoDoEnvio> envio = enviarFormulario(formulario_, provedor, [viva] { return static_cast<bool>(viva); });
  // Drawn before the wait, so that whatever the call above has already changed in the form is on
  // screen while the send goes on.
  escreverCampos();
  atualizar();
  const DesfechoDoEnvio desfecho = co_await envio;
  // Nothing of this may be used after the wait until the token has been tested.
  if (!viva) co_return;
  if (desfecho == DesfechoDoEnvio::vencido) {
    // The source exists now: the expired text is the outcome, with a way on.
    const Textos t = textos();
    // Removes the text and button of an earlier expired send, which would otherwise pile up in the
    // box.
    ui_kit::discardChildren(*caixaDeVencida_);
    auto* aviso = texto(formulario_->textoDeErro.value_or(""), hex(0xFFCC66), 14);
    aviso->set_name("texto-de-vencida");
    caixaDeVencida_->pack_start(*aviso, Gtk::PACK_SHRINK);
    ButtonOptions oc;
    oc.label = t.continuar;
    oc.icon = "arrow_forward";
    oc.expanded = true;
    oc.onPressed = [this] {
      lerCampos();
      // Unchanged fields mean that the stored source is the one on screen, so continuing only
      // reports it as added. Editing the password, for example, leads to a new send instead.
      if (!formulario_->mudouDesdeAGuarda()) {
        if (o_.onAdded) o_.onAdded();
        return;
      }
      // Corrected fields: what the user sees now is checked and stored, not the earlier source.
      caixaDeVencida_->hide();
      // Needs the box hidden first: this call then brings back the add button. The box keeps its
      // children for now, so the button being pressed is not removed during its own callback.
      atualizar();
      submit();
    };
    auto* continuar = Gtk::manage(new BotaoDesktop(oc));
    continuar->set_name("botao-continuar");
    caixaDeVencida_->pack_start(*continuar, Gtk::PACK_SHRINK);
    // show_all stops at a no-show-all widget: show the box itself.
    for (auto* f : caixaDeVencida_->get_children()) f->show_all();
    caixaDeVencida_->show();
    // Runs after the box is shown, because it reads that visibility to hide the add button and the
    // error box.
    atualizar();
    // The add button has just been hidden, so keyboard focus moves to the one button that leads
    // on.
    continuar->grab_focus();
    co_return;
  }
  // For the remaining outcomes the redraw comes before onAdded, and nothing here uses the screen
  // after that callback.
  atualizar();
  if (desfecho == DesfechoDoEnvio::adicionado && o_.onAdded) o_.onAdded();
}

}  // namespace narvo::settings
