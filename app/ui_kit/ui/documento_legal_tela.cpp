/*
 * Shows one legal document as a full page: a fixed header and footer around a body that switches
 * between a spinner, the rendered Markdown and an error with a retry button. The constructor
 * builds the fixed parts and then calls recarregar, which shows the spinner and starts a detached
 * read of the file. When the read returns and the page is still alive, the result goes in through
 * mostrarCorpo, the one place that swaps the body and resets the pointers into it. The functions
 * at the end pick title and file for the terms and privacy pages.
 */
#include "app/ui_kit/ui/documento_legal_tela.hpp"

#include <gtkmm/drawingarea.h>
#include <gtkmm/overlay.h>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/ui_kit/ui/botao_desktop.hpp"
#include "app/ui_kit/ui/botoes.hpp"
#include "app/ui_kit/ui/descarte_de_filhos.hpp"
#include "app/ui_kit/ui/desenho.hpp"
#include "app/ui_kit/ui/dialogo_de_documento_legal.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"
#include "app/ui_kit/ui/desktop_messenger.hpp"
#include "app/ui_kit/ui/desktop_navigator.hpp"
#include "app/ui_kit/ui/visao_de_markdown.hpp"

namespace narvo::ui_kit {

namespace {

// Falls back to the texts of the interface locale when no localizations are current, so the page
// can be built before any are installed.
l10n::AppLocalizationsPtr textosDaPagina() {
  if (auto t = l10n::currentLocalizations()) return t;
  return l10n::lookupAppLocalizations(localeDaInterface());
}

struct PageColors {
  Cor background, card, text, mutedText;
};
// Anything other than escuro gets the light set.
PageColors coresDaPagina(Brilho brilho) {
  if (brilho == Brilho::escuro) return {hex(0x0B0B0D), hex(0x16161C), hex(0xF5F5F7), hex(0xB4B4BD)};
  return {hex(0xF4F4F6), hex(0xFFFFFF), hex(0x16161C), hex(0x55555F)};
}

// Colours every label of a widget subtree.
void pintarRotulos(Gtk::Widget& w, const Cor& cor) {
  if (auto* r = dynamic_cast<Gtk::Label*>(&w)) estiloProprio(*r, "color: " + cor.css() + ";");
  if (auto* c = dynamic_cast<Gtk::Container*>(&w))
    for (auto* f : c->get_children()) pintarRotulos(*f, cor);
}

// With contorno the button is an outline: transparent fill, accent border and accent text. Without
// it the fill is the accent colour and the text white. The border uses the accent either way.
BotaoDesktop* botaoDaPagina(const std::string& rotulo, const std::string& icone, std::function<void()> acao,
                            const Cor& destaque, bool contorno) {
  ButtonOptions o;
  o.label = rotulo;
  o.icon = icone;
  o.onPressed = std::move(acao);
  o.expanded = true;
  o.variant = VarianteDoBotao::secundario;
  auto* b = Gtk::manage(new BotaoDesktop(o));
  Cor fundo = destaque;
  if (contorno) fundo.alfa = 0;
  // The button's row carries its look.
  if (auto* linha = b->get_child())
    estiloProprio(*linha, "background-color: " + fundo.css() + "; border: " + std::to_string(core::scaledPx(1)) +
                              "px solid " + destaque.css() + "; border-radius: " + std::to_string(core::scaledPx(12)) +
                              "px; min-height: " + std::to_string(core::scaledPx(50)) + "px;");
  pintarRotulos(*b, contorno ? destaque : hex(0xFFFFFF));
  return b;
}

// There is no default case, so compilers that check enum switches can point here when a kind is
// added. The final return covers a value outside the cases with an empty badge.
std::string seloDoTipo(LegalDocumentType tipo, const l10n::AppLocalizations& t) {
  switch (tipo) {
    case LegalDocumentType::terms: return t.termsDocumentBadge();
    case LegalDocumentType::privacy: return t.privacyDocumentBadge();
    case LegalDocumentType::copyright: return t.copyrightHeading();
  }
  return {};
}
std::string descricaoDoTipo(LegalDocumentType tipo, const l10n::AppLocalizations& t) {
  switch (tipo) {
    case LegalDocumentType::terms: return t.termsDocumentSubtitle();
    case LegalDocumentType::privacy: return t.privacyDocumentSubtitle();
    case LegalDocumentType::copyright: return t.reportsAndCopyrightProtection();
  }
  return {};
}

// The 16 px band over the card's top edge: card colour fading to transparent.
class CardStripe : public Gtk::DrawingArea {
 public:
  explicit CardStripe(Cor cor) : cor_(cor) {
    // A width of -1 requests nothing and leaves the width to the overlay. Together with the start
    // alignment this keeps the band 16 px high at the top instead of covering the whole card.
    set_size_request(-1, core::scaledPx(16));
    set_valign(Gtk::ALIGN_START);
  }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    // Inside the card's rounded top corners.
    double raio = core::scaled(20);
    // The path runs two radii past the band so that its lower rounded corners fall outside and
    // only the top ones clip. At scale 1, a 16 px band with radius 20 gives a path 56 high, whose
    // lower curves begin at 36.
    caminhoArredondado(cr, 0, 0, get_allocated_width(), get_allocated_height() + 2 * raio, raio);
    cr->clip();
    auto g = Cairo::LinearGradient::create(0, 0, 0, get_allocated_height());
    // Ends in the same colour at zero alpha, not in transparent black, so the middle of the fade
    // is not greyed.
    Cor fim = cor_;
    fim.alfa = 0;
    paradaDeCor(g, 0, cor_);
    paradaDeCor(g, 1, fim);
    cr->set_source(g);
    cr->paint();
    return true;
  }

 private:
  Cor cor_;
};

}  // namespace

DocumentoLegalTela::DocumentoLegalTela(std::string titulo, std::string caminhoDoRecurso, LegalDocumentType tipo,
                                       std::filesystem::path raiz, Brilho brilho)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      titulo_(std::move(titulo)),
      tipo_(tipo),
      brilho_(brilho),
      corpo_(Gtk::ORIENTATION_VERTICAL, 0) {
  // An empty root means the resources shipped with the package. The document path should be
  // relative, because joining an absolute one would drop the root.
  if (raiz.empty()) raiz = raizDosRecursosDoPacote();
  caminho_ = raiz / caminhoDoRecurso;
  set_name("documento_legal");
  // The page paints its own background in on_draw, so the theme must not paint one.
  set_app_paintable(true);
  // Header and footer texts are fixed here at construction, while the read fetches its texts again
  // when it finishes.
  auto t = textosDaPagina();
  PageColors cores = coresDaPagina(brilho_);
  Cor destaque = corDoDocumento(tipo_);

  // App bar: the back button in its rounded box.
  auto* barra = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
  barra->set_margin_start(core::scaledPx(16));
  barra->set_margin_top(core::scaledPx(12));
  ButtonOptions v;
  v.icon = "arrow_back_ios_new";
  v.variant = VarianteDoBotao::secundario;
  v.compact = true;
  v.onPressed = [this] { sair(); };
  voltar_ = Gtk::manage(new BotaoDesktop(v));
  voltar_->set_name("voltar");
  voltar_->set_tooltip_text(t->backAction());
  barra->pack_start(*voltar_, Gtk::PACK_SHRINK);
  pack_start(*barra, Gtk::PACK_SHRINK);

  auto* coluna = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
  coluna->set_margin_start(core::scaledPx(24));
  coluna->set_margin_end(core::scaledPx(24));
  coluna->set_margin_bottom(core::scaledPx(20));
  coluna->set_margin_top(core::scaledPx(8));
  pack_start(*coluna, true, true);

  // Header: icon tile, kind pill and title, then the description line.
  auto* linha = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, core::scaledPx(14)));
  auto* tile = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
  tile->set_size_request(core::scaledPx(56), core::scaledPx(56));
  Cor fundoDoTile = destaque;
  fundoDoTile.alfa = 0.14;
  fundoArredondado(*tile, fundoDoTile, 16);
  icone_ = criarIcone(iconeDoDocumento(tipo_), 32);
  icone_->set_name("icone_do_documento");
  estiloDoTexto(*icone_, destaque, 28);
  tile->set_center_widget(*icone_);
  linha->pack_start(*tile, Gtk::PACK_SHRINK);
  auto* textos = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, core::scaledPx(6)));
  textos->set_valign(Gtk::ALIGN_CENTER);
  auto* pilula = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
  pilula->set_halign(Gtk::ALIGN_START);
  Cor fundoDaPilula = destaque;
  fundoDaPilula.alfa = 0.16;
  // A radius far beyond half the height gives the badge fully round ends.
  fundoArredondado(*pilula, fundoDaPilula, 99);
  auto* selo = rotuloComEstilo(seloDoTipo(tipo_, *t), destaque, 10.5, 700);
  // Holds the badge on one line at its natural width; -1 lifts any character limit set on the
  // label.
  selo->set_line_wrap(false);
  selo->set_width_chars(-1);
  selo->set_max_width_chars(-1);
  selo->set_margin_start(core::scaledPx(9));
  selo->set_margin_end(core::scaledPx(9));
  selo->set_margin_top(core::scaledPx(3));
  selo->set_margin_bottom(core::scaledPx(3));
  pilula->pack_start(*selo, Gtk::PACK_SHRINK);
  textos->pack_start(*pilula, Gtk::PACK_SHRINK);
  auto* tituloRotulo = rotuloComEstilo(titulo_, cores.text, 22, 800);
  tituloRotulo->set_name("titulo_do_documento");
  textos->pack_start(*tituloRotulo, Gtk::PACK_SHRINK);
  linha->pack_start(*textos, true, true);
  coluna->pack_start(*linha, Gtk::PACK_SHRINK);
  auto* descricao = rotuloComEstilo(descricaoDoTipo(tipo_, *t), cores.mutedText, 13.5);
  descricao->set_margin_top(core::scaledPx(12));
  descricao->set_margin_bottom(core::scaledPx(16));
  coluna->pack_start(*descricao, Gtk::PACK_SHRINK);

  // The body takes all spare height, so the footer stays at the bottom whether a small spinner or
  // a long document is shown.
  corpo_.set_vexpand(true);
  coluna->pack_start(corpo_, true, true);

  // Footer.
  auto* rodape = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, core::scaledPx(10)));
  rodape->set_margin_top(core::scaledPx(16));
  if (tipo_ == LegalDocumentType::copyright) {
    denunciar_ = botaoDaPagina(
        t->sendReportByEmail(), "mail_outline_rounded", [this] { core::detach(denunciarPorEmail(), "denuncia por e-mail"); },
        destaque, true);
    denunciar_->set_name("denunciar_por_email");
    rodape->pack_start(*denunciar_, Gtk::PACK_SHRINK);
  }
  rodape_ = botaoDaPagina(t->gotItAction(), "", [this] { sair(); }, destaque, false);
  rodape_->set_name("rodape_do_documento");
  rodape->pack_start(*rodape_, Gtk::PACK_SHRINK);
  coluna->pack_start(*rodape, Gtk::PACK_SHRINK);

  // On the light page the back button gets a faint black fill and border and the page's text
  // colour.
  if (brilho_ == Brilho::claro)
    if (auto* linhaDoVoltar = voltar_->get_child()) {
      estiloProprio(*linhaDoVoltar, "background-color: " + preto(0.06).css() + "; border-color: " + preto(0.12).css() + ";");
      pintarRotulos(*linhaDoVoltar, cores.text);
    }
  show_all();
  // Comes last because the read needs caminho_ and a body box that is already in place.
  recarregar();
}

// Destroying vida_ with the page is what turns the tokens held by pending coroutines false.
DocumentoLegalTela::~DocumentoLegalTela() = default;

// Shared by the back button and the footer; without a navigator around the page it does nothing.
void DocumentoLegalTela::sair() {
  if (auto* nav = DesktopNavigator::of(this)) nav->back();
}

// Takes a managed widget as the new body. visao_, tentar_ and textoDoErro_ point into the old
// body, so they are cleared here, and a caller sets its own only after this returns. Retry reaches
// this from its own press handler, hence discardChild and not a direct delete. On the first call
// there is nothing to discard.
void DocumentoLegalTela::mostrarCorpo(Gtk::Widget* corpo) {
  if (conteudo_) discardChild(corpo_, *conteudo_);
  visao_ = nullptr;
  tentar_ = nullptr;
  textoDoErro_ = nullptr;
  conteudo_ = corpo;
  corpo_.pack_start(*corpo, true, true);
  corpo->show_all();
}

// Runs once from the constructor and again on each Retry. Every run goes back to the spinner
// first, so an old error is not left standing during a new read.
void DocumentoLegalTela::recarregar() {
  ++leituras_;
  estado_ = Estado::lendo;
  Cor destaque = corDoDocumento(tipo_);
  auto* spinner = Gtk::manage(new Gtk::Spinner());
  spinner->set_size_request(core::scaledPx(32), core::scaledPx(32));
  spinner->set_halign(Gtk::ALIGN_CENTER);
  spinner->set_valign(Gtk::ALIGN_CENTER);
  estiloProprio(*spinner, "color: " + destaque.css() + ";");
  spinner->start();
  // The spinner must go in before the read starts: a read that finished without suspending would
  // otherwise have its result replaced by the spinner.
  mostrarCorpo(spinner);

  // The lambda captures nothing on purpose. Parameters are copied into the coroutine's frame,
  // while captures would live in ler, which is gone when recarregar returns and the read may still
  // be waiting.
  auto ler = [](DocumentoLegalTela* tela, core::LifetimeToken viva, std::filesystem::path caminho) -> core::Task<void> {
    DocumentReading leitura = co_await lerDocumentoLegal(caminho);
    // The page may have been closed during the read, so tela must not be touched before this
    // check.
    if (!viva) co_return;
    auto t = textosDaPagina();
    PageColors cores = coresDaPagina(tela->brilho_);
    Cor destaque = corDoDocumento(tela->tipo_);
    // A present text means success, even if it is empty; otherwise leitura.error says what went
    // wrong and is shown below the localized message.
    if (leitura.text) {
      auto* cartao = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
      fundoArredondado(*cartao, cores.card, 20);
      auto* camadas = Gtk::manage(new Gtk::Overlay());
      cartao->pack_start(*camadas, true, true);
      auto* visao = Gtk::manage(new VisaoDeMarkdown(std::move(*leitura.text), MarkdownSpacing::all(22),
                                                    destaque, tela->brilho_));
      visao->set_vexpand(true);
      camadas->add(*visao);
      auto* faixa = Gtk::manage(new CardStripe(cores.card));
      camadas->add_overlay(*faixa);
      // Lets clicks and scrolling over the band reach the document underneath.
      camadas->set_overlay_pass_through(*faixa, true);
      tela->mostrarCorpo(cartao);
      // Set after mostrarCorpo, which would have reset it to null. The error branch follows the
      // same order.
      tela->visao_ = visao;
      tela->estado_ = Estado::pronto;
      co_return;
    }
    auto* cartao = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    cartao->set_valign(Gtk::ALIGN_CENTER);
    cartao->set_halign(Gtk::ALIGN_CENTER);
    auto* icone = criarIcone("error_outline_rounded", 32);
    estiloDoTexto(*icone, destaque, 48);
    cartao->pack_start(*icone, Gtk::PACK_SHRINK);
    auto* texto = Gtk::manage(new Gtk::Label(t->legalDocumentLoadFailed() + "\n" + leitura.error));
    texto->set_name("erro_do_documento");
    texto->set_justify(Gtk::JUSTIFY_CENTER);
    texto->set_line_wrap(true);
    texto->set_margin_top(core::scaledPx(12));
    estiloDoTexto(*texto, cores.text, 14);
    cartao->pack_start(*texto, Gtk::PACK_SHRINK);
    ButtonOptions o;
    o.label = t->retryAction();
    o.icon = "refresh";
    o.variant = VarianteDoBotao::secundario;
    // By the time Retry can be pressed this coroutine has ended, so the button calls the page
    // directly and a new read begins.
    o.onPressed = [tela] { tela->recarregar(); };
    auto* tentar = Gtk::manage(new BotaoDesktop(o));
    tentar->set_name("tentar_de_novo");
    tentar->set_halign(Gtk::ALIGN_CENTER);
    tentar->set_margin_top(core::scaledPx(18));
    pintarRotulos(*tentar, destaque);
    cartao->pack_start(*tentar, Gtk::PACK_SHRINK);
    tela->mostrarCorpo(cartao);
    tela->tentar_ = tentar;
    tela->textoDoErro_ = texto;
    tela->estado_ = Estado::erro;
  };
  // Nobody awaits the read; the token tells it whether the page still exists.
  core::detach(ler(this, vida_.token(), caminho_), "documento legal");
}

// Success stays silent, since the mail program itself is the visible result. A toast appears for
// four seconds only when opening failed and the page is still there.
core::Task<void> DocumentoLegalTela::denunciarPorEmail() {
  core::LifetimeToken viva = vida_.token();
  // The message and the token are taken before the await, while the page is certain to exist.
  std::string dica = textosDaPagina()->copyrightEmailOpenFailed();
  bool abriu = co_await sendCopyrightReportEmail(localeDaInterface());
  if (abriu || !viva) co_return;
  ToastOptions aviso;
  aviso.error = true;
  aviso.duration = std::chrono::milliseconds(4000);
  mostrarAviso(dica, aviso);
}

// Paints from back to front: flat background, glow, then the base class draws the children.
// Calling the base first would cover them.
bool DocumentoLegalTela::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  PageColors cores = coresDaPagina(brilho_);
  double w = get_allocated_width(), h = get_allocated_height();
  definirCor(cr, cores.background, 1);
  cr->paint();
  // A radial glow of the accent colour near the top.
  Cor destaque = corDoDocumento(tipo_);
  // The centre sits 5% down the page and the radius is 70% of its longer side. At 1000 by 600 that
  // is a centre of (500, 30) and a radius of 700, so the glow fades out just short of the bottom
  // corners.
  auto g = Cairo::RadialGradient::create(w / 2, h * 0.05, 0, w / 2, h * 0.05, std::max(w, h) * 0.7);
  // Colour channels run from 0 to 255 and cairo expects 0 to 1. Both stops share the colour, so
  // only the opacity falls, from 0.18 on dark or 0.10 on light.
  g->add_color_stop_rgba(0, destaque.r / 255.0, destaque.g / 255.0, destaque.b / 255.0, brilho_ == Brilho::escuro ? 0.18 : 0.10);
  g->add_color_stop_rgba(1, destaque.r / 255.0, destaque.g / 255.0, destaque.b / 255.0, 0);
  cr->set_source(g);
  cr->paint();
  return Gtk::Box::on_draw(cr);
}

namespace {
// The title comes from the current localizations, with locale as the fallback, while the file is
// always chosen by locale. Brightness is left to the constructor's default.
std::unique_ptr<DocumentoLegalTela> paginaLegal(DocumentoLegal documento, const l10n::AppLocale& locale,
                                                std::filesystem::path raiz) {
  auto t = l10n::currentLocalizations();
  if (!t) t = l10n::lookupAppLocalizations(locale);
  std::string titulo = documento == DocumentoLegal::termos ? t->termsOfUseTitle() : t->privacyPolicyTitle();
  return std::make_unique<DocumentoLegalTela>(titulo, caminhoDoDocumentoLegal(documento, locale),
                                              tipoDoDocumento(documento), std::move(raiz));
}
}  // namespace

std::unique_ptr<DocumentoLegalTela> telaDeTermos(const l10n::AppLocale& locale, std::filesystem::path raiz) {
  return paginaLegal(DocumentoLegal::termos, locale, std::move(raiz));
}
std::unique_ptr<DocumentoLegalTela> telaDePrivacidade(const l10n::AppLocale& locale, std::filesystem::path raiz) {
  return paginaLegal(DocumentoLegal::privacidade, locale, std::move(raiz));
}
// Without a locale the interface's own is used, and an empty raiz still leads to the package's
// resources.
std::unique_ptr<DocumentoLegalTela> telaDeTermos(std::filesystem::path raiz) {
  return telaDeTermos(localeDaInterface(), std::move(raiz));
}
std::unique_ptr<DocumentoLegalTela> telaDePrivacidade(std::filesystem::path raiz) {
  return telaDePrivacidade(localeDaInterface(), std::move(raiz));
}

}  // namespace narvo::ui_kit
