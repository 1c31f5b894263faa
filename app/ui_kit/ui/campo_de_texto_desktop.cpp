/*
 * Lays a text field out as a column: an optional label, the styled box with icon, entry and
 * buttons, and an error row. The constructor packs the parts, connects the entry's signals once
 * they are in place and then applies the initial error. From then on typing, focus changes,
 * pointer moves and definirErro() all lead to atualizar(), which derives the style classes and the
 * clear button's visibility from the current state. The handlers read the callbacks from o_ when
 * they run.
 */
#include "app/ui_kit/ui/campo_de_texto_desktop.hpp"

#include <cmath>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/ui_kit/kit_texts.hpp"
#include "app/ui_kit/ui/botao_de_icone_desktop.hpp"
#include "app/ui_kit/ui/botoes.hpp"

namespace narvo::ui_kit {

// o_ is declared before entrada_ in the class, so the moved options are already in place when the
// entry takes its buffer from o_.controller. The box is packed from left to right, so the order of
// the calls below is also the order on screen.
CampoDeTextoDesktop::CampoDeTextoDesktop(FieldOptions o)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      o_(std::move(o)),
      caixa_(Gtk::ORIENTATION_HORIZONTAL, 0),
      entrada_(o_.controller),
      erro_(Gtk::ORIENTATION_HORIZONTAL, core::scaledPx(6)) {
  set_valign(Gtk::ALIGN_START);
  set_hexpand(false);  // the entry's expansion stays inside; owners that want it wider say so
  if (!o_.label.empty()) {
    auto* r = Gtk::manage(new Gtk::Label(o_.label));
    r->get_style_context()->add_class("nv-rotulo-do-campo");
    r->set_xalign(0);
    r->set_margin_start(core::scaledPx(2));
    r->set_margin_bottom(core::scaledPx(6));
    pack_start(*r, Gtk::PACK_SHRINK);
  }
  caixa_.get_style_context()->add_class("nv-campo");
  caixa_.set_size_request(-1, core::scaledPx(o_.height));
  if (!o_.prefixIcon.empty()) {
    prefixo_ = criarIcone(o_.prefixIcon, 18);
    prefixo_->get_style_context()->add_class("prefixo");
    prefixo_->set_margin_end(core::scaledPx(10));
    caixa_.pack_start(*prefixo_, Gtk::PACK_SHRINK);
  }
  montarEntrada();
  montarBotoes();
  montarArea();
  montarErro();
  ligarEntrada();
  show_all();
  // Comes after show_all(), which skips the error row and the clear button: this call decides
  // whether each is shown, from the initial error and the text already in the controller.
  definirErro(o_.errorText);
}

void CampoDeTextoDesktop::montarEntrada() {
  entrada_.set_has_frame(false);
  entrada_.set_width_chars(1);  // the field is as wide as its owner makes it, not as the text
  entrada_.set_hexpand(true);
  entrada_.set_valign(Gtk::ALIGN_CENTER);
  entrada_.set_placeholder_text(o_.hint);
  entrada_.set_input_purpose(o_.password ? Gtk::INPUT_PURPOSE_PASSWORD : o_.purpose);
  entrada_.set_input_hints(Gtk::INPUT_HINT_NO_SPELLCHECK | (o_.password ? Gtk::INPUT_HINT_NO_EMOJI : Gtk::INPUT_HINT_NONE));
  entrada_.set_invisible_char(U'•');
  entrada_.set_visibility(!o_.password);
  entrada_.set_sensitive(o_.enabled);
  entrada_.set_activates_default(false);
  // The limit counts characters and cuts a longer text already in the buffer. The entry's signals
  // are not connected yet, so onChanged is not told of that cut.
  if (o_.maxLength) entrada_.set_max_length(*o_.maxLength);
  caixa_.pack_start(entrada_, true, true);
}

// The clear and reveal buttons and the owner's trailing widget, after the entry.
void CampoDeTextoDesktop::montarBotoes() {
  IconButtonOptions l;
  l.icon = "close";
  l.tooltip = textosDoKit().clear;
  l.size = 26;
  l.iconSize = 16;
  l.onPressed = [this] {
    o_.controller->set_text("");
    if (o_.onChanged) o_.onChanged("");
    entrada_.grab_focus();
  };
  if (o_.clearButton) {
    limpar_ = Gtk::manage(new BotaoDeIconeDesktop(l));
    // Keeps the constructor's show_all() from showing the button over an empty field; atualizar()
    // shows and hides it.
    limpar_->set_no_show_all(true);
    caixa_.pack_start(*limpar_, Gtk::PACK_SHRINK);
  }
  if (o_.password) {
    IconButtonOptions r;
    r.icon = "visibility";
    r.tooltip = textosDoKit().showPassword;
    r.size = 28;
    r.iconSize = 18;
    // The icon and tooltip name what the next click does: "visibility" while the text is hidden,
    // "visibility_off" while it is shown. revelar_ is read through `this` at click time, when it
    // is already set.
    r.onPressed = [this] {
      oculto_ = !oculto_;
      entrada_.set_visibility(!oculto_);
      revelar_->definirIcone(oculto_ ? "visibility" : "visibility_off",
                             oculto_ ? textosDoKit().showPassword : textosDoKit().hidePassword);
    };
    revelar_ = Gtk::manage(new BotaoDeIconeDesktop(r));
    caixa_.pack_start(*revelar_, Gtk::PACK_SHRINK);
  }
  if (o_.trailing) caixa_.pack_start(*o_.trailing, Gtk::PACK_SHRINK);
}

// The hover area around the box, which draws the field's hover state.
void CampoDeTextoDesktop::montarArea() {
  // Without a visible window the area paints nothing and only catches the pointer; kept below its
  // child, it leaves clicks to the entry and the buttons.
  area_.set_visible_window(false);
  area_.set_above_child(false);
  area_.add_events(Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK);
  area_.add(caixa_);
  area_.signal_enter_notify_event().connect([this](GdkEventCrossing*) {
    hovered_ = true;
    atualizar();
    return false;
  });
  area_.signal_leave_notify_event().connect([this](GdkEventCrossing* ev) {
    // An inferior leave means the pointer went into a window nested in the area's own, so it is
    // still over the field and the hover stays.
    if (ev->detail != GDK_NOTIFY_INFERIOR) hovered_ = false;
    atualizar();
    return false;
  });
  pack_start(area_, Gtk::PACK_SHRINK);
}

void CampoDeTextoDesktop::montarErro() {
  erro_.get_style_context()->add_class("nv-erro-do-campo");
  erro_.set_margin_top(core::scaledPx(6));
  erro_.set_margin_start(core::scaledPx(2));
  auto* ie = criarIcone("error_outline", 14);
  ie->set_valign(Gtk::ALIGN_START);
  ie->set_margin_top(core::scaledPx(1));
  erro_.pack_start(*ie, Gtk::PACK_SHRINK);
  textoDoErro_.set_xalign(0);
  textoDoErro_.set_line_wrap(true);
  // Keeps the label's natural width tiny, so a long message wraps at the field's width instead of
  // widening the field.
  textoDoErro_.set_max_width_chars(1);
  erro_.pack_start(textoDoErro_, true, true);
  // An empty error row must not appear with show_all(). That call then stops at the row, so its
  // icon and label are shown one by one here.
  erro_.set_no_show_all(true);
  ie->show();
  textoDoErro_.show();
  pack_start(erro_, Gtk::PACK_SHRINK);
}

void CampoDeTextoDesktop::ligarEntrada() {
  entrada_.signal_changed().connect([this] {
    atualizar();
    if (o_.onChanged) o_.onChanged(entrada_.get_text());
  });
  entrada_.signal_activate().connect([this] {
    if (o_.onSubmitted) o_.onSubmitted(entrada_.get_text());
  });
  entrada_.signal_key_press_event().connect(
      [this](GdkEventKey* ev) {
        // The mask leaves out Caps Lock and Num Lock, so Escape still counts with them on, while
        // Shift+Escape does not.
        auto mods = ev->state & gtk_accelerator_get_default_mod_mask();
        if (ev->keyval == GDK_KEY_Escape && mods == 0 && o_.onEscape) {
          o_.onEscape();
          return true;
        }
        return false;  // reaches the enclosing handlers (a dialog's Escape, for one)
      },
      false);
  if (o_.filter || o_.formatter) {
    // Runs before the entry's own insertion and sees only the piece being inserted, not the whole
    // text. With a filter that takes digits, pasting "1a2" at position 0 gives "12": the original
    // insertion is stopped and "12" goes in instead, leaving the position at 2.
    entrada_.signal_insert_text().connect(
        [this](const Glib::ustring& texto, int* posicao) {
          // The insert_text() call below emits this same signal; the flag lets that inner
          // insertion through, so the formatter does not run on its own result.
          if (inserindo_) return;
          Glib::ustring aceito;
          for (auto c : texto)
            if (!o_.filter || o_.filter(c)) aceito += c;
          if (o_.formatter) aceito = o_.formatter(aceito);
          if (aceito == texto) return;
          entrada_.signal_insert_text().emission_stop();
          inserindo_ = true;
          // The length is in bytes but the position is in characters. The call moves the position
          // past the new text, so the caret follows it.
          entrada_.insert_text(aceito, int(aceito.bytes()), *posicao);
          inserindo_ = false;
        },
        false);
  }
  entrada_.signal_focus_in_event().connect([this](GdkEventFocus*) {
    atualizar();
    return false;
  }, true);
  entrada_.signal_focus_out_event().connect([this](GdkEventFocus*) {
    atualizar();
    return false;
  }, true);
  if (o_.autofocus) {
    // Focus is taken on mapping, since in the constructor the entry is in no window yet. It is
    // taken again each time the field is mapped anew.
    entrada_.signal_map().connect([this] { entrada_.grab_focus(); });
  }
}

// The text is stored in o_ because atualizar() reads the error state from there. An empty text
// hides the row and clears the error style.
void CampoDeTextoDesktop::definirErro(const std::string& texto) {
  o_.errorText = texto;
  textoDoErro_.set_text(texto);
  erro_.set_visible(!texto.empty());
  atualizar();
}

bool CampoDeTextoDesktop::botaoDeLimparVisivel() const { return limpar_ && limpar_->get_visible(); }

// Recomputes everything from the current state, so calling it again without a change is harmless.
// Code that changes hovered_ or the error text must call it afterwards, or the look stays behind.
void CampoDeTextoDesktop::atualizar() {
  auto ctx = caixa_.get_style_context();
  auto alternar = [&](const char* c, bool v) { v ? ctx->add_class(c) : ctx->remove_class(c); };
  alternar("erro", !o_.errorText.empty());
  alternar("foco", entrada_.has_focus());
  alternar("hover", hovered_);
  alternar("desabilitado", !o_.enabled);
  if (limpar_) limpar_->set_visible(o_.enabled && !entrada_.get_text().empty());
}

}  // namespace narvo::ui_kit
