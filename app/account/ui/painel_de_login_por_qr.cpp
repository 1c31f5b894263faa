/*
 * Shows the phone sign-in and mirrors the state of a LoginPorQr. The first mapping that finds an
 * AuthProvider creates that state, and each mapping then schedules a new session through a
 * one-shot tick callback. Changes come back through aoMudar to atualizar, which copies the state
 * into the drawn box and decides which rows are visible. Unmapping cancels a pending start and
 * stops the session but keeps the state object for the next mapping.
 */
#include "app/account/ui/painel_de_login_por_qr.hpp"

#include <cmath>

#include "app/account/dialogos_de_conta.hpp"
#include "app/account/matriz_do_qr.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/l10n/localized_text.hpp"
#include "app/ui_kit/cores.hpp"
#include "app/ui_kit/ui/botao_desktop.hpp"
#include "app/ui_kit/ui/desenho.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"
#include "app/ui_kit/ui/notifier_connection.hpp"
#include "app/ui_kit/ui/passo_numerado.hpp"
#include "app/ui_kit/ui/tema_do_kit.hpp"

namespace narvo::account {

using M = l10n::GeneratedMessages;

using ui_kit::hex;

namespace {
constexpr double kLadoDaCaixaDoQr = 232;
// Kept free on each side, which leaves 232 - 2 * 14 = 204 px for the code or the error text at
// scale 1.
constexpr double kMargemDoQr = 14;
}  // namespace

// The white box: spinner, QR code, green check or the error text, by the state.
class CaixaDoQr : public Gtk::DrawingArea {
 public:
  CaixaDoQr() {
    set_name("caixa_do_qr");
    // Room around the box for its soft shadow.
    int lado = core::scaledPx(kLadoDaCaixaDoQr + 24);
    // The 24 extra pixels leave 12 on each side at scale 1. The shadow spreads 6 px and sits 4 px
    // lower, so it reaches 10 px below the box.
    set_size_request(lado, lado);
    set_halign(Gtk::ALIGN_CENTER);
  }
  // Copies what the drawing needs, so on_draw never reads the session itself.
  void definir(const LoginPorQr& s) {
    criando_ = s.criando();
    autorizado_ = s.autorizado();
    falhou_ = s.falhou();
    erro_ = s.erro().value_or("");
    // Every refresh of the panel passes here, so the matrix is computed again only when the
    // encoded text differs. Losing the text also drops the matrix.
    if (s.qrData() != dados_) {
      dados_ = s.qrData();
      matriz_ = dados_ ? matrizDoQr(*dados_) : std::nullopt;
    }
    queue_draw();
  }
  const std::optional<MatrizDoQr>& matriz() const { return matriz_; }
  // Without a matrix this is false even when the session has not failed, and on_draw then takes
  // the text branch with erro_.
  bool mostraQr() const { return !criando_ && !autorizado_ && !falhou_ && matriz_.has_value(); }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    double w = get_allocated_width(), h = get_allocated_height();
    double lado = core::scaled(kLadoDaCaixaDoQr), raio = core::scaled(16);
    double x = std::round((w - lado) / 2), y = std::round((h - lado) / 2);
    // Six layers of 5 % black are stacked from the widest to the narrowest. Next to the box they
    // overlap to about 26 % (1 - 0.95^6), while the outermost pixel gets a single layer.
    for (int i = 6; i >= 1; --i) {  // soft shadow
      ui_kit::caminhoArredondado(cr, x - i, y - i + 4, lado + 2 * i, lado + 2 * i, raio + i);
      ui_kit::definirCor(cr, hex(0x000000), 0.05);
      cr->fill();
    }
    ui_kit::caminhoArredondado(cr, x, y, lado, lado, raio);
    ui_kit::definirCor(cr, hex(0xFFFFFF), 1);
    cr->fill();
    double m = core::scaled(kMargemDoQr), interno = lado - 2 * m;
    if (criando_) {
      desenharGiro(cr, x + lado / 2, y + lado / 2);
    } else if (autorizado_) {
      desenharCheck(cr, x + lado / 2, y + lado / 2, core::scaled(84));
    } else if (mostraQr()) {
      // Whole device pixels per module, centred: crisp squares without an extra quiet zone.
      int modulo = std::max(1, int(std::floor(interno / matriz_->lado)));
      // With 25 modules at scale 1, 204 / 25 is floored to 8 px, so the code is 200 px wide and
      // starts 16 px inside the box.
      double total = modulo * matriz_->lado;
      double ox = std::round(x + (lado - total) / 2), oy = std::round(y + (lado - total) / 2);
      ui_kit::definirCor(cr, hex(0x111114), 1);
      for (int j = 0; j < matriz_->lado; ++j)
        for (int i = 0; i < matriz_->lado; ++i)
          if (matriz_->escuro(i, j)) cr->rectangle(ox + i * modulo, oy + j * modulo, modulo, modulo);
      // The dark modules form one path and are painted by a single fill.
      cr->fill();
    } else {
      auto layout = create_pango_layout(erro_);
      Pango::FontDescription fonte("Sans");
      // An absolute size is in Pango units, hence the factor, and does not depend on the font
      // resolution.
      fonte.set_absolute_size(core::scaled(13.5) * PANGO_SCALE);
      layout->set_font_description(fonte);
      // Wrapping and centring both work against this width.
      layout->set_width(int(interno * PANGO_SCALE));
      layout->set_alignment(Pango::ALIGN_CENTER);
      layout->set_wrap(Pango::WRAP_WORD_CHAR);
      int lw = 0, lh = 0;
      layout->get_pixel_size(lw, lh);
      ui_kit::definirCor(cr, hex(0x2A2A30), 1);
      // The measured height centres the text vertically: 40 px of text starts 96 px below the top
      // of a 232 px box.
      cr->move_to(x + m, y + (lado - lh) / 2);
      layout->show_in_cairo_context(cr);
    }
    return true;
  }

 private:
  void desenharGiro(const Cairo::RefPtr<Cairo::Context>& cr, double cx, double cy) {
    double r = core::scaled(16);
    cr->set_line_width(core::scaled(3));
    ui_kit::definirCor(cr, hex(0x111114), 0.15);
    cr->arc(cx, cy, r, 0, 2 * M_PI);
    cr->stroke();
    ui_kit::definirCor(cr, ui_kit::paleta::vermelhoDaMarca, 1);
    // The arc covers 135 degrees clockwise from the top, over the faint full ring.
    cr->arc(cx, cy, r, -M_PI / 2, M_PI / 4);
    cr->stroke();
  }
  void desenharCheck(const Cairo::RefPtr<Cairo::Context>& cr, double cx, double cy, double tamanho) {
    // The check mark is given in fractions of the radius, so it scales with tamanho: 84 gives a
    // radius of 42 and a line of about 7.6.
    double r = tamanho / 2;
    cr->arc(cx, cy, r, 0, 2 * M_PI);
    ui_kit::definirCor(cr, hex(0x34C759), 1);
    cr->fill();
    cr->set_line_width(tamanho * 0.09);
    cr->set_line_cap(Cairo::LINE_CAP_ROUND);
    cr->set_line_join(Cairo::LINE_JOIN_ROUND);
    cr->move_to(cx - r * 0.42, cy + r * 0.02);
    cr->line_to(cx - r * 0.12, cy + r * 0.32);
    cr->line_to(cx + r * 0.45, cy - r * 0.30);
    ui_kit::definirCor(cr, hex(0xFFFFFF), 1);
    cr->stroke();
  }

  // Starts as creating, so the spinner is drawn before the first definir.
  bool criando_ = true, autorizado_ = false, falhou_ = false;
  std::string erro_;
  std::optional<std::string> dados_;
  std::optional<MatrizDoQr> matriz_;
};

PainelDeLoginPorQr::PainelDeLoginPorQr(std::function<core::Task<void>()> sincronizarContas, core::Clock* clock)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, core::scaledPx(16)),
      sincronizar_(std::move(sincronizarContas)),
      clock_(clock),
      linhaDoCodigo_(Gtk::ORIENTATION_VERTICAL, core::scaledPx(4)) {
  set_name("painel_de_login_por_qr");
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_CENTER);
  set_size_request(core::scaledPx(300), -1);
  auto* titulo = ui_kit::rotuloComEstilo(l10n::localizedOr(&M::qrSignInTitle, "Entrar pelo celular"),
                                         ui_kit::paleta::textoClaro, 20, 700);
  titulo->set_xalign(0.5);
  titulo->set_justify(Gtk::JUSTIFY_CENTER);
  pack_start(*titulo, Gtk::PACK_SHRINK);
  caixa_ = Gtk::manage(new CaixaDoQr());
  pack_start(*caixa_, Gtk::PACK_SHRINK);

  auto* rotulo =
      Gtk::manage(new Gtk::Label(l10n::localizedOr(&M::qrConfirmCodeLabel, "Código para confirmar no celular")));
  ui_kit::estiloDoTexto(*rotulo, ui_kit::paleta::textoApagado, 12, 600);
  linhaDoCodigo_.pack_start(*rotulo, Gtk::PACK_SHRINK);
  codigo_.set_name("codigo_do_qr");
  ui_kit::estiloProprio(codigo_, "color: " + ui_kit::paleta::textoClaro.css() + "; font-size: " +
                                     ui_kit::cssPxDeTexto(30, core::currentUiScale()) +
                                     "; font-weight: 800; letter-spacing: " + std::to_string(core::scaledPx(6)) +
                                     "px; font-feature-settings: \"tnum\";");
  linhaDoCodigo_.pack_start(codigo_, Gtk::PACK_SHRINK);
  contagem_.set_name("contagem_do_qr");
  ui_kit::estiloProprio(contagem_, "color: " + ui_kit::paleta::textoSuave.css() + "; font-size: " +
                                       ui_kit::cssPxDeTexto(13, core::currentUiScale()) + "; font-feature-settings: \"tnum\";");
  linhaDoCodigo_.pack_start(contagem_, Gtk::PACK_SHRINK);
  // A show_all on the panel or a parent must not reveal this row, since atualizar decides its
  // visibility. The same holds for the other rows marked this way.
  linhaDoCodigo_.set_no_show_all(true);
  pack_start(linhaDoCodigo_, Gtk::PACK_SHRINK);

  auto* passos = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
  passos->set_name("passos_do_qr");
  int numero = 0;
  for (const std::string& texto : {l10n::localizedOr(&M::qrStepOpenApp, "Abra o Narvo Player no celular"),
                                   l10n::localizedOr(&M::qrStepConnectTv, "Em Configurações, escolha Conectar TV"),
                                   l10n::localizedOr(&M::qrStepPointCamera, "Aponte a câmera para este código")}) {
    auto* passo = Gtk::manage(new ui_kit::PassoNumerado(std::to_string(++numero), texto));
    // The steps wrap; without a width of their own they would ask for one word per line.
    passo->texto().set_width_chars(30);
    passos->pack_start(*passo, Gtk::PACK_SHRINK);
  }
  // Has to come before set_no_show_all, which makes the box ignore show_all and would leave the
  // steps hidden.
  passos->show_all();
  passos->set_no_show_all(true);
  passos_ = passos;
  pack_start(*passos, Gtk::PACK_SHRINK);

  concluindo_.set_text(l10n::localizedOr(&M::qrCompletingSignIn, "Aprovado. Concluindo a entrada…"));
  concluindo_.set_name("qr_concluindo");
  ui_kit::estiloDoTexto(concluindo_, ui_kit::paleta::textoSuave, 13.5);
  concluindo_.set_no_show_all(true);
  pack_start(concluindo_, Gtk::PACK_SHRINK);

  ui_kit::ButtonOptions b;
  b.label = l10n::localizedOr(&M::qrNewCodeAction, "Gerar novo código");
  b.icon = "refresh";
  b.variant = ui_kit::VarianteDoBotao::secundario;
  b.onPressed = [this] {
    // The state does not exist until a mapping has found the provider.
    if (estado_) core::detach(estado_->criarSessao(), "novo codigo QR");
  };
  novoCodigo_ = Gtk::manage(new ui_kit::BotaoDesktop(b));
  novoCodigo_->set_name("qr_novo_codigo");
  novoCodigo_->set_halign(Gtk::ALIGN_CENTER);
  novoCodigo_->set_no_show_all(true);
  pack_start(*novoCodigo_, Gtk::PACK_SHRINK);
  show_all();
}

PainelDeLoginPorQr::~PainelDeLoginPorQr() {
  // The tick callback captures this, so a pending one is removed before the members go.
  if (inicio_) remove_tick_callback(inicio_);
  if (estado_) estado_->parar();
}

Gtk::Widget& PainelDeLoginPorQr::caixa() { return *caixa_; }

void PainelDeLoginPorQr::on_map() {
  Gtk::Box::on_map();
  if (!estado_) {
    auto auth = ui_kit::scopeOf(this).findOrNull<AuthProvider>();
    // Nothing is scheduled without a provider; the box stays on its spinner and the next mapping
    // looks again.
    if (!auth) return;
    // The state receives plain pointers to the provider and its API, so the provider must outlive
    // estado_.
    estado_ = std::make_unique<LoginPorQr>(LoginPorQr::Dependencies{
        .api = &auth->api(), .auth = auth.get(), .clock = clock_, .syncAccounts = sincronizar_});
    estado_->aoMudar = [this] { atualizar(); };
  }
  // Shows the present state at once, without waiting for a change to be reported.
  atualizar();
  // The session starts after the first frame is drawn.
  if (inicio_) remove_tick_callback(inicio_);
  inicio_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>&) {
    // Returning false removes this callback, so its id is cleared first; otherwise on_unmap or the
    // destructor would remove an id that no longer exists.
    inicio_ = 0;
    if (estado_ && get_mapped()) core::detach(estado_->criarSessao(), "sessao QR");
    return false;
  });
}

void PainelDeLoginPorQr::on_unmap() {
  // A panel hidden before its first frame never starts the session that was pending.
  if (inicio_) {
    remove_tick_callback(inicio_);
    inicio_ = 0;
  }
  if (estado_) estado_->parar();
  Gtk::Box::on_unmap();
}

void PainelDeLoginPorQr::atualizar() {
  if (!estado_) return;
  const LoginPorQr& s = *estado_;
  caixa_->definir(s);
  bool falhou = s.falhou();
  // The code row needs a code and a session that is waiting for the phone. A failed session that
  // still has a code shows the error and the new-code button instead, and an approved one shows
  // the check and the closing text.
  bool mostraCodigo = s.codigo() && !falhou && !s.autorizado() && !s.criando();
  codigo_.set_text(s.codigo().value_or(""));
  contagem_.set_text(tempoRestanteTexto(s.restante()));
  linhaDoCodigo_.set_visible(mostraCodigo);
  if (mostraCodigo) {
    // The row ignores show_all, so its labels were not shown with the rest of the panel.
    for (auto* f : linhaDoCodigo_.get_children()) f->show();
  }
  novoCodigo_->set_visible(falhou);
  passos_->set_visible(!falhou && !s.autorizado());
  concluindo_.set_visible(s.autorizado());
}

}  // namespace narvo::account
