/*
 * Asks for a PIN in a modal dialog and reports whether it was closed with true. The widget keeps
 * no PIN rules of its own: an almost transparent entry feeds typed text to a shared PinDoDialogo,
 * which calls back to redraw, to close with a result or to signal a refusal. Each redraw copies
 * the logic's state into the digit row, the entry, the subtitle and the status line. Two flags
 * keep the widget's own edits of the entry from being handled as typing. The logic is created
 * outside the widget and is closed both by the widget's destructor and when the dialog's task
 * ends.
 */
#include "app/ui_kit/ui/dialogo_de_pin.hpp"

#include <gtkmm/overlay.h>

#include <functional>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/l10n/localized_text.hpp"
#include "app/ui_kit/ui/botao_desktop.hpp"
#include "app/ui_kit/ui/tema_do_kit.hpp"

namespace narvo::ui_kit {

namespace {

// Colour of the lockout countdown; a wrong PIN uses the danger red instead.
constexpr Cor ambar = hex(0xF5A524);

using M = l10n::GeneratedMessages;

// Searches depth first and returns the first label with the class, or null when the tree has none.
Gtk::Label* acharSubtitulo(Gtk::Widget* w) {
  if (auto* l = dynamic_cast<Gtk::Label*>(w); l && l->get_style_context()->has_class("subtitulo")) return l;
  if (auto* c = dynamic_cast<Gtk::Container*>(w))
    for (auto* f : c->get_children())
      if (auto* l = acharSubtitulo(f)) return l;
  return nullptr;
}

}  // namespace

// ---- DialogoDePin

struct DialogoDePin::Pecas {
  // These widgets are made before the dialog itself, because the base class needs its content
  // while no member of the derived class exists yet. The private constructor then copies the
  // pointers it keeps.
  Gtk::Box* coluna = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
  Gtk::Box* tremor = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, core::scaledPx(16)));
  Gtk::Overlay* sobre = Gtk::manage(new Gtk::Overlay());
  PinDigitRow* linha = Gtk::manage(new PinDigitRow());
  Gtk::Entry* entrada = Gtk::manage(new Gtk::Entry());
  Gtk::Box* linhaDoStatus = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
  Gtk::Label* status = Gtk::manage(new Gtk::Label());
  Gtk::Spinner* spinner = Gtk::manage(new Gtk::Spinner());
};

namespace {
DialogOptions quadroDoPin(const OpcoesDoDialogoDePin& o, const std::shared_ptr<PinDoDialogo>& logica,
                            Gtk::Widget* conteudo) {
  DialogOptions d;
  d.title = o.titulo;
  // The frame makes the subtitle label only for a text; the widget sets the real one after.
  d.subtitle = " ";
  d.content = conteudo;
  d.maxWidth = 400;
  d.icon = "lock";
  d.iconColor = paleta::vermelhoDaMarca;
  d.closesOnEscape = true;
  d.closeButton = false;
  // The frame's callbacks hold the logic weakly, so they do not extend its life; once it is gone,
  // cancelling does nothing.
  std::weak_ptr<PinDoDialogo> fraca = logica;
  auto cancelar = [fraca] {
    if (auto l = fraca.lock()) l->cancelar();
  };
  // A close request and the Cancel button take the same path through the logic.
  d.onClose = cancelar;
  ButtonOptions b;
  b.label = l10n::localizedOr(&M::cancelButton, "Cancelar");
  b.variant = VarianteDoBotao::fantasma;
  b.onPressed = cancelar;
  d.actions = {Gtk::manage(new BotaoDesktop(b))};
  return d;
}
}  // namespace

DialogoDePin::DialogoDePin(DialogContextPtr contexto, const OpcoesDoDialogoDePin& opcoes,
                           std::shared_ptr<PinDoDialogo> logica)
    : DialogoDePin(contexto, opcoes, logica, std::make_shared<Pecas>()) {}

// The base is initialised before the members, so quadroDoPin reads logica before it is moved into
// logica_.
DialogoDePin::DialogoDePin(DialogContextPtr contexto, const OpcoesDoDialogoDePin& opcoes,
                           std::shared_ptr<PinDoDialogo> logica, std::shared_ptr<Pecas> p)
    : DialogoDesktop(contexto, quadroDoPin(opcoes, logica, p->coluna)),
      logica_(std::move(logica)),
      mensagem_(opcoes.mensagem),
      tremor_(p->tremor),
      linha_(p->linha),
      entrada_(p->entrada),
      status_(p->status),
      spinner_(p->spinner) {
  set_name("dialogo-de-pin");
  // Can be null when the frame made no such label; every later use checks for that.
  subtitulo_ = acharSubtitulo(this);

  // The entry lies over the row, invisible but focusable: clicks on the row reach it.
  entrada_->set_opacity(0.01);
  entrada_->set_has_frame(false);
  entrada_->set_width_chars(1);
  entrada_->set_max_length(kDigitosDoPin);
  entrada_->set_input_purpose(Gtk::INPUT_PURPOSE_PIN);
  entrada_->set_input_hints(Gtk::INPUT_HINT_NO_SPELLCHECK | Gtk::INPUT_HINT_NO_EMOJI);
  entrada_->set_visibility(false);
  entrada_->set_activates_default(false);
  entrada_->get_style_context()->add_class("nv-entrada-do-pin");
  p->sobre->add(*linha_);
  p->sobre->add_overlay(*entrada_);
  p->sobre->set_halign(Gtk::ALIGN_CENTER);

  p->linhaDoStatus->set_size_request(-1, core::scaledPx(20));
  p->linhaDoStatus->set_halign(Gtk::ALIGN_CENTER);
  status_->get_style_context()->add_class("nv-status-do-pin");
  status_->set_no_show_all(true);
  spinner_->set_size_request(core::scaledPx(16), core::scaledPx(16));
  spinner_->set_valign(Gtk::ALIGN_CENTER);
  spinner_->set_no_show_all(true);
  // One of the two shows at a time, centred.
  p->linhaDoStatus->pack_start(*status_, Gtk::PACK_SHRINK);
  p->linhaDoStatus->pack_start(*spinner_, Gtk::PACK_SHRINK);

  tremor_->set_halign(Gtk::ALIGN_CENTER);
  tremor_->pack_start(*p->sobre, Gtk::PACK_SHRINK);
  tremor_->pack_start(*p->linhaDoStatus, Gtk::PACK_SHRINK);
  p->coluna->pack_start(*tremor_, Gtk::PACK_SHRINK);
  p->coluna->show_all();

  // Filters text before it lands. The handler is connected ahead of the default one (the false
  // argument), so it can stop the emission. Text accepted unchanged goes on to the default
  // handler. If "1a2" were reduced to "12", the original insertion would be stopped and "12"
  // inserted instead; if nothing is left, only the bell sounds.
  entrada_->signal_insert_text().connect(
      [this](const Glib::ustring& texto, int* posicao) {
        if (inserindo_) return;
        std::string aceito = digitosAceitos(texto.raw(), entrada_->get_text_length());
        if (aceito == texto.raw()) return;
        entrada_->signal_insert_text().emission_stop();
        if (aceito.empty()) {
          error_bell();
          return;
        }
        // The nested insert_text emits this same signal; the flag lets that pass go straight to
        // the default handler.
        inserindo_ = true;
        // The position is passed by reference and moves past the inserted text, which leaves the
        // cursor where the caller expects it.
        entrada_->insert_text(aceito, int(aceito.size()), *posicao);
        inserindo_ = false;
      },
      false);
  entrada_->signal_changed().connect([this] {
    // Set while atualizar writes the logic's digits back, which must not count as typing.
    if (sincronizando_) return;
    logica_->aoDigitar(entrada_->get_text().raw());
  });
  // An insensitive entry cannot take focus, so during a lockout the dialog takes it.
  signal_map().connect([this] {
    if (logica_->bloqueado()) grab_focus();
    else entrada_->grab_focus();
  });

  PinDoDialogo::Ouvintes o;
  o.reconstruir = [this] { atualizar(); };
  o.fecharCom = [contexto](bool valor) { contexto->close(valor); };
  o.aoRecusar = [this] { aoRecusar(); };
  logica_->definirOuvintes(std::move(o));
  // Shows the current state at once, since the logic may already be locked when the dialog opens.
  atualizar();
}

// The listeners hold a bare this, so the logic has to be closed before the widget goes away.
DialogoDePin::~DialogoDePin() { logica_->fechar(); }

void DialogoDePin::atualizar() {
  const auto t = l10n::currentLocalizations();
  bool bloqueado = logica_->bloqueado();
  if (subtitulo_) {
    std::string sub = bloqueado ? l10n::localizedOr(t, &M::pinTooManyAttempts, "Muitas tentativas incorretas") : mensagem_;
    subtitulo_->set_text(sub);
    subtitulo_->set_visible(!sub.empty());
  }
  // The logic owns the digits. The entry is rewritten only when it differs, for example after the
  // logic clears them, so normal typing does not disturb the cursor.
  if (entrada_->get_text().raw() != logica_->digitos()) {
    sincronizando_ = true;
    entrada_->set_text(logica_->digitos());
    sincronizando_ = false;
  }
  linha_->setDigits(int(logica_->digitos().size()), logica_->erro());

  // The entry takes no input while locked; the dialog itself holds focus so Escape still works.
  bool tinhaFoco = entrada_->has_focus();
  set_can_focus(bloqueado);
  // Focus was read beforehand because making the entry insensitive can take it away.
  entrada_->set_sensitive(!bloqueado);
  if (bloqueado && tinhaFoco) grab_focus();
  // Focus returns to the entry only on the redraw that ends a lockout. Doing it on every redraw
  // would pull focus away from the Cancel button.
  if (!bloqueado && mostrouBloqueio_ && get_mapped()) entrada_->grab_focus();
  mostrouBloqueio_ = bloqueado;

  auto ctx = status_->get_style_context();
  ctx->remove_class("bloqueio");
  ctx->remove_class("erro");
  spinner_->stop();
  spinner_->hide();
  status_->hide();
  // The order sets the priority: a lockout hides a wrong PIN message, and that message hides the
  // checking spinner.
  if (bloqueado) {
    const std::string segundos = std::to_string(logica_->segundosRestantes());
    status_->set_text(l10n::localizedOr(t, [&](const l10n::AppLocalizations& m) { return m.pinRetryInSeconds(segundos); },
                                        "Tente novamente em " + segundos + "s"));
    ctx->add_class("bloqueio");
    status_->show();
  } else if (logica_->erro()) {
    status_->set_text(l10n::localizedOr(t, &M::incorrectPin, "PIN incorreto"));
    ctx->add_class("erro");
    status_->show();
  } else if (logica_->verificando()) {
    spinner_->show();
    spinner_->start();
  }
  aplicarTremor();
}

void DialogoDePin::aoRecusar() {
  // The desktop's error feedback; it honours the user's bell setting.
  error_bell();
  entrada_->grab_focus();
  // A refusal during a shake starts no second ticker; the running one already reads the logic's
  // current offset.
  if (tiqueDoTremor_.running()) return;
  tiqueDoTremor_.start([this](gint64) {
    // The offset is applied before the check, so the last tick also places the box.
    aplicarTremor();
    return logica_->tremendo();
  });
}

void DialogoDePin::aplicarTremor() {
  // Rounded to whole pixels. An offset of 4 gives a start margin of 8 and no end margin, so the
  // centred box moves 4 px; -3 gives an end margin of 6 and moves it 3 px the other way.
  int d = int(std::lround(core::scaled(logica_->deslocamentoAtual())));
  // Redraws call this too, so an unchanged offset skips a needless layout.
  if (d == deslocamento_) return;
  deslocamento_ = d;
  // A centred box moves by half of a one-sided margin.
  tremor_->set_margin_start(std::max(0, 2 * d));
  tremor_->set_margin_end(std::max(0, -2 * d));
}

std::string DialogoDePin::textoDoStatus() const { return status_->get_visible() ? status_->get_text().raw() : ""; }
bool DialogoDePin::spinnerVisivel() const { return spinner_->get_visible(); }
std::string DialogoDePin::subtituloVisivel() const {
  return subtitulo_ && subtitulo_->get_visible() ? subtitulo_->get_text().raw() : "";
}

core::Task<bool> mostrarDialogoDePin(Gtk::Widget* contexto, OpcoesDoDialogoDePin opcoes) {
  core::Clock& relogio = opcoes.clock ? *opcoes.clock : core::defaultClock();
  // Created here rather than in the widget, so it is still there to be closed after the dialog has
  // gone.
  auto logica = std::make_shared<PinDoDialogo>(opcoes.verificar, opcoes.controleParental, relogio);
  auto construtor = [opcoes, logica](DialogContextPtr ctx) -> Gtk::Widget* {
    return new DialogoDePin(std::move(ctx), opcoes, logica);
  };
  auto tarefa = mostrarDialogo(contexto, construtor);
  std::any valor = co_await tarefa;
  // Closed by any means: no tick or late check result touches it again.
  logica->fechar();
  // The pointer form of any_cast gives null for an empty value or another type, so a dialog
  // dismissed without a value counts as false.
  auto* b = std::any_cast<bool>(&valor);
  co_return b && *b;
}

// The selectors must match the widget name set in the constructor and the classes that atualizar
// switches. Sizes follow the zoom.
std::string cssDeDialogoDePin(double zoom) {
  std::string css;
  css += "#dialogo-de-pin label.nv-status-do-pin { font-size: " + cssPxDeTexto(13, zoom) + "; }\n";
  css += "#dialogo-de-pin label.nv-status-do-pin.bloqueio { color: " + ambar.css() + "; }\n";
  css += "#dialogo-de-pin label.nv-status-do-pin.erro { color: " + paleta::vermelhoDePerigo.css() + "; }\n";
  css += "#dialogo-de-pin spinner { color: " + branco(1).css() + "; min-width: " + cssPx(16, zoom) +
         "; min-height: " + cssPx(16, zoom) + "; }\n";
  return css;
}

}  // namespace narvo::ui_kit
