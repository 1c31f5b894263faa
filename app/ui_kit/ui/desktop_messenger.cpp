#include "app/ui_kit/ui/desktop_messenger.hpp"

#include <glibmm/main.h>
#include <gtkmm/settings.h>
#include <sigc++/adaptors/track_obj.h>

#include <cmath>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/core/log/log_sanitizer.hpp"
#include "app/ui_kit/ui/botoes.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"

namespace narvo::ui_kit {

namespace {
}  // namespace

MessengerKey& chaveDoMensageiroGlobal() {
  static MessengerKey chave;
  return chave;
}

void mostrarAviso(const std::string& mensagem, OpcoesDoAviso opcoes) {
  // Toasts often carry error texts, which can hold stream URLs with user names and passwords.
  if (auto* m = chaveDoMensageiroGlobal().atual) m->mostrar(core::sanitizeForLog(mensagem), std::move(opcoes));
}

DesktopMessenger::DesktopMessenger() : caixa_(Gtk::ORIENTATION_HORIZONTAL, core::scaledPx(10)) {
  set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_SLIDE_UP);
  set_transition_duration(200);
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_END);
  set_margin_bottom(core::scaledPx(24));
  caixa_.get_style_context()->add_class("nv-aviso");
  caixa_.set_size_request(core::scaledPx(440), -1);
  icone_ = criarIcone("check_circle_outline", 18);
  icone_->set_valign(Gtk::ALIGN_START);
  caixa_.pack_start(*icone_, Gtk::PACK_SHRINK);
  mensagem_.get_style_context()->add_class("mensagem");
  mensagem_.set_line_wrap(true);
  mensagem_.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  mensagem_.set_lines(3);
  mensagem_.set_ellipsize(Pango::ELLIPSIZE_END);
  mensagem_.set_xalign(0);
  mensagem_.set_max_width_chars(1);  // wraps at the box's width, not the text's natural one
  mensagem_.set_hexpand(true);
  caixa_.pack_start(mensagem_, true, true);
  add(caixa_);
  caixa_.show_all();
  set_reveal_child(false);
  property_child_revealed().signal_changed().connect([this] { aoTerminarTransicao(); });
}

DesktopMessenger::~DesktopMessenger() {
  temporizador_.disconnect();
  if (chaveDoMensageiroGlobal().atual == this) chaveDoMensageiroGlobal().atual = nullptr;
}

void DesktopMessenger::mostrar(const std::string& mensagem, OpcoesDoAviso opcoes) {
  esconderAtual();
  fila_.push_back(Aviso{mensagem, std::move(opcoes)});
  if (!visivel_) mostrarProximo();
}

void DesktopMessenger::esconderAtual() {
  if (!visivel_ || saindo_) return;
  saindo_ = true;
  temporizador_.disconnect();
  bool semAnimacao = !get_mapped();
  if (!semAnimacao) {
    gboolean animacoes = TRUE;
    g_object_get(gtk_settings_get_default(), "gtk-enable-animations", &animacoes, nullptr);
    semAnimacao = !animacoes;
  }
  set_reveal_child(false);
  if (semAnimacao || !get_child_revealed()) {
    // No transition will report its end: leave now, on the next loop turn.
    Glib::signal_idle().connect_once(sigc::track_obj([this] { aoTerminarTransicao(); }, *this),
                                     ui_kit::kAfterEventPriority);
  }
}

void DesktopMessenger::aoTerminarTransicao() {
  if (!saindo_ || get_reveal_child()) return;
  if (get_mapped() && get_child_revealed()) return;  // still leaving
  saindo_ = false;
  visivel_ = false;
  hide();
  mostrarProximo();
}

void DesktopMessenger::mostrarProximo() {
  if (fila_.empty() || visivel_) return;
  auto aviso = std::move(fila_.front());
  fila_.pop_front();
  visivel_ = true;
  auto ctx = caixa_.get_style_context();
  if (aviso.opcoes.erro) ctx->add_class("erro");
  else ctx->remove_class("erro");
  mostrarIcone(*icone_, !aviso.opcoes.icone.empty() ? aviso.opcoes.icone
                   : aviso.opcoes.erro       ? "error_outline"
                                             : "check_circle_outline");
  mensagem_.set_text(aviso.mensagem);
  show();
  set_reveal_child(true);
  temporizador_ = Glib::signal_timeout().connect(
      [this] {
        esconderAtual();
        return false;
      },
      unsigned(aviso.opcoes.duracao.count()));
}

}  // namespace narvo::ui_kit
