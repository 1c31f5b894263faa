#include "app/frame/ui/raiz_do_aplicativo.hpp"

#include <fontconfig/fontconfig.h>
#include <glibmm/main.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <stdexcept>
#include <system_error>

#include "app/browse/ui/content_actions.hpp"
#include "app/browse/ui/movie_details_screen.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/core/errors/exception.hpp"
#include "app/sources/picture_urls.hpp"
#include "app/core/log/log_sanitizer.hpp"
#include "app/l10n/app_locale.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/shell/formatadores_de_exibicao.hpp"
#include "app/frame/ui/escopo_de_servicos.hpp"
#include "app/frame/ui/tela_de_abertura.hpp"
#include "app/frame/ui/tela_de_erro_de_inicio.hpp"
#include "app/shell/ui/tema_base.hpp"
#include "app/ui_kit/formatar_tamanho.hpp"
#include "app/ui_kit/ui/descarte_de_filhos.hpp"
#include "app/ui_kit/ui/tema_do_kit.hpp"
#include "app/l10n/localized_text.hpp"
#include "engine/startup_trace.hpp"
#include "engine/view.hpp"

namespace narvo::frame {

namespace {
// Before a message set is installed the title has no translation.
constexpr const char* kTituloSemCatalogo = "Error";
}  // namespace

RaizDoAplicativo::RaizDoAplicativo(Inicializacao inicializar) {
  set_name("raiz-do-aplicativo");
  set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);
  add(*Gtk::manage(new TelaDeAbertura()), "abertura");
  show_all();
  // After the splash's first frame, which a pending redraw runs ahead of this idle: the
  // bootstrap's first step loads the media library, and while the program loader relocates its
  // few hundred libraries no thread can start. The splash's first layout starts some (Pango
  // matches each new font on one), so started first it would stand still until the load ended.
  inicio_ = Glib::signal_idle().connect([this, inicializar = std::move(inicializar)] {
    inicializacao_ = inicializar();
    core::detach(acompanhar(this, inicializacao_), "RaizDoAplicativo");
    return false;
  }, G_PRIORITY_DEFAULT_IDLE);
}

RaizDoAplicativo::~RaizDoAplicativo() { inicio_.disconnect(); }

core::Task<void> RaizDoAplicativo::acompanhar(RaizDoAplicativo* raiz,
                                              core::Task<std::shared_ptr<bootstrap::AppServices>> tarefa) {
  std::shared_ptr<bootstrap::AppServices> servicos;
  std::string erro;
  try {
    servicos = co_await tarefa;
    if (!servicos) erro = "Exception: the start-up gave no services";
  } catch (const core::Exception& e) {
    erro = e.toString();
  } catch (const std::exception& e) {
    // The failure's own message, as the step wrote it: not the C++ type it travelled in.
    erro = e.what();
  } catch (...) {
    erro = core::exceptionText(std::current_exception());
  }
  // Error texts can hold stream URLs with user names and passwords.
  if (!erro.empty()) raiz->mostrarErro(core::sanitizeForLog(erro));
  else raiz->mostrarAplicativo(std::move(servicos));
}

void RaizDoAplicativo::mostrarErro(const std::string& texto) {
  estado_ = Estado::falhou;
  textoDoErro_ = texto;
  l10n::AppLocalizationsPtr textos = l10n::currentLocalizations();
  if (!textos) {
    // The start-up screens speak the device's language: the language setting is not loaded.
    try {
      textos = l10n::lookupAppLocalizations(l10n::localeInForce("auto"));
    } catch (...) {
    }
  }
  const std::string titulo = l10n::localizedOr(textos, &l10n::GeneratedMessages::appStartFailedTitle, kTituloSemCatalogo);
  auto* tela = Gtk::manage(new TelaDeErroDeInicio(titulo, texto, static_cast<int>(core::scaled(kLarguraMaximaDoErro))));
  add(*tela, "erro");
  tela->show();
  set_visible_child(*tela);
}

void RaizDoAplicativo::mostrarAplicativo(std::shared_ptr<bootstrap::AppServices> servicos) {
  estado_ = Estado::pronto;
  engine::markStartup("services-ready");
  // The start-up screens go as a whole: from here on the desktop frame owns the content.
  auto* app = Gtk::manage(new EscopoDeServicos(std::move(servicos)));
  add(*app, "aplicativo");
  app->show();
  set_visible_child(*app);
  if (auto* abertura = get_child_by_name("abertura")) ui_kit::discardChild(*this, *abertura);
}

RaizDoAplicativo& runRootApp(Inicializacao inicializar) {
  auto* view = engine::implicitView();
  if (!view) throw std::logic_error("Bad state: the engine has no implicit view to attach the root to");
  // Before the theme styles anything: its first family, "RobotoWeb", comes from this file.
  carregarFontesDoAplicativo(view->project().bundleDirectory() / "data" / kArquivoDasFontes);
  engine::markStartup("fonts-loaded");
  shell::instalarTemaBase();
  engine::markStartup("theme-installed");
  ui_kit::definirFormatadorDeNumero(shell::formatarNumero);
  browse::instalarTelasDeDetalhes();
  browse::installDownloadPlayback();
  // The binding follows the view's size, so breakpoints and pointer mapping see logical pixels.
  g_signal_connect(view->widget(), "size-allocate", G_CALLBACK(+[](GtkWidget* w, GdkRectangle* a, gpointer) {
    if (auto* binding = core::ScaledAppBinding::instanceOrNull()) {
      double scale = gtk_widget_get_scale_factor(w);
      binding->handleMetricsChanged(a->width * scale, a->height * scale, scale);
      // Pictures are requested for the view's effective ratio: the display's times the zoom.
      if (double r = binding->effectiveRatio(); r > 0) sources::setPictureDevicePixelRatio(r);
    }
  }), nullptr);
  // Owned by the view's widget tree for the rest of the run.
  auto* raiz = Gtk::manage(new RaizDoAplicativo(std::move(inicializar)));
  view->setContent(GTK_WIDGET(raiz->gobj()));
  engine::markStartup("root-attached");
  return *raiz;
}

bool carregarFontesDoAplicativo(const std::filesystem::path& arquivo) {
  std::error_code erro;
  if (!std::filesystem::is_regular_file(arquivo, erro)) return false;
  if (!FcInit()) return false;
  FcConfig* config = FcConfigGetCurrent();
  if (!FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(arquivo.c_str()), FcTrue)) return false;
  // The icon faces of the bundle, for this process only.
  const std::filesystem::path faces = arquivo.parent_path() / kPastaDasFaces;
  if (std::filesystem::is_directory(faces, erro))
    FcConfigAppFontAddDir(config, reinterpret_cast<const FcChar8*>(faces.c_str()));
  // Pango caches the patterns it resolved: drop them, widgets re-measure on the next style pass.
  PangoFontMap* mapa = pango_cairo_font_map_get_default();
  if (PANGO_IS_FC_FONT_MAP(mapa)) pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(mapa));
  return true;
}

std::string familiaResolvida(const std::string& familia) {
  PangoFontMap* mapa = pango_cairo_font_map_get_default();
  PangoContext* contexto = pango_font_map_create_context(mapa);
  PangoFontDescription* pedido = pango_font_description_from_string((familia + " 12").c_str());
  std::string resultado;
  if (PangoFont* fonte = pango_font_map_load_font(mapa, contexto, pedido)) {
    PangoFontDescription* real = pango_font_describe(fonte);
    if (const char* f = pango_font_description_get_family(real)) resultado = f;
    pango_font_description_free(real);
    g_object_unref(fonte);
  }
  pango_font_description_free(pedido);
  g_object_unref(contexto);
  return resultado;
}

}  // namespace narvo::frame
