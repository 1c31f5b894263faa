/*
 * Shows the account picker and runs the dialogs opened from it. The tiles come from the provider's
 * account list, and provider notifications and manage-mode switches both go through the same full
 * rebuild. A click picks an account, reports an expired one or opens the editor, depending on the
 * mode; a secondary click offers a menu that can also remove it. The editor keeps one shared edit
 * state: avatar and colour choices write to it at once, the text fields are copied into it when
 * saving starts, and the widgets are redrawn from it. Coroutines that still need their widget
 * after a wait test a lifetime token first.
 */
#include "app/settings/ui/sources_screen.hpp"

#include <glibmm/main.h>
#include <gtkmm/grid.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>
#include <string>

#include "app/account/auth_provider.hpp"
#include "app/catalogue/expiration_date.hpp"
#include "app/catalogue/xtream_provider.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/settings/regras_das_fontes.hpp"
#include "app/settings/ui/partes_das_fontes.hpp"
#include "app/settings/ui/profile_avatar.hpp"
#include "app/ui_kit/ui/botao_desktop.hpp"
#include "app/ui_kit/ui/area_interativa_desktop.hpp"
#include "app/ui_kit/ui/botoes.hpp"
#include "app/ui_kit/ui/campo_de_texto_desktop.hpp"
#include "app/ui_kit/ui/descarte_de_filhos.hpp"
#include "app/ui_kit/ui/desenho.hpp"
#include "app/ui_kit/ui/dialog_context.hpp"
#include "app/ui_kit/ui/dialogo_desktop.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"
#include "app/ui_kit/ui/notifier_connection.hpp"
#include "app/ui_kit/ui/lista_de_opcoes_desktop.hpp"
#include "app/ui_kit/ui/desktop_messenger.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"
#include "app/l10n/localized_text.hpp"

namespace narvo::settings {

// The picker's tile that adds a source. Main thread only.
class AddProfileTile : public ui_kit::AreaInterativaDesktop {
 public:
  AddProfileTile(const std::string& rotulo, std::function<void()> onTap);
};

using catalogue::XtreamAccount;
using ui_kit::BotaoDesktop;
using ui_kit::CampoDeTextoDesktop;
using ui_kit::hex;
using ui_kit::ButtonOptions;
using ui_kit::FieldOptions;

namespace {

// The name goes into both the localized message and the Portuguese text, and the latter is put
// together on each call, whichever of the two is shown.
std::string perguntaDeRemover(const std::string& nome) {
  return l10n::localizedOr([&](const l10n::AppLocalizations& set) { return set.removeProfileWarning(nome); }, "Ao remover \"" + nome + "\", você perderá o acesso ao servidor, aos favoritos e ao histórico associados a esta conta.");
}
// Takes the name as text because the notice appears after the removal; the callers work the name
// out before they start waiting.
std::string avisoDeRemovido(const std::string& nome) {
  return l10n::localizedOr([&](const l10n::AppLocalizations& set) { return set.profileRemovedNotice(nome); }, "Perfil \"" + nome + "\" removido");
}

// A round colour chip: the gradient of a palette entry, or the faint no-colour circle.
class ChipDeCor : public ui_kit::AreaInterativaDesktop {
 public:
  // An empty entrada makes the no-colour chip; otherwise it is an index into the palette. The
  // spoken label counts from one, so index 0 is read as "1".
  ChipDeCor(std::optional<int> entrada, std::function<void()> toque) : entrada_(entrada) {
    ui_kit::InteractiveAreaOptions o;
    o.onTap = std::move(toque);
    o.semanticLabel = entrada ? std::to_string(*entrada + 1) : textosDasFontes().semCor;
    if (!entrada) o.tooltip = textosDasFontes().semCor;
    definirOpcoes(o);
    gtk_widget_set_has_window(GTK_WIDGET(desenho_.gobj()), FALSE);  // the clicks go to the chip around it
    desenho_.set_size_request(core::scaledPx(30), core::scaledPx(30));
    desenho_.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) { return desenhar(cr); });
    if (!entrada) {
      auto* bloco = iconeDasFontes("block", 16, ui_kit::branco(0.5));
      // The drawing area is the overlay's main child and so gives the chip its size; the icon only
      // floats above it.
      sobre_.add(desenho_);
      sobre_.add_overlay(*bloco);
      sobre_.set_overlay_pass_through(*bloco, true);  // overlay children have windows of their own
      add(sobre_);
    } else {
      add(desenho_);
    }
    ui_kit::AnelDeFocoDesktop anel;
    anel.circular = true;
    definirAnel(anel);
  }
  // Stores the flag and asks for a redraw; the outline itself appears when desenhar() next runs.
  void definirEscolhido(bool sim) {
    escolhido_ = sim;
    desenho_.queue_draw();
  }
  bool escolhido() const { return escolhido_; }

 private:
  bool desenhar(const Cairo::RefPtr<Cairo::Context>& cr) {
    // The smaller side sets the circle, and the 1.5 inset leaves room for the outline. With 30
    // pixels the radius is 13.5, and half of the 2.5 line brings the edge to 14.75, still inside
    // the 15 available.
    const double l = std::min(desenho_.get_allocated_width(), desenho_.get_allocated_height());
    cr->arc(l / 2, l / 2, l / 2 - 1.5, 0, 2 * M_PI);
    if (entrada_) {
      const auto& paradas = paletaDeCoresDoAvatar()[*entrada_].paradas;
      auto g = Cairo::LinearGradient::create(0, 0, l, l);
      // Spreads the colours evenly over the diagonal: three of them land at 0, 0.5 and 1. The
      // divisor is the count minus one, so a palette entry needs at least two colours.
      for (std::size_t i = 0; i < paradas.size(); ++i) {
        // Splits a packed colour into red, green and blue: 0xFF8040 gives 255, 128 and 64. Bits
        // above the lowest 24 are masked away, and the opacity is fixed at 1.
        const auto v = paradas[i];
        ui_kit::paradaDeCor(g, double(i) / double(paradas.size() - 1),
                            ui_kit::Cor{int((v >> 16) & 255), int((v >> 8) & 255), int(v & 255), 1.0});
      }
      cr->set_source(g);
    } else {
      ui_kit::definirCor(cr, ui_kit::branco(1), 0.08);
    }
    // Keeps the circle's path after filling, so that the outline below can be stroked along the
    // same path.
    cr->fill_preserve();
    if (escolhido_) {
      ui_kit::definirCor(cr, ui_kit::branco(1), 1);
      cr->set_line_width(2.5);
      cr->stroke();
    } else {
      // Drops the path kept by the fill; otherwise it would join whatever is drawn next on this
      // context.
      cr->begin_new_path();
    }
    return true;
  }
  std::optional<int> entrada_;
  bool escolhido_ = false;
  Gtk::Overlay sobre_;
  Gtk::DrawingArea desenho_;
};

// One avatar of the editor's grid.
class AvatarChoice : public ui_kit::AreaInterativaDesktop {
 public:
  // The picture is shown without a profile colour, as the grid is for choosing the avatar alone;
  // the frame around it carries the selection mark.
  AvatarChoice(int indice, std::function<void()> toque) : avatar_(indice, std::nullopt, 52) {
    ui_kit::InteractiveAreaOptions o;
    o.onTap = std::move(toque);
    o.semanticLabel = std::to_string(indice + 1);
    definirOpcoes(o);
    moldura_.add(avatar_);
    add(moldura_);
    setChosen(false);
    ui_kit::AnelDeFocoDesktop anel;
    anel.raio = 12;
    definirAnel(anel);
  }
  // The border is 2px wide in both states and only its colour changes, so choosing an avatar does
  // not shift the grid.
  void setChosen(bool sim) {
    ui_kit::estiloProprio(moldura_, std::string("border-radius: ") + std::to_string(core::scaledPx(12)) +
                                        "px; border: 2px solid " + (sim ? "#FFFFFF" : "transparent") + ";");
  }

 private:
  Gtk::Box moldura_;
  settings::ProfileAvatar avatar_;
};

// The editor's content: owns its state, fields and choices; the dialog frame around it holds
// the buttons.
class ConteudoDoEditor : public Gtk::Box {
 public:
  // Copies the account into a shared edit state, builds the widgets from it and ends with a first
  // atualizar(). That call must stay last, since it uses the preview, the avatars, the chips and
  // the error label.
  ConteudoDoEditor(ui_kit::DialogContextPtr contexto, XtreamAccount conta)
      : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, core::scaledPx(28)),
        contexto_(std::move(contexto)),
        edicao_(std::make_shared<EdicaoDeFonte>(std::move(conta))) {
    set_name("editor-de-fonte");
    const TextosDasFontes t = textosDasFontes();
    auto* esquerda = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, core::scaledPx(12)));
    esquerda->set_size_request(core::scaledPx(340), -1);
    pack_start(*esquerda, Gtk::PACK_SHRINK);
    erro_ = ui_kit::rotuloComEstilo("", hex(0xFFB4AE), 13.5);
    erro_->set_name("erro-do-editor");
    // Keeps show_all() from revealing an empty error box; atualizar() shows it only while the edit
    // state holds an error text.
    erro_->set_no_show_all(true);
    ui_kit::fundoArredondado(*erro_, ui_kit::Cor{255, 69, 58, 0.14}, 10);
    ui_kit::estiloProprio(*erro_, "padding: " + std::to_string(core::scaledPx(10)) + "px; background-color: rgba(255,69,58,0.14); border-radius: " +
                                      std::to_string(core::scaledPx(10)) + "px;");
    esquerda->pack_start(*erro_, Gtk::PACK_SHRINK);
    // Builds one labelled field and leaves its text buffer in b. The buffers are members because
    // salvarNaTela() reads the typed text from them, not from the field widgets.
    auto campo = [&](Glib::RefPtr<Gtk::EntryBuffer>& b, const std::string& valor, const std::string& rotulo,
                     const std::string& icone, bool senha, bool autofocus, const char* nome) {
      b = Gtk::EntryBuffer::create(valor);
      FieldOptions o;
      o.controller = b;
      o.label = rotulo;
      o.prefixIcon = icone;
      o.password = senha;
      o.autofocus = autofocus;
      if (senha) o.purpose = Gtk::INPUT_PURPOSE_PASSWORD;
      auto* c = Gtk::manage(new CampoDeTextoDesktop(o));
      c->set_name(nome);
      esquerda->pack_start(*c, Gtk::PACK_SHRINK);
      return c;
    };
    campo(nome_, edicao_->nome, t.nome, "badge", false, true, "editor-nome");
    campo(usuario_, edicao_->usuario, t.usuario, "person", false, false, "editor-usuario");
    campo(senha_, edicao_->senha, t.senha, "lock", true, false, "editor-senha");
    auto* end = campo(endereco_, edicao_->endereco, t.endereco, "dns", false, false, "editor-endereco");
    end->entrada().set_input_hints(Gtk::INPUT_HINT_NO_SPELLCHECK);
    // Enter in the address, the last field, saves just as the button does. Pressing it repeatedly
    // is harmless to a running save, which salvarNaTela() checks for.
    end->entrada().signal_activate().connect([this] { salvar(); });

    auto* direita = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, core::scaledPx(12)));
    pack_start(*direita, Gtk::PACK_EXPAND_WIDGET);
    auto* previa = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, core::scaledPx(16)));
    previa_ = Gtk::manage(new settings::ProfileAvatar(edicao_->avatarIndex, paletaDoAvatar(edicao_->profileColor), 84));
    previa_->set_name("previa");
    previa->pack_start(*previa_, Gtk::PACK_SHRINK);
    auto* textosDaPrevia = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, core::scaledPx(4)));
    textosDaPrevia->set_valign(Gtk::ALIGN_CENTER);
    textosDaPrevia->pack_start(*ui_kit::rotuloComEstilo(t.tituloDaPrevia, ui_kit::paleta::textoClaro, 16, 700), Gtk::PACK_SHRINK);
    textosDaPrevia->pack_start(*ui_kit::rotuloComEstilo(t.descricaoDaPrevia, ui_kit::paleta::textoSuave, 13), Gtk::PACK_SHRINK);
    previa->pack_start(*textosDaPrevia, Gtk::PACK_EXPAND_WIDGET);
    direita->pack_start(*previa, Gtk::PACK_SHRINK);

    auto* grade = Gtk::manage(new Gtk::Grid());
    grade->set_name("grade-de-avatares");
    grade->set_column_spacing(core::scaledPx(6));
    grade->set_row_spacing(core::scaledPx(6));
    // The account record keeps indexes 0..21 only: a later picture would turn into another one
    // at the next start.
    for (int i = 0; i < static_cast<int>(catalogue::kAvatarCount); ++i) {
      // A click changes the edit state first and then redraws from it, so the preview and the
      // selection marks cannot drift apart. The colour chips below work the same way.
      auto* a = Gtk::manage(new AvatarChoice(i, [this, i] {
        edicao_->avatarIndex = i;
        atualizar();
      }));
      a->set_name("avatar-" + std::to_string(i));
      avatares_.push_back(a);
      // Eight avatars to a row: index 10 goes to column 2 of row 1.
      grade->attach(*a, i % 8, i / 8);
    }
    direita->pack_start(*grade, Gtk::PACK_SHRINK);
    direita->pack_start(*ui_kit::rotuloComEstilo(t.rotuloDaCor, ui_kit::paleta::textoSuave, 13, 600), Gtk::PACK_SHRINK);
    auto* cores = Gtk::manage(new Gtk::Grid());
    cores->set_name("linha-de-cores");
    cores->set_column_spacing(core::scaledPx(10));
    cores->set_row_spacing(core::scaledPx(8));
    auto* semCor = Gtk::manage(new ChipDeCor(std::nullopt, [this] {
      edicao_->profileColor.reset();
      atualizar();
    }));
    semCor->set_name("sem-cor");
    // The no-colour chip must be the first one added: atualizar() takes chips_[0] for it and finds
    // colour i at chips_[i + 1].
    chips_.push_back(semCor);
    cores->attach(*semCor, 0, 0);
    for (int i = 0; i < kCoresDoAvatar; ++i) {
      auto* c = Gtk::manage(new ChipDeCor(i, [this, i] {
        // The account stores the entry's main colour value and not its palette index, so
        // atualizar() has to map the value back to an index.
        edicao_->profileColor = static_cast<std::int64_t>(paletaDeCoresDoAvatar()[i].principal);
        atualizar();
      }));
      c->set_name("cor-" + std::to_string(i));
      chips_.push_back(c);
      // Cell 0 belongs to the no-colour chip, so colours are shifted by one in rows of 14. Colour
      // 12 takes the last cell of the first row, and colour 13 starts the second row.
      cores->attach(*c, (i + 1) % 14, (i + 1) / 14);
    }
    direita->pack_start(*cores, Gtk::PACK_SHRINK);
    show_all();
    // Brings the widgets in line with the account as it was opened. The dialog's buttons are not
    // known yet, which is why atualizar() tests both pointers.
    atualizar();
  }
  // After this the tokens held by waiting coroutines test false, so a save or removal that
  // finishes later does not touch the destroyed box.
  ~ConteudoDoEditor() override { vida_.revoke(); }

  // The buttons sit in the dialog's frame, outside this box, and are only borrowed here. Call
  // atualizar() afterwards so that they take on the current state.
  void definirBotoes(BotaoDesktop* remover, BotaoDesktop* salvar) {
    remover_ = remover;
    salvar_ = salvar;
  }

  // Writes the whole edit state to the widgets and is to be called after each change to it. It
  // does not touch the text fields, so typed text that has not been saved survives a redraw.
  void atualizar() {
    previa_->setAvatar(edicao_->avatarIndex, paletaDoAvatar(edicao_->profileColor));
    for (std::size_t i = 0; i < avatares_.size(); ++i)
      avatares_[i]->setChosen(static_cast<std::int64_t>(i) == edicao_->avatarIndex);
    // An account without a colour gives an empty value here; otherwise the stored colour is turned
    // into the palette index to mark.
    const std::optional<int> cor =
        edicao_->profileColor ? std::optional<int>(indiceDaCorMaisProxima(*edicao_->profileColor)) : std::nullopt;
    chips_[0]->definirEscolhido(!cor);
    // An empty optional is not equal to any index, so without a colour no palette chip is marked,
    // just chips_[0].
    for (int i = 0; i < kCoresDoAvatar; ++i) chips_[i + 1]->definirEscolhido(cor == i);
    erro_->set_text(edicao_->textoDeErro.value_or(""));
    erro_->set_visible(edicao_->textoDeErro.has_value());
    // While a save runs, the save button shows as busy and removal is blocked, so that the two do
    // not work on the same account at once.
    if (salvar_) salvar_->definirOcupado(edicao_->salvando);
    if (remover_) remover_->set_sensitive(!edicao_->salvando);
  }

  // The token is taken here, while the box certainly exists, and travels with the coroutine. The
  // same holds for remover().
  void salvar() { core::detach(salvarNaTela(vida_.token()), "SourceEditorDialog.save"); }
  void remover() { core::detach(removerNaTela(vida_.token()), "SourceEditorDialog.delete"); }

 private:
  // The order matters: contexto_ is a member of this box and may be read only once the token has
  // shown that the box still exists.
  bool naTela(const core::LifetimeToken& viva) const { return viva && !contexto_->closed(); }

  core::Task<void> salvarNaTela(core::LifetimeToken viva) {
    auto provedor = ui_kit::scopeOf(this).findOrNull<catalogue::XtreamProvider>();
    // Without a provider there is nowhere to save, and a second click or Enter during a running
    // save is dropped.
    if (!provedor || edicao_->salvando) co_return;
    // The typed text enters the edit state only here, so a dialog that is cancelled before saving
    // leaves the state's text as it was.
    edicao_->nome = nome_->get_text();
    edicao_->usuario = usuario_->get_text();
    edicao_->senha = senha_->get_text();
    edicao_->endereco = endereco_->get_text();
    // A copy of the pointer lets the callback below and the closing step work without going
    // through this box.
    auto ctx = contexto_;
    // The save shares ownership of the edit state, so the state outlives the box if the dialog is
    // closed midway. The callback tells the save whether the editor is still on screen.
    core::Task<DesfechoDaEdicao> salvamento =
        salvarEdicao(edicao_, provedor, [viva, ctx] { return viva && !ctx->closed(); });
    // Redraws between creating the save and waiting for it, so the user sees the state as it
    // stands while the save is pending.
    atualizar();
    const DesfechoDaEdicao d = co_await salvamento;
    // The dialog may have been closed during the wait; then there is nothing left to redraw or
    // close, and no notice is shown.
    if (!naTela(viva)) co_return;
    if (d == DesfechoDaEdicao::salvo) {
      ctx->close();
      ui_kit::mostrarAviso(textosDasFontes().salvo);
      co_return;
    }
    // With an outcome other than salvo the dialog stays open, showing the error text, if there is
    // one, and the buttons' current state.
    atualizar();
  }

  // Asks for confirmation and then removes the account. There are two waits, for the answer and
  // for the removal, and the editor can vanish during either, so the test is made after both.
  core::Task<void> removerNaTela(core::LifetimeToken viva) {
    auto provedor = ui_kit::scopeOf(this).findOrNull<catalogue::XtreamProvider>();
    if (!provedor) co_return;
    const TextosDasFontes t = textosDasFontes();
    // Uses the account as it was opened, so the question names the stored profile and not a name
    // typed but not saved.
    const std::string nome = accountDisplayName(edicao_->conta);
    ui_kit::ConfirmationOptions oc;
    oc.destructive = true;
    core::Task<bool> pergunta = ui_kit::mostrarConfirmacao(this, t.tituloDoRemover, perguntaDeRemover(nome), t.confirmarRemover, oc);
    const bool sim = co_await pergunta;
    if (!sim || !naTela(viva)) co_return;
    auto ctx = contexto_;
    core::Task<catalogue::AccountChange> remocao = provedor->removeAccount(edicao_->conta.id());
    co_await remocao;
    // Same test as naTela(), made with the local copies so that it needs no member of the box.
    if (!viva || ctx->closed()) co_return;
    ctx->close();
    ui_kit::mostrarAviso(avisoDeRemovido(nome));
  }

  ui_kit::DialogContextPtr contexto_;
  // Shared with the running save, which may finish after this box is gone.
  std::shared_ptr<EdicaoDeFonte> edicao_;
  Glib::RefPtr<Gtk::EntryBuffer> nome_, usuario_, senha_, endereco_;
  // This pointer and the preview, avatar and chip pointers below refer to managed children; the
  // containers own them, so nothing here deletes them.
  Gtk::Label* erro_ = nullptr;
  settings::ProfileAvatar* previa_ = nullptr;
  std::vector<AvatarChoice*> avatares_;
  std::vector<ChipDeCor*> chips_;
  // Both buttons are null until definirBotoes() is called.
  BotaoDesktop* remover_ = nullptr;
  BotaoDesktop* salvar_ = nullptr;
  core::LifetimeGuard vida_;
};

}  // namespace

// ---- confirmSignOut

core::Task<void> confirmSignOut(Gtk::Widget* contexto) {
  // Looked up before the wait, so contexto is not used again after the question has been answered;
  // it may be gone by then.
  auto auth = ui_kit::scopeOf(contexto).findOrNull<account::AuthProvider>();
  const TextosDasFontes t = textosDasFontes();
  ui_kit::ConfirmationOptions oc;
  oc.destructive = true;
  oc.icon = "logout";
  core::Task<bool> pergunta = ui_kit::mostrarConfirmacao(contexto, t.tituloDoSair, t.mensagemDoSair, t.sair, oc);
  const bool sim = co_await pergunta;
  // A refusal, or a scope without an authentication provider, ends here without signing out.
  if (!sim || !auth) co_return;
  core::Task<void> saida = auth->logout();
  co_await saida;
}

// ---- showSourceEditorDialog

core::Task<void> showSourceEditorDialog(Gtk::Widget* contexto, XtreamAccount conta) {
  // The builder holds its own copy of the account, and each call makes a new editor with a fresh
  // edit state.
  auto construtor = [conta](ui_kit::DialogContextPtr ctx) -> Gtk::Widget* {
    const TextosDasFontes t = textosDasFontes();
    auto* conteudo = Gtk::manage(new ConteudoDoEditor(ctx, conta));
    ButtonOptions or_;
    or_.label = t.remover;
    or_.icon = "delete";
    or_.variant = ui_kit::VarianteDoBotao::perigo;
    // The button keeps a plain pointer to the content. That works because both are placed in the
    // same dialog below and belong to it.
    or_.onPressed = [conteudo] { conteudo->remover(); };
    auto* remover = Gtk::manage(new BotaoDesktop(or_));
    remover->set_name("editor-remover");
    // Takes the spare width but stays at its start, which keeps the destructive button apart from
    // cancel and save.
    remover->set_hexpand(true);
    remover->set_halign(Gtk::ALIGN_START);
    ButtonOptions oc;
    oc.label = t.cancelar;
    oc.variant = ui_kit::VarianteDoBotao::secundario;
    // Cancelling only closes the dialog. A save already under way is not stopped here;
    // salvarNaTela() sees the closed context and leaves quietly.
    oc.onPressed = [ctx] { ctx->close(); };
    auto* cancelar = Gtk::manage(new BotaoDesktop(oc));
    cancelar->set_name("editor-cancelar");
    ButtonOptions os;
    os.label = t.salvar;
    os.icon = "check";
    os.onPressed = [conteudo] { conteudo->salvar(); };
    auto* salvar = Gtk::manage(new BotaoDesktop(os));
    salvar->set_name("editor-salvar");
    // The content had to exist before the buttons that call it, so it learns of them only now; the
    // redraw that follows applies the busy and enabled states to them.
    conteudo->definirBotoes(remover, salvar);
    conteudo->atualizar();
    ui_kit::DialogOptions od;
    od.title = t.tituloDoEditor;
    od.subtitle = t.subtituloDoEditor;
    od.content = conteudo;
    od.actions = {remover, cancelar, salvar};
    od.maxWidth = 860;
    od.icon = "edit";
    od.scrollableContent = true;
    od.closeButton = true;
    return new ui_kit::DialogoDesktop(ctx, od);
  };
  core::Task<std::any> dialogo = ui_kit::mostrarDialogo(contexto, construtor);
  // The dialog's result is ignored, because the editor saves and removes through the provider by
  // itself.
  co_await dialogo;
}

// ---- SourcesScreen

SourcesScreen::SourcesScreen(std::shared_ptr<catalogue::XtreamProvider> provedor, OpcoesDaTelaDeFontes opcoes)
    : provedor_(std::move(provedor)), o_(std::move(opcoes)) {
  set_name("tela-de-fontes");
  // Tells GTK that the background is painted by the application, which on_draw() does.
  set_app_paintable(true);
  const TextosDasFontes t = textosDasFontes();
  auto* rolagem = Gtk::manage(new Gtk::ScrolledWindow());
  // There is no sideways scrolling; a narrow window wraps the tiles into more rows, and the page
  // then scrolls vertically.
  rolagem->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  add(*rolagem);
  auto* coluna = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, core::scaledPx(10)));
  coluna->set_valign(Gtk::ALIGN_CENTER);
  coluna->set_halign(Gtk::ALIGN_CENTER);
  coluna->property_margin() = core::scaledPx(72);
  rolagem->add(*coluna);
  auto* titulo = Gtk::manage(new Gtk::Label(t.tituloDaTela));
  ui_kit::estiloDoTexto(*titulo, ui_kit::paleta::textoClaro, 34, 700);
  coluna->pack_start(*titulo, Gtk::PACK_SHRINK);
  subtitulo_ = Gtk::manage(new Gtk::Label(t.subtituloDaTela));
  subtitulo_->set_name("subtitulo");
  ui_kit::estiloDoTexto(*subtitulo_, ui_kit::paleta::textoSuave, 14, 600);
  subtitulo_->set_margin_bottom(core::scaledPx(30));
  coluna->pack_start(*subtitulo_, Gtk::PACK_SHRINK);
  blocos_ = Gtk::manage(new Gtk::FlowBox());
  blocos_->set_name("blocos");
  blocos_->set_selection_mode(Gtk::SELECTION_NONE);
  blocos_->set_halign(Gtk::ALIGN_CENTER);
  blocos_->set_homogeneous(true);
  blocos_->set_column_spacing(core::scaledPx(28));
  blocos_->set_row_spacing(core::scaledPx(32));
  // Only a starting value: reconstruir() sets it again from the number of tiles.
  blocos_->set_max_children_per_line(6);
  coluna->pack_start(*blocos_, Gtk::PACK_SHRINK);
  spinner_ = Gtk::manage(new Gtk::Spinner());
  spinner_->set_size_request(core::scaledPx(18), core::scaledPx(18));
  // Keeps show_all() from showing the spinner; reconstruir() decides by whether the provider is
  // syncing accounts.
  spinner_->set_no_show_all(true);
  spinner_->set_margin_top(core::scaledPx(20));
  coluna->pack_start(*spinner_, Gtk::PACK_SHRINK);

  // This box stays for the life of the screen, while reconstruir() replaces the button inside it.
  cantoDeGestao_ = Gtk::manage(new Gtk::Box());
  cantoDeGestao_->set_halign(Gtk::ALIGN_END);
  cantoDeGestao_->set_valign(Gtk::ALIGN_START);
  cantoDeGestao_->property_margin() = core::scaledPx(24);
  add_overlay(ui_kit::comFolgaParaOAnel(*cantoDeGestao_));

  auto* conta = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, core::scaledPx(10)));
  conta->set_halign(Gtk::ALIGN_START);
  conta->set_valign(Gtk::ALIGN_END);
  conta->property_margin() = core::scaledPx(24);
  conta->pack_start(*iconeDasFontes("account_circle", 22, ui_kit::paleta::textoSuave), Gtk::PACK_SHRINK);
  std::string email;
  // Read once while the screen is built. The label stays blank when there is no provider, no
  // signed-in user, no email entry or an entry that is not text.
  if (auto auth = ui_kit::ProviderScope::root().findOrNull<account::AuthProvider>(); auth && auth->user()) {
    auto it = auth->user()->find("email");
    if (it != auth->user()->end() && std::holds_alternative<std::string>(it->second)) email = it->second.asString();
  }
  email_ = Gtk::manage(new Gtk::Label(email));
  email_->set_name("email");
  ui_kit::estiloDoTexto(*email_, ui_kit::paleta::textoSuave, 13);
  conta->pack_start(*email_, Gtk::PACK_SHRINK);
  ButtonOptions os;
  os.label = t.sair;
  os.icon = "logout";
  os.variant = ui_kit::VarianteDoBotao::fantasma;
  os.compact = true;
  os.onPressed = [this] { core::detach(confirmSignOut(this), "SourcesScreen.signOut"); };
  auto* sair = Gtk::manage(new BotaoDesktop(os));
  sair->set_name("botao-sair");
  conta->pack_start(*sair, Gtk::PACK_SHRINK);
  add_overlay(ui_kit::comFolgaParaOAnel(*conta));

  // Registered only after the widgets that reconstruir() uses exist, as a notification may call it
  // from now on. The returned id is needed to remove the listener in the destructor.
  ouvinte_ = provedor_->addListener([this] { reconstruir(); });
  show_all();
  reconstruir();
}

SourcesScreen::~SourcesScreen() {
  // Revoked first, so that idle callbacks, menu actions and coroutines still pending find a dead
  // token. The listener holds a plain this and has to be removed as well.
  vida_.revoke();
  provedor_->removeListener(ouvinte_);
}

// Paints a vertical gradient over the whole area and only then lets the base class draw, so the
// children end up on top of it.
bool SourcesScreen::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = get_allocated_width(), h = get_allocated_height();
  auto g = Cairo::LinearGradient::create(0, 0, 0, h);
  ui_kit::paradaDeCor(g, 0, hex(0x16161D));
  ui_kit::paradaDeCor(g, 1, hex(0x070709));
  cr->rectangle(0, 0, w, h);
  cr->set_source(g);
  cr->fill();
  return Gtk::Overlay::on_draw(cr);
}

// GTK wraps each flow box entry in a FlowBoxChild, so the tile sits one level down; the second
// cast leaves out the tile that adds a source. Do not keep these pointers across a reconstruir(),
// which replaces the tiles.
std::vector<ProfileTile*> SourcesScreen::tiles() const {
  std::vector<ProfileTile*> v;
  for (auto* f : blocos_->get_children())
    if (auto* filho = dynamic_cast<Gtk::FlowBoxChild*>(f))
      if (auto* b = dynamic_cast<ProfileTile*>(filho->get_child())) v.push_back(b);
  return v;
}

// The result follows the last rebuild, which adds that tile only while the account count is under
// the limit.
bool SourcesScreen::temBlocoDeAdicionar() const {
  for (auto* f : blocos_->get_children())
    if (auto* filho = dynamic_cast<Gtk::FlowBoxChild*>(f))
      if (dynamic_cast<AddProfileTile*>(filho->get_child())) return true;
  return false;
}

// Replaces the manage button along with the tiles, so a click handler of that button must not call
// this directly.
void SourcesScreen::setManageMode(bool ligado) {
  gestao_ = ligado;
  reconstruir();
}

// Discards the tiles and the manage button and makes them anew from the provider's accounts and
// gestao_. It is the one place where both the mode and the account list reach the screen, so a
// change to either has to end here.
void SourcesScreen::reconstruir() {
  const TextosDasFontes t = textosDasFontes();
  subtitulo_->set_text(gestao_ ? t.dicaDeGestao : t.subtituloDaTela);
  ui_kit::discardChildren(*blocos_);
  // Only the first account of the very first rebuild asks for the focus; later rebuilds, set off
  // by notifications, must not pull it away from where the user is. The flag is spent even if that
  // first list was empty.
  bool primeiro = primeiraVez_;
  for (const auto& conta : provedor_->accounts()) {
    ProfileTileOptions ob;
    ob.manageMode = gestao_;
    ob.autofocus = primeiro;
    primeiro = false;
    // The account is captured by value, since the click comes long after this loop and the
    // provider's list may have changed by then.
    ob.onTap = [this, conta] { pickOrEdit(conta); };
    ob.onSecondaryTap = [this, conta](ui_kit::Ponto p) { showTileMenu(conta, p); };
    auto* b = Gtk::manage(new ProfileTile(conta, ob));
    blocos_->add(*b);
  }
  primeiraVez_ = false;
  // With one account fewer than the limit the tile is still offered; at the limit it disappears.
  if (provedor_->accounts().size() < kLimiteDeFontes) {
    auto* mais = Gtk::manage(new AddProfileTile(t.adicionar, [this] {
      if (o_.onAdd) o_.onAdd();
    }));
    blocos_->add(*mais);
  }
  for (auto* f : blocos_->get_children()) {
    if (auto* filho = dynamic_cast<Gtk::FlowBoxChild*>(f)) {
      // The wrapper that GTK adds could take the focus itself and would be one more keyboard stop
      // in front of each tile. Its theme styling is cleared for the same reason: only the tile
      // should show.
      filho->set_can_focus(false);
      ui_kit::estiloProprio(*filho, "background: none; box-shadow: none; border: none; padding: 0;");
    }
  }
  // As many columns as tiles, so one row stays centred; narrower windows wrap.
  blocos_->set_max_children_per_line(static_cast<guint>(std::max<std::size_t>(1, blocos_->get_children().size())));
  // Widgets made after the screen was first shown start out hidden, so each rebuild has to show
  // them.
  blocos_->show_all();
  spinner_->set_visible(provedor_->isSyncingAccounts());
  if (provedor_->isSyncingAccounts()) spinner_->start(); else spinner_->stop();
  // The label, icon and variant all depend on the mode, so the button is made again instead of
  // being changed piece by piece.
  ui_kit::discardChildren(*cantoDeGestao_);
  ButtonOptions og;
  og.label = gestao_ ? t.concluir : t.gerenciar;
  og.icon = gestao_ ? "check" : "edit";
  og.variant = gestao_ ? ui_kit::VarianteDoBotao::claro : ui_kit::VarianteDoBotao::secundario;
  og.compact = true;
  og.onPressed = [this] {
    // The token is taken at the click because the screen may be gone by the time the idle callback
    // runs. The mode is read and flipped only then, not at the click.
    auto viva = vida_.token();
    // Rebuilt after the click has finished with this button.
    Glib::signal_idle().connect_once(
        [this, viva] {
          if (viva) setManageMode(!gestao_);
        },
        ui_kit::kAfterEventPriority);
  };
  auto* botao = Gtk::manage(new BotaoDesktop(og));
  botao->set_name("botao-gerenciar");
  cantoDeGestao_->add(*botao);
  cantoDeGestao_->show_all();
}

void SourcesScreen::pickOrEdit(const XtreamAccount& conta) {
  // Manage mode is tested before expiry, so an expired account can still be opened and corrected.
  if (gestao_) {
    core::detach(editSource(conta), "SourcesScreen.editSource");
    return;
  }
  // Outside manage mode an expired account only brings up an error notice; onPick is not called
  // for it.
  if (contaVencida(conta)) {
    ui_kit::ToastOptions oa;
    oa.error = true;
    oa.icon = "event_busy";
    ui_kit::mostrarAviso(textosDasFontes().vencida, oa);
    return;
  }
  if (o_.onPick) o_.onPick(conta);
}

// The menu's actions may run well after this method has returned, so each holds its own copy of
// the account and tests the token before using the screen.
void SourcesScreen::showTileMenu(const XtreamAccount& conta, ui_kit::Ponto posicao) {
  const TextosDasFontes t = textosDasFontes();
  auto viva = vida_.token();
  std::vector<ui_kit::ItemDeMenuDesktop> itens;
  ui_kit::ItemDeMenuDesktop abrir;
  abrir.rotulo = t.abrir;
  abrir.icone = "play_arrow";
  // Goes through pickOrEdit(), so it behaves like a click on the tile: expired accounts are
  // refused, and in manage mode the editor opens.
  abrir.acao = [this, viva, conta] {
    if (viva) pickOrEdit(conta);
  };
  itens.push_back(abrir);
  itens.push_back(ui_kit::ItemDeMenuDesktop::separador());
  ui_kit::ItemDeMenuDesktop editar;
  editar.rotulo = t.editar;
  editar.icone = "edit";
  editar.acao = [this, viva, conta] {
    if (viva) core::detach(editSource(conta), "SourcesScreen.editSource");
  };
  itens.push_back(editar);
  ui_kit::ItemDeMenuDesktop remover;
  remover.rotulo = t.remover;
  remover.icone = "delete";
  remover.destrutivo = true;
  remover.acao = [this, viva, conta] {
    if (viva) core::detach(deleteSource(conta), "SourcesScreen.deleteSource");
  };
  itens.push_back(remover);
  core::detach(ui_kit::showContextMenu(this, std::move(itens), posicao), "SourcesScreen.menu");
}

// The account is taken by value so that the coroutine keeps its own copy, even when a rebuild
// destroys the tile that started it.
core::Task<void> SourcesScreen::editSource(XtreamAccount conta) {
  core::Task<void> editor = showSourceEditorDialog(this, std::move(conta));
  co_await editor;
}

// Removes an account from the tile's menu without opening the editor. It does not rebuild the
// tiles itself; that happens through the provider's listener.
core::Task<void> SourcesScreen::deleteSource(XtreamAccount conta) {
  auto viva = vida_.token();
  const TextosDasFontes t = textosDasFontes();
  const std::string nome = accountDisplayName(conta);
  ui_kit::ConfirmationOptions oc;
  oc.destructive = true;
  core::Task<bool> pergunta = ui_kit::mostrarConfirmacao(this, t.tituloDoRemover, perguntaDeRemover(nome), t.confirmarRemover, oc);
  const bool sim = co_await pergunta;
  // Stops on a refusal, or when the screen has gone while the question was open, because provedor_
  // can no longer be read then.
  if (!sim || !viva) co_return;
  // This copy keeps the provider alive until the removal ends, even if the screen is destroyed
  // meanwhile.
  auto provedor = provedor_;
  core::Task<catalogue::AccountChange> remocao = provedor->removeAccount(conta.id());
  co_await remocao;
  if (!viva) co_return;
  ui_kit::mostrarAviso(avisoDeRemovido(nome));
}

AddProfileTile::AddProfileTile(const std::string& rotulo, std::function<void()> onTap) {
  set_name("bloco-de-adicionar");
  ui_kit::InteractiveAreaOptions o;
  o.onTap = std::move(onTap);
  o.semanticLabel = rotulo;
  definirOpcoes(o);
  auto* coluna = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, core::scaledPx(10)));
  // The frame grows from 138 to 146, both below this 150 minimum, so hovering does not widen the
  // tile.
  coluna->set_size_request(core::scaledPx(150), -1);
  auto* quadro = Gtk::manage(new Gtk::Box());
  quadro->set_halign(Gtk::ALIGN_CENTER);
  auto* mais = iconeDasFontes("add", 56, ui_kit::branco(0.8));
  mais->set_hexpand(true);
  quadro->add(*mais);
  coluna->pack_start(*quadro, Gtk::PACK_SHRINK);
  auto* nome = Gtk::manage(new Gtk::Label(rotulo));
  nome->set_ellipsize(Pango::ELLIPSIZE_END);
  // Together with the ellipsis this makes the label ask for almost no width, so a long text is cut
  // to the tile's width instead of stretching it.
  nome->set_max_width_chars(1);
  coluna->pack_start(*nome, Gtk::PACK_SHRINK);
  add(*coluna);
  ui_kit::AnelDeFocoDesktop anel;
  // The usual focus ring is switched off because the frame's white border already marks focus.
  anel.largura = 0;
  definirAnel(anel);
  // The frame's size, its border and the text style are set only here, so the resting look depends
  // on this callback as much as the active one. Hover and focus look the same.
  definirConstrutor([quadro, nome](const ui_kit::EstadoDaInteracao& e) {
    const bool ativo = e.hovered || e.focused;
    const int lado = core::scaledPx(ativo ? 146 : 138);
    quadro->set_size_request(lado, lado);
    ui_kit::estiloProprio(*quadro, std::string("border-radius: ") + std::to_string(core::scaledPx(28)) + "px; border: 2.5px solid " +
                                       (ativo ? "#FFFFFF" : "rgba(255,255,255,0.35)") + ";");
    ui_kit::estiloDoTexto(*nome, ativo ? ui_kit::branco(1) : ui_kit::paleta::textoApagado, 15, 600);
  });
}

using catalogue::XtreamAccount;

namespace {

// Gives the expiry date as text in the machine's time zone, or an empty string when the stored
// value cannot be parsed. The %x format follows the C library's time locale, not the application's
// own translations.
std::string dataDeValidade(const XtreamAccount& c) {
  auto data = catalogue::parseExpirationDate(c.expirationDate());
  if (!data) return {};
  const std::time_t s = std::chrono::system_clock::to_time_t(*data);
  std::tm tm{};
  localtime_r(&s, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%x", &tm);
  return buf;
}

}  // namespace

// Expiry is judged once, while the tile is built, so a tile left on screen past that moment
// changes only with the next rebuild.
ProfileTile::ProfileTile(XtreamAccount account, ProfileTileOptions options) : account_(std::move(account)) {
  set_name("bloco-do-perfil");
  ui_kit::InteractiveAreaOptions o;
  // The options were received by value, so the handlers can be moved out; only the plain flags are
  // read after that.
  o.onTap = std::move(options.onTap);
  o.onSecondaryTap = std::move(options.onSecondaryTap);
  o.autofocus = options.autofocus;
  o.semanticLabel = accountDisplayName(account_);
  definirOpcoes(o);
  const bool expirada = contaVencida(account_);
  auto* coluna = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, core::scaledPx(10)));
  coluna->set_size_request(core::scaledPx(150), -1);
  auto* sobre = Gtk::manage(new Gtk::Overlay());
  sobre->set_halign(Gtk::ALIGN_CENTER);
  auto* moldura = Gtk::manage(new Gtk::Box());
  moldura->set_name("moldura");
  moldura->property_margin() = core::scaledPx(8);  // room for the glow, which is clipped to the tile
  auto* avatar = Gtk::manage(new settings::ProfileAvatar(account_.avatarIndex(), paletaDoAvatar(account_.profileColor()), 138));
  avatar->set_opacity(expirada ? 0.45 : 1.0);
  moldura->add(*avatar);
  sobre->add(*moldura);
  // The veil has priority over the expired badge: in manage mode an expired account shows the
  // pencil, and only its dimmed avatar hints at the expiry.
  if (options.manageMode) {
    auto* veu = Gtk::manage(new Gtk::Box());
    veu->set_name("veu-de-gestao");
    ui_kit::estiloProprio(*veu, "background-color: rgba(0,0,0,0.55); border-radius: " + std::to_string(core::scaledPx(28)) + "px;");
    auto* lapis = iconeDasFontes("edit", 44, ui_kit::branco(0.95));
    lapis->set_hexpand(true);
    lapis->set_vexpand(true);
    veu->add(*lapis);
    sobre->add_overlay(*veu);
    sobre->set_overlay_pass_through(*veu, true);  // overlay children have windows of their own
  } else if (expirada) {
    // The uppercase conversion of Glib::ustring works on whole characters, so accented letters in
    // a translation are converted too.
    auto* selo = Gtk::manage(new Gtk::Label(Glib::ustring(textosDasFontes().seloVencida).uppercase()));
    selo->set_name("selo-vencida");
    selo->set_halign(Gtk::ALIGN_CENTER);
    selo->set_valign(Gtk::ALIGN_END);
    selo->set_margin_bottom(core::scaledPx(10));
    ui_kit::estiloDoTexto(*selo, ui_kit::branco(1), 11, 800);
    ui_kit::estiloProprio(*selo, "background-color: #FF453A; border-radius: 6px; padding: 2px 8px;");
    sobre->add_overlay(*selo);
    // Lets clicks on the badge reach the tile, as with the veil above.
    sobre->set_overlay_pass_through(*selo, true);
  }
  coluna->pack_start(*sobre, Gtk::PACK_SHRINK);
  auto* nome = Gtk::manage(new Gtk::Label(accountDisplayName(account_)));
  nome->set_name("nome-do-perfil");
  nome->set_ellipsize(Pango::ELLIPSIZE_END);
  nome->set_max_width_chars(1);
  nome->set_hexpand(true);
  coluna->pack_start(*nome, Gtk::PACK_SHRINK);
  // An expired account gets no date line, and neither does one whose date cannot be read; in both
  // cases the label is left out rather than kept empty.
  const std::string data = expirada ? std::string() : dataDeValidade(account_);
  if (!data.empty()) {
    auto* validade = Gtk::manage(new Gtk::Label(data));
    validade->set_name("validade");
    ui_kit::estiloDoTexto(*validade, ui_kit::paleta::textoApagado, 12);
    coluna->pack_start(*validade, Gtk::PACK_SHRINK);
  }
  add(*coluna);
  ui_kit::AnelDeFocoDesktop anel;
  anel.largura = 0;
  definirAnel(anel);
  // Runs for each interaction state and restyles the three widgets together. The resting border is
  // transparent but just as wide as the active one, so only the avatar's growth changes the size;
  // the white border stands in for the focus ring disabled above.
  definirConstrutor([avatar, moldura, nome](const ui_kit::EstadoDaInteracao& e) {
    const bool ativo = e.hovered || e.focused;
    avatar->setSize(ativo ? 146 : 138);  // 1.06 of the side
    ui_kit::estiloProprio(*moldura, std::string("border-radius: ") + std::to_string(core::scaledPx(30)) + "px; border: " +
                                        (ativo ? "2.5px solid #FFFFFF; box-shadow: 0 0 8px rgba(255,255,255,0.30);"
                                               : "2.5px solid transparent;"));
    ui_kit::estiloDoTexto(*nome, ativo ? ui_kit::branco(1) : ui_kit::paleta::textoApagado, 15, 600);
  });
}

}  // namespace narvo::settings
