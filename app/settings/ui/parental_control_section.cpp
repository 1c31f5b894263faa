/*
 * Draws the parental control tab from its provider and runs the PIN dialogs behind it as
 * coroutines. A tap hands a flow to iniciar, which runs one at a time; the flow asks for the PINs
 * it needs and then writes to the provider, whose notification rebuilds the page. Since the
 * section can be destroyed while a dialog is awaited, flows keep their own pointer to the provider
 * and check a lifetime token before using the section again.
 */
#include "app/settings/ui/parental_control_section.hpp"

#include <gtkmm/window.h>

#include <exception>

#include "app/core/reporting/analytics_service.hpp"
#include "app/core/secure/crypto_primitives.hpp"
#include "app/l10n/localized_text.hpp"
#include "app/settings/parental_control_provider.hpp"
#include "app/settings/ui/portao_parental.hpp"
#include "app/settings/ui/secoes_das_configuracoes.hpp"
#include "app/settings/ui/settings_group.hpp"
#include "app/ui_kit/ui/dialogo_de_pin.hpp"
#include "app/ui_kit/ui/dialogo_desktop.hpp"
#include "app/ui_kit/ui/notifier_connection.hpp"
#include "app/ui_kit/ui/desktop_messenger.hpp"

namespace narvo::settings {

namespace pal = ui_kit::paleta;
using M = l10n::GeneratedMessages;

namespace {

// A PIN typed into a dialog, shared between the dialog's callback and its flow; wiped when it is
// taken and when the last holder lets go.
class PinLembrado {
 public:
  PinLembrado() = default;
  // Holders are shared by pointer instead of copied, so a PIN has one buffer to erase here.
  PinLembrado(const PinLembrado&) = delete;
  PinLembrado& operator=(const PinLembrado&) = delete;
  ~PinLembrado() { apagar(); }
  // Erases the PIN held so far before taking the new one, as a dialog may call this more than
  // once.
  void definir(std::string pin) {
    apagar();
    texto_ = std::move(pin);
    tem_ = true;
  }
  // Goes by the flag and not by the text, so even an empty string that was handed in counts as
  // remembered.
  bool vazio() const { return !tem_; }
  const std::string& texto() const { return texto_; }
  // Moves the PIN out into a self-wiping copy and leaves nothing here.
  SecretText tomar() {
    tem_ = false;
    return SecretText(std::move(texto_));
  }

 private:
  void apagar() {
    // The wipe must come before clear(): afterwards size() is 0 and there would be nothing left to
    // overwrite.
    if (!texto_.empty()) core::wipe(texto_.data(), texto_.size());
    texto_.clear();
    tem_ = false;
  }
  std::string texto_;
  bool tem_ = false;
};

// Takes the string by reference so that the caller's own buffer is overwritten, not a copy.
void apagarTexto(std::string& s) {
  if (!s.empty()) core::wipe(s.data(), s.size());
  s.clear();
}

// Checks a PIN with the provider and remembers it only if it was accepted; a refused one is
// erased. The parameters are taken by value because the coroutine's frame must own them across the
// wait.
core::Task<bool> verificarELembrar(std::shared_ptr<ParentalControlProvider> provedor, std::shared_ptr<PinLembrado> lembrado,
                                   std::string pin) {
  // The provider gets a copy, since the PIN is still needed after the answer arrives.
  core::Task<bool> verificacao = provedor->verifyPin(std::string(pin));
  const bool aceito = co_await verificacao;
  if (aceito) lembrado->definir(std::move(pin));
  else apagarTexto(pin);
  co_return aceito;
}

void avisar(const std::string& texto) { ui_kit::mostrarAviso(texto); }

}  // namespace

ParentalControlSection::ParentalControlSection(std::shared_ptr<ParentalControlProvider> provedor)
    : SettingsPage(legendaDaAba(AbaDeConfiguracoes::controleParental),
                   l10n::localizedOr(&M::restrictionsAndPinSubtitle, "PIN e restrições")),
      provedor_(std::move(provedor)) {
  set_name(nomeDaSecao(AbaDeConfiguracoes::controleParental));
  // With no provider there is nothing to listen to, and rebuild leaves the page without rows.
  if (provedor_) ouvinte_ = provedor_->addListener([this] { rebuild(); });
  rebuild();
}

ParentalControlSection::~ParentalControlSection() {
  // A flow still waiting in a dialog holds a token from vida_. Revoking it tells that flow, when
  // it resumes, not to touch this section.
  vida_.revoke();
  if (provedor_) provedor_->removeListener(ouvinte_);
}

// Starts a flow unless one is running; a request made meanwhile is dropped, not queued. Tapping
// the filter while the PIN dialog of another flow is open thus does nothing.
void ParentalControlSection::iniciar(std::function<core::Task<void>()> fluxo, const char* nome) {
  if (fluxo_) return;
  fluxo_ = true;
  // The lambda captures nothing and gets all it needs as parameters. Its closure ends with
  // iniciar, while the coroutine may still be suspended; parameters live on in the coroutine's
  // frame, captures would not.
  auto correr = [](std::function<core::Task<void>()> f, core::LifetimeToken vida, bool* emCurso) -> core::Task<void> {
    std::exception_ptr erro;
    try {
      // The function stays in this frame until the task ends, so what it captured remains valid
      // for the task it made.
      core::Task<void> t = f();
      co_await t;
    } catch (...) {
      // The error is kept so that the running flag is cleared on failure as well as on success. It
      // is then thrown again for detach to receive.
      erro = std::current_exception();
    }
    // The pointer leads into the section, so it may be followed only while the token holds.
    if (vida) *emCurso = false;
    if (erro) std::rethrow_exception(erro);
  };
  core::detach(correr(std::move(fluxo), vida_.token(), &fluxo_), nome);
}

// Builds the page anew from the provider's values. Focus is saved by widget name and given back at
// the end, so names have to stay the same from one rebuild to the next for focus to survive.
void ParentalControlSection::rebuild() {
  const std::string foco = focusedName();
  clear();
  principal_ = nullptr;
  // These widgets go away with clear(), and some aren't made again when there is no PIN, so no old
  // pointer may stay behind.
  linhaDoPin_ = linhaDoFiltro_ = redefinir_ = nullptr;
  filtro_ = nullptr;
  if (!provedor_) return;
  const bool ativo = provedor_->isActive();
  const bool temPin = provedor_->hasPin();
  const bool bloqueiaAdulto = provedor_->blockAdult();

  const std::string rotuloDoEstado = ativo ? l10n::localizedOr(&M::protectionActiveLabel, "Proteção Ativa")
                                           : l10n::localizedOr(&M::protectionInactiveStatus, "Proteção Inativa");

  // Status card: a switch built with the value shown before glides to the new one.
  principal_ = Gtk::make_managed<SettingsSwitch>(
      ativoMostrado_.value_or(ativo), [this](bool v) { iniciar([this, v] { return toggleParentalControl(v); }, "ParentalControlSection.controle"); },
      rotuloDoEstado);
  principal_->set_name("interruptor_controle_parental");
  SettingsRowOptions estado;
  estado.title = rotuloDoEstado;
  estado.subtitle = ativo ? l10n::localizedOr(&M::contentProtectedStatus, "Seu conteúdo está protegido")
                          : l10n::localizedOr(&M::enableProtectionToStart, "Ative a proteção para começar");
  estado.icon = ativo ? "verified_user" : "security";
  estado.accent = ativo ? pal::verdeDeSucesso : ui_kit::hex(0x8E8E98);
  estado.trailing = principal_;
  auto* linhaDoEstado = Gtk::make_managed<SettingsRow>(std::move(estado));
  linhaDoEstado->set_name("linha_do_estado");
  auto* cartao = Gtk::make_managed<SettingsGroup>();
  cartao->set_name("cartao_do_estado");
  cartao->addRow(linhaDoEstado);
  append(cartao);
  // Only a switch already on screen glides; one handed its value before it is mapped jumps.
  principal_->setValue(ativo);
  ativoMostrado_ = ativo;

  SettingsRowOptions pin;
  pin.icon = "dialpad";
  pin.showChevron = true;
  // One row serves both cases: with a PIN it starts the change flow, without one the creation
  // flow. Its widget name differs too.
  if (temPin) {
    pin.title = l10n::localizedOr(&M::parentalPinCodeLabel, "Código PIN");
    pin.subtitle = l10n::localizedOr(&M::parentalPinMaskedTapToChange, "•••• (toque para alterar)");
    pin.onTap = [this] { iniciar([this] { return changePinFlow(); }, "ParentalControlSection.trocarPin"); };
  } else {
    pin.title = l10n::localizedOr(&M::setUpSecurityPin, "Configure um PIN de segurança");
    pin.subtitle = l10n::localizedOr(&M::parentalPinNotConfigured, "Não configurado");
    pin.onTap = [this] { iniciar([this] { return createPinFlow(); }, "ParentalControlSection.criarPin"); };
  }
  linhaDoPin_ = Gtk::make_managed<SettingsRow>(std::move(pin));
  linhaDoPin_->set_name(temPin ? "linha_trocar_pin" : "linha_criar_pin");
  auto* seguranca = Gtk::make_managed<SettingsGroup>(l10n::localizedOr(&M::parentalSecurityTitle, "Segurança"));
  seguranca->set_name("grupo_do_pin");
  seguranca->addRow(linhaDoPin_);
  append(seguranca);

  // The filter and the reset row exist only once there is a PIN.
  if (temPin) {
    filtro_ = Gtk::make_managed<SettingsSwitch>(
        filtroMostrado_.value_or(bloqueiaAdulto),
        [this](bool v) { iniciar([this, v] { return toggleAdultFilter(v); }, "ParentalControlSection.filtro"); },
        l10n::localizedOr(&M::adultContentLabel, "Conteúdo Adulto"));
    filtro_->set_name("interruptor_filtro_adulto");
    SettingsRowOptions adulto;
    adulto.title = l10n::localizedOr(&M::adultContentLabel, "Conteúdo Adulto");
    adulto.subtitle = bloqueiaAdulto ? l10n::localizedOr(&M::adultCategoriesBlocked, "Categorias +18 bloqueadas")
                                     : l10n::localizedOr(&M::adultCategoriesUnlocked, "Categorias +18 liberadas");
    adulto.icon = "explicit";
    adulto.trailing = filtro_;
    // A tap on the row asks for the opposite of the value it was built with. With adult content
    // blocked, it calls toggleAdultFilter(false), which first asks for the PIN.
    adulto.onTap = [this, bloqueiaAdulto] {
      iniciar([this, bloqueiaAdulto] { return toggleAdultFilter(!bloqueiaAdulto); }, "ParentalControlSection.filtro");
    };
    linhaDoFiltro_ = Gtk::make_managed<SettingsRow>(std::move(adulto));
    linhaDoFiltro_->set_name("linha_filtro_adulto");
    auto* filtros = Gtk::make_managed<SettingsGroup>(l10n::localizedOr(&M::parentalFiltersTitle, "Filtros"));
    filtros->set_name("grupo_dos_filtros");
    filtros->addRow(linhaDoFiltro_);
    append(filtros);
    // Set after the group is appended, in the same order as the main switch, so the change from
    // the value shown before can be animated.
    filtro_->setValue(bloqueiaAdulto);
    filtroMostrado_ = bloqueiaAdulto;

    SettingsRowOptions reset;
    reset.title = l10n::localizedOr(&M::parentalResetAll, "Redefinir Tudo");
    reset.subtitle = l10n::localizedOr(&M::parentalResetSubtitle, "Remove PIN e desbloqueia tudo");
    reset.icon = "settings_backup_restore";
    reset.destructive = true;
    reset.onTap = [this] { iniciar([this] { return resetPinFlow(); }, "ParentalControlSection.redefinir"); };
    redefinir_ = Gtk::make_managed<SettingsRow>(std::move(reset));
    redefinir_->set_name("linha_redefinir");
    auto* grupo = Gtk::make_managed<SettingsGroup>(
        std::nullopt,
        l10n::localizedOr(&M::parentalForgotPinHelp, "Esqueceu o PIN? A saída é reinstalar o app, que volta zerado."));
    grupo->set_name("grupo_de_redefinir");
    grupo->addRow(redefinir_);
    append(grupo);
  } else {
    // Without a PIN the filter's switch is gone. Forgetting its last value makes a later one start
    // at the real value instead of gliding from an old one.
    filtroMostrado_.reset();
  }
  focusNamed(foco);
}

// Opens one PIN dialog and returns whether it was accepted; the verify function passed in decides
// which PIN is right. The provider goes along in the options, next to the raw pointer to the clock
// it hands out.
core::Task<bool> ParentalControlSection::showPinDialog(std::string title, std::string subtitle, ui_kit::VerificarPin verify) {
  ui_kit::OpcoesDoDialogoDePin o;
  o.titulo = std::move(title);
  o.mensagem = std::move(subtitle);
  o.verificar = std::move(verify);
  o.controleParental = provedor_;
  if (provedor_) o.clock = &provedor_->clock();
  core::Task<bool> dialogo = ui_kit::mostrarDialogoDePin(this, std::move(o));
  const bool aceito = co_await dialogo;
  co_return aceito;
}

// Asks for a new PIN in two dialogs and returns it only if both agree. The first accepts and
// remembers what is typed, the second compares: 1234 followed by 1243 is refused, 1234 twice is
// returned. Cancelling either dialog, or losing the section meanwhile, gives nullopt. forChange
// affects only the wording.
core::Task<std::optional<SecretText>> ParentalControlSection::askNewPinTwice(bool forChange) {
  auto vida = vida_.token();
  auto lembrado = std::make_shared<PinLembrado>();
  // There is nothing to check a new PIN against yet, so the answer is a ready task holding true.
  ui_kit::VerificarPin lembrar = [lembrado](std::string pin) {
    lembrado->definir(std::move(pin));
    return core::Task<bool>::fromValue(true);
  };
  core::Task<bool> primeiro =
      forChange ? showPinDialog(l10n::localizedOr(&M::newPinTitle, "Novo PIN"),
                                l10n::localizedOr(&M::enterNewFourDigitPin, "Digite um novo PIN de 4 dígitos"),
                                std::move(lembrar))
                : showPinDialog(l10n::localizedOr(&M::createPinTitle, "Criar PIN"),
                                l10n::localizedOr(&M::enterFourDigitPin, "Digite um PIN de 4 dígitos"), std::move(lembrar));
  const bool digitado = co_await primeiro;
  // The token is checked here because the second dialog is opened through this section.
  if (!digitado || lembrado->vazio() || !vida) co_return std::nullopt;
  ui_kit::VerificarPin conferir = [lembrado](std::string pin) {
    // The comparison comes first, as the typed copy is erased right after it.
    const bool igual = pin == lembrado->texto();
    apagarTexto(pin);
    return core::Task<bool>::fromValue(igual);
  };
  core::Task<bool> segundo =
      forChange ? showPinDialog(l10n::localizedOr(&M::confirmNewPinTitle, "Confirmar Novo PIN"),
                                l10n::localizedOr(&M::reenterNewPin, "Digite o novo PIN novamente"), std::move(conferir))
                : showPinDialog(l10n::localizedOr(&M::confirmPinTitle, "Confirmar PIN"),
                                l10n::localizedOr(&M::reenterPin, "Digite o PIN novamente"), std::move(conferir));
  const bool confirmado = co_await segundo;
  if (!confirmado || !vida || lembrado->vazio()) co_return std::nullopt;
  co_return std::optional<SecretText>(lembrado->tomar());
}

// Creates the first PIN and then switches control on, in that order. If the user gives up or
// createPin fails, control is not enabled and no success notice appears. After the dialogs it uses
// only its own provider pointer, so it can finish even if the section is gone.
core::Task<void> ParentalControlSection::createPinFlow() {
  auto provedor = provedor_;
  if (!provedor) co_return;
  core::Task<std::optional<SecretText>> pedido = askNewPinTwice(false);
  std::optional<SecretText> novo = co_await pedido;
  if (!novo) co_return;
  core::Task<bool> criar = provedor->createPin(novo->text());
  const bool criado = co_await criar;
  // The PIN is dropped as soon as the provider has answered, before the remaining waits.
  novo.reset();
  if (!criado) co_return;
  core::Task<void> ligar = provedor->setEnabled(true);
  co_await ligar;
  avisar(l10n::localizedOr(&M::parentalPinSetUp, "PIN configurado com sucesso"));
}

// Asks for the current PIN, then for the new one twice, and passes both to changePin. The current
// PIN has to be remembered from its dialog, because the dialog itself reports only whether it was
// accepted.
core::Task<void> ParentalControlSection::changePinFlow() {
  auto vida = vida_.token();
  auto provedor = provedor_;
  if (!provedor) co_return;
  auto atual = std::make_shared<PinLembrado>();
  // The check captures the provider and the holder, not this, so it doesn't depend on the section.
  ui_kit::VerificarPin verificar = [provedor, atual](std::string pin) {
    return verificarELembrar(provedor, atual, std::move(pin));
  };
  core::Task<bool> dialogo = showPinDialog(l10n::localizedOr(&M::currentPinTitle, "PIN Atual"),
                                           l10n::localizedOr(&M::enterCurrentPin, "Digite seu PIN atual"), std::move(verificar));
  const bool aceito = co_await dialogo;
  // The accepted PIN leaves the shared holder at once; this copy wipes itself on every way out.
  std::optional<SecretText> pinAtual;
  if (!atual->vazio()) pinAtual.emplace(atual->tomar());
  atual.reset();
  // Stops when the dialog was cancelled, when no PIN was kept, or when the section that would show
  // the next dialogs is gone.
  if (!aceito || !pinAtual || !vida) co_return;
  core::Task<std::optional<SecretText>> pedido = askNewPinTwice(true);
  std::optional<SecretText> novo = co_await pedido;
  if (!novo) co_return;
  core::Task<bool> trocar = provedor->changePin(pinAtual->text(), novo->text());
  const bool trocado = co_await trocar;
  pinAtual.reset();  // held only for that call
  novo.reset();
  if (trocado) avisar(l10n::localizedOr(&M::pinChangedSuccessfully, "PIN alterado com sucesso"));
}

// Removes the PIN after two steps: the current PIN, if there is one, and then a confirmation.
// Giving up at either step leaves the provider unchanged.
core::Task<void> ParentalControlSection::resetPinFlow() {
  auto vida = vida_.token();
  auto provedor = provedor_;
  if (!provedor) co_return;
  if (provedor->hasPin()) {
    core::Task<bool> pedido = askParentalPin(this);
    const bool passou = co_await pedido;
    if (!passou) co_return;
  }
  // The confirmation dialog takes this section as its parent, so the section must still exist
  // after the PIN was asked.
  if (!vida) co_return;
  ui_kit::ConfirmationOptions opcoes;
  opcoes.icon = "settings_backup_restore";
  opcoes.destructive = true;
  opcoes.cancelLabel = l10n::localizedOr(&M::cancelAction, "Cancelar");
  core::Task<bool> confirmacao = ui_kit::mostrarConfirmacao(
      this, l10n::localizedOr(&M::parentalResetQuestion, "Redefinir?"),
      l10n::localizedOr(&M::parentalResetWarning, "Isso irá remover o PIN e desbloquear todos os conteúdos."),
      l10n::localizedOr(&M::parentalResetConfirmAction, "Redefinir"), opcoes);
  const bool confirmado = co_await confirmacao;
  if (!confirmado) co_return;
  // Recorded after the confirmation but before the reset runs, so it counts confirmed requests,
  // not finished resets.
  core::AnalyticsService::instance().registrarAcaoParental("pin_redefinido");
  core::Task<void> redefinir = provedor->resetPin();
  co_await redefinir;
  avisar(l10n::localizedOr(&M::parentalResetDone, "Controle Parental redefinido"));
}

// Blocking adult content is written straight away; unblocking it asks for the PIN first, if one is
// set. A refused PIN returns before anything is written.
core::Task<void> ParentalControlSection::toggleAdultFilter(bool novo) {
  auto provedor = provedor_;
  if (!provedor) co_return;
  if (!novo && provedor->hasPin()) {
    core::Task<bool> pedido = askParentalPin(this);
    const bool passou = co_await pedido;
    if (!passou) co_return;
  }
  core::Task<void> gravar = provedor->setBlockAdult(novo);
  co_await gravar;
}

// Switches control on without asking for a PIN but off only after the right one. With no PIN
// stored, either request leads to creating one.
core::Task<void> ParentalControlSection::toggleParentalControl(bool novo) {
  auto provedor = provedor_;
  if (!provedor) co_return;
  if (!provedor->hasPin()) {
    // Creating the PIN switches control on when it succeeds, whatever was asked.
    core::Task<void> criar = createPinFlow();
    co_await criar;
    // createPinFlow has already enabled control if it succeeded, so novo must not be written after
    // it.
    co_return;
  }
  if (!novo) {
    core::Task<bool> pedido = askParentalPin(this);
    const bool passou = co_await pedido;
    if (!passou) co_return;
  }
  core::Task<void> gravar = provedor->setEnabled(novo);
  co_await gravar;
}

// The provider may be missing from the scope; the section then shows no rows.
std::unique_ptr<Gtk::Widget> buildParentalControlSection(Gtk::Widget& contexto) {
  return std::make_unique<ParentalControlSection>(ui_kit::scopeOf(&contexto).findOrNull<ParentalControlProvider>());
}

}  // namespace narvo::settings
