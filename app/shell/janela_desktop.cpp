/*
 * Sends window requests by name over one platform channel, each awaited before the next, and keeps
 * its own flags current from the events arriving on that channel. Start-up reads the saved
 * geometry, configures the window while it is hidden, shows it unless asked not to, and only then
 * subscribes to events. Move, resize and maximize events restart a timer that writes the geometry
 * when it runs out; full screen and the mini-player hold that write back. A close request passes
 * the guard before a last save and the destruction of the window.
 */
#include "app/shell/janela_desktop.hpp"

#include <memory>
#include <vector>

#include "app/core/async/app_lifecycle_notifier.hpp"
#include "app/core/async/with_timeout.hpp"
#include "app/core/channels/platform_channel.hpp"
#include "app/core/errors/exception.hpp"
#include "app/core/log/logger.hpp"

namespace narvo::shell {

namespace {

constexpr const char* kCanalDaJanela = "narvo/window_manager";
constexpr const char* kCanalDeTelas = "narvo/screen_info";

using engine::EncodableMap;
using engine::EncodableValue;

// The instance whose handler is on the event channel.
JanelaDesktop* assinante = nullptr;

core::Task<EncodableValue> pedir(std::string metodo, EncodableValue argumentos = {}) {
  return core::invokePlatformMethod(kCanalDaJanela, std::move(metodo), std::move(argumentos));
}

EncodableValue tamanho(double largura, double altura, bool animar = false) {
  EncodableMap m{{"width", largura}, {"height", altura}};
  if (animar) m["animate"] = true;
  return m;
}

EncodableValue posicao(double x, double y, bool animar = false) {
  EncodableMap m{{"x", x}, {"y", y}};
  if (animar) m["animate"] = true;
  return m;
}

EncodableValue argumento(const char* chave, EncodableValue valor) {
  EncodableMap m;
  m.emplace(chave, std::move(valor));
  return m;
}

EncodableValue fundoPreto() { return EncodableMap{{"red", 0.0}, {"green", 0.0}, {"blue", 0.0}, {"alpha", 1.0}}; }

EncodableValue limites(const RetanguloDaJanela& r, bool animar) {
  EncodableMap m{{"x", r.esquerda}, {"y", r.topo}, {"width", r.largura}, {"height", r.altura}};
  if (animar) m["animate"] = true;
  return m;
}

// A yes/no query of the window manager.
core::Task<bool> perguntar(std::string metodo) {
  // A reply that is not a boolean counts as no.
  EncodableValue resposta = co_await pedir(std::move(metodo));
  co_return resposta.is<bool>() && resposta.asBool();
}

core::Task<std::optional<RetanguloDaJanela>> limitesAtuais() {
  EncodableValue resposta = co_await pedir("getBounds");
  co_return RetanguloDaJanela::deLimites(resposta);
}

}  // namespace

Posicao posicaoDoMiniPlayer(const MonitorArea& area) {
  // For an area whose right edge is 1920 and bottom edge 1080, x = 1920 - 480 - 24 = 1416 and y =
  // 1080 - 270 - 24 = 786.
  return {area.right() - kLarguraMiniPlayer - kMargemDoMiniPlayer,
          area.bottom() - kAlturaMiniPlayer - kMargemDoMiniPlayer};
}

JanelaDesktop& JanelaDesktop::instance() {
  static auto* janela = new JanelaDesktop();  // lives until exit
  return *janela;
}

// The initializers read ambiente_, not the parameter, which is already moved from. The members'
// declaration order matters: ambiente_ comes before the references taken from it, and relogio_
// before the timer that uses it.
JanelaDesktop::JanelaDesktop(WindowEnvironment ambiente)
    : ambiente_(std::move(ambiente)),
      relogio_(ambiente_.clock ? *ambiente_.clock : core::defaultClock()),
      cicloDeVida_(ambiente_.lifecycle ? *ambiente_.lifecycle : core::AppLifecycleNotifier::instance()),
      salvamento_(relogio_) {}

JanelaDesktop::~JanelaDesktop() {
  // The installed handler holds a bare pointer to its instance, so it must go with it. An instance
  // that is not the current subscriber leaves the other one's handler alone.
  if (assinante == this) {
    core::platformChannel(kCanalDaJanela).setMethodCallHandler(nullptr);
    assinante = nullptr;
  }
}

void JanelaDesktop::notificar() {
  // Events and replies arrive from the main loop between frames, never inside a layout pass,
  // so listeners can be told at once.
  notifyListeners();
}

void JanelaDesktop::assinarEventos() {
  assinante = this;
  core::platformChannel(kCanalDaJanela)
      .setMethodCallHandler([this](const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> result) {
        if (call.method != "onEvent") {
          result->notImplemented();
          return;
        }
        result->success();
        // A call without eventName becomes an empty string, which matches no branch of aoEvento.
        aoEvento(call.arguments.stringOr("eventName", ""));
      });
}

core::Task<void> JanelaDesktop::iniciar(bool iniciarMinimizada) {
  if (inicializada_) co_return;
  // Set before the first co_await, so a second call made while start-up is suspended returns at
  // once.
  inicializada_ = true;
  co_await pedir("ensureInitialized");

  // A store that is slow to open must not keep the window (and the start-up error screen
  // it would show) hidden: after a short wait the window opens with the defaults and the
  // store is taken for saving once it arrives.
  core::Task<core::AppPreferences*> aberta =
      ambiente_.openPreferences ? ambiente_.openPreferences() : core::AppPreferences::instance();
  auto semPreferencias = [] { return static_cast<core::AppPreferences*>(nullptr); };
  try {
    // On a timeout semPreferencias supplies null. The task itself is kept, so adotarPreferencias
    // can await the same opening later.
    preferencias_ = co_await core::withTimeoutOr(aberta, kEsperaPelasPreferencias, semPreferencias, relogio_);
  } catch (...) {
    core::Logger::warning("Preferências da janela indisponíveis", "JanelaDesktop", std::current_exception());
  }
  // Reached after a timeout and after a failure; in the second case the new wait fails again and
  // is swallowed there. A store adopted this way does not change the geometry chosen below.
  if (!preferencias_) core::detach(adotarPreferencias(aberta), "JanelaDesktop.adotarPreferencias");
  std::optional<RetanguloDaJanela> salvo;
  bool maximizar = false;
  if (preferencias_) {
    salvo = co_await lerRetanguloSalvo(preferencias_);
    // Read apart from the bounds: when those are rejected, the window gets the default size,
    // centred, and is still maximized if the flag says so.
    maximizar = preferencias_->getBool(kChaveJanelaMaximizada).value_or(false);
  }

  // Arguments are named before each co_await (GCC 12 mishandles class temporaries there).
  EncodableValue minimo = tamanho(kLarguraMinima, kAlturaMinima);
  co_await pedir("setMinimumSize", std::move(minimo));
  EncodableValue inicial = salvo ? tamanho(salvo->largura, salvo->altura) : tamanho(kLarguraPadrao, kAlturaPadrao);
  co_await pedir("setSize", std::move(inicial));
  if (!salvo) co_await pedir("center");
  EncodableValue titulo = argumento("title", kTituloDaJanela);
  co_await pedir("setTitle", std::move(titulo));
  EncodableValue fundo = fundoPreto();
  co_await pedir("setBackgroundColor", std::move(fundo));

  if (salvo) {
    EncodableValue onde = posicao(salvo->esquerda, salvo->topo);
    co_await pedir("setPosition", std::move(onde));
  }
  // Size and position come first, so the normal bounds are in place before the window is
  // maximized.
  if (maximizar) co_await pedir("maximize");
  EncodableValue interceptar = argumento("isPreventClose", true);
  // From here the close button arrives as a "close" event, which leads to aoPedirFechamento,
  // instead of closing the window directly.
  co_await pedir("setPreventClose", std::move(interceptar));
  if (!iniciarMinimizada) {
    co_await pedir("show");
    co_await pedir("focus");
  }
  // A window that is not mapped yet is only maximized once the window manager takes it.
  bool respondeuMaximizada = co_await perguntar("isMaximized");
  // With a saved flag and a hidden start, an answer of false still gives false || (true && true) =
  // true, so a later save does not record the window as unmaximized.
  maximizada_ = respondeuMaximizada || (maximizar && iniciarMinimizada);
  // Subscribed after maximizada_ is settled, so aoEvento cannot change the state while start-up is
  // still deciding it.
  assinarEventos();
  notificar();
}

core::Task<void> JanelaDesktop::adotarPreferencias(core::Task<core::AppPreferences*> aberta) {
  try {
    core::AppPreferences* p = co_await aberta;
    if (!preferencias_) preferencias_ = p;
  } catch (...) {
    // Already logged by iniciar when it failed in time; otherwise nothing is saved this run.
  }
}

core::Task<std::optional<RetanguloDaJanela>> JanelaDesktop::lerRetanguloSalvo(core::AppPreferences* preferencias) {
  auto x = preferencias->getDouble(kChaveJanelaX), y = preferencias->getDouble(kChaveJanelaY);
  auto largura = preferencias->getDouble(kChaveJanelaLargura), altura = preferencias->getDouble(kChaveJanelaAltura);
  // One missing value discards the whole rectangle; a partial one is not filled in with defaults.
  if (!x || !y || !largura || !altura) co_return std::nullopt;
  // The store holds a width and a height, while deRetangulo takes edges: x 100, y 50, 1360 x 820
  // becomes 100, 50, 1460, 870.
  auto retangulo = RetanguloDaJanela::deRetangulo(*x, *y, *x + *largura, *y + *altura);
  if (!retangulo) co_return std::nullopt;

  std::vector<MonitorArea> areas;
  try {
    EncodableValue monitores = co_await core::invokePlatformMethod(kCanalDeTelas, "getAllDisplays");
    if (!monitores.is<engine::EncodableList>()) co_return retangulo;
    for (const auto& m : monitores.asList()) areas.push_back(areaVisivel(m));
  } catch (...) {
    co_return retangulo;  // without the display list the saved bounds are trusted
  }
  // Bounds left on a display that is gone would open the window out of reach; none makes iniciar
  // use the centred default.
  if (!tituloVisivelEmAlgumMonitor(*retangulo, areas)) co_return std::nullopt;
  co_return retangulo;
}

// Event names without a branch here are ignored.
void JanelaDesktop::aoEvento(const std::string& evento) {
  if (evento == "close") {
    core::detach(aoPedirFechamento(), "JanelaDesktop.aoPedirFechamento");
  } else if (evento == "focus" || evento == "blur") {
    focada_ = evento == "focus";
    notificar();
  } else if (evento == "maximize" || evento == "unmaximize") {
    // The flag changes before the save is scheduled, because salvarGeometria uses it to decide
    // whether to write the bounds.
    maximizada_ = evento == "maximize";
    notificar();
    agendarSalvamento();
  } else if (evento == "resized" || evento == "moved") {
    agendarSalvamento();
  } else if (evento == "minimize" || evento == "hide") {
    cicloDeVida_.setValue(core::AppLifecycle::paused);
  } else if (evento == "restore" || evento == "show") {
    // The telaCheia_ tests in the next two branches drop the echo of a change made by
    // definirTelaCheia, which has already set the flag and notified; a change started by the
    // window manager still gets through.
    cicloDeVida_.setValue(core::AppLifecycle::resumed);
  } else if (evento == "enter-full-screen" && !telaCheia_) {
    telaCheia_ = true;
    notificar();
  } else if (evento == "leave-full-screen" && telaCheia_) {
    telaCheia_ = false;
    notificar();
  }
}

void JanelaDesktop::agendarSalvamento() {
  // Each event restarts the wait, so a drag ends in one write: events at 0, 200 and 500 ms save at
  // 1100 ms.
  salvamento_.start(kAtrasoDoSalvamento, [this] { core::detach(salvarGeometria(), "JanelaDesktop.salvarGeometria"); });
}

core::Task<void> JanelaDesktop::salvarGeometria() {
  // Full screen and mini-player sizes are temporary and must not replace the bounds the next start
  // will use.
  if (!inicializada_ || !preferencias_ || telaCheia_ || miniPlayer_) co_return;
  core::AppPreferences* preferencias = preferencias_;
  preferencias->setBool(kChaveJanelaMaximizada, maximizada_);
  if (!maximizada_) {
    // A maximized window keeps the bounds it had before.
    std::optional<RetanguloDaJanela> r = co_await limitesAtuais();
    // Without a readable answer the older bounds stay in the store, next to the new flag.
    if (r) {
      preferencias->setDouble(kChaveJanelaX, r->esquerda);
      preferencias->setDouble(kChaveJanelaY, r->topo);
      preferencias->setDouble(kChaveJanelaLargura, r->largura);
      preferencias->setDouble(kChaveJanelaAltura, r->altura);
    }
  }
  co_await preferencias->flush();
}

core::Task<void> JanelaDesktop::definirTitulo(std::string titulo) {
  if (!inicializada_) co_return;
  try {
    EncodableValue argumentos = argumento("title", std::move(titulo));
    co_await pedir("setTitle", std::move(argumentos));
  } catch (...) {
  }
}

core::Task<void> JanelaDesktop::definirTelaCheia(bool telaCheia) {
  if (telaCheia == telaCheia_) co_return;
  // Changed before the request, so a repeated call made while it is pending returns at the test
  // above.
  telaCheia_ = telaCheia;
  notificar();
  EncodableValue argumentos = argumento("isFullScreen", telaCheia);
  co_await pedir("setFullScreen", std::move(argumentos));
}

core::Task<void> JanelaDesktop::alternarTelaCheia() { return definirTelaCheia(!telaCheia_); }

core::Task<void> JanelaDesktop::abrirMiniPlayer() {
  if (miniPlayer_ || telaCheia_) co_return;
  // Set before the first co_await: it stops a second entry and keeps the resize events that follow
  // from saving the small window's bounds.
  miniPlayer_ = true;
  // Must be copied before "unmaximize" is requested, since the resulting event clears maximizada_.
  maximizadaAntesDoMini_ = maximizada_;
  if (maximizada_) co_await pedir("unmaximize");
  // Asked after unmaximizing, so that sairDoMiniPlayer gets the normal bounds back and not the
  // maximized ones.
  retanguloAntesDoMini_ = co_await limitesAtuais();
  notificar();

  // The minimum is replaced before the size, as the regular one could hold the window larger than
  // 480 x 270.
  EncodableValue minimo = tamanho(kLarguraMinimaMiniPlayer, kAlturaMinimaMiniPlayer);
  co_await pedir("setMinimumSize", std::move(minimo));
  EncodableValue proporcao = argumento("aspectRatio", 16.0 / 9.0);
  co_await pedir("setAspectRatio", std::move(proporcao));
  EncodableValue porCima = argumento("isAlwaysOnTop", true);
  co_await pedir("setAlwaysOnTop", std::move(porCima));
  EncodableValue pequeno = tamanho(kLarguraMiniPlayer, kAlturaMiniPlayer, true);
  co_await pedir("setSize", std::move(pequeno));
  try {
    EncodableValue primario = co_await core::invokePlatformMethod(kCanalDeTelas, "getPrimaryDisplay");
    Posicao alvo = posicaoDoMiniPlayer(areaVisivel(primario));
    EncodableValue onde = posicao(alvo.x, alvo.y, true);
    co_await pedir("setPosition", std::move(onde));
  } catch (...) {
    // Without the display the window stays where it is.
  }
}

core::Task<void> JanelaDesktop::sairDoMiniPlayer() {
  if (!miniPlayer_) co_return;
  miniPlayer_ = false;
  notificar();
  // The 16:9 ratio is dropped before the old bounds return, since those can have another shape.
  EncodableValue proporcao = argumento("aspectRatio", 0.0);
  co_await pedir("setAspectRatio", std::move(proporcao));
  EncodableValue minimo = tamanho(kLarguraMinima, kAlturaMinima);
  co_await pedir("setMinimumSize", std::move(minimo));
  EncodableValue porCima = argumento("isAlwaysOnTop", false);
  co_await pedir("setAlwaysOnTop", std::move(porCima));
  if (retanguloAntesDoMini_) {
    EncodableValue antes = limites(*retanguloAntesDoMini_, true);
    co_await pedir("setBounds", std::move(antes));
  }
  // Comes after the bounds, so they are the normal ones beneath the maximized state.
  if (maximizadaAntesDoMini_) co_await pedir("maximize");
}

core::Task<void> JanelaDesktop::restaurarTamanho() {
  if (!inicializada_) co_return;
  if (telaCheia_) co_await definirTelaCheia(false);
  if (miniPlayer_) co_await sairDoMiniPlayer();
  // Asked only now because sairDoMiniPlayer may just have maximized the window again. The window
  // manager is queried since maximizada_ follows its events and may lag behind.
  bool maximizada = co_await perguntar("isMaximized");
  if (maximizada) co_await pedir("unmaximize");
  EncodableValue padrao = tamanho(kLarguraPadrao, kAlturaPadrao);
  co_await pedir("setSize", std::move(padrao));
  co_await pedir("center");
}

core::Task<void> JanelaDesktop::trazerParaFrente() {
  if (!inicializada_) co_return;
  // Answers are named first: GCC 12 resumes a dead frame for a co_await inside an if condition.
  bool minimizada = co_await perguntar("isMinimized");
  if (minimizada) co_await pedir("restore");
  // Needed for a window that iniciar left hidden, which is not a minimized one.
  co_await pedir("show");
  co_await pedir("focus");
}

core::Task<void> JanelaDesktop::aoPedirFechamento() {
  if (guarda_) {
    // A copy, because definirGuardaDeFechamento may replace guarda_ while this call is suspended,
    // and the running guard must outlive its own task.
    CloseGuard guarda = guarda_;
    bool pode = false;
    try {
      pode = co_await guarda();
    } catch (...) {
      core::Logger::warning("A guarda de fechamento falhou", "JanelaDesktop", std::current_exception());
    }
    // A guard that threw leaves pode false, so a failure keeps the window open too.
    if (!pode) co_return;
  }
  co_await fechar();
}

core::Task<void> JanelaDesktop::fechar() {
  // The save below takes the place of a pending one, which must not fire while the window is being
  // destroyed.
  salvamento_.cancel();
  co_await salvarGeometria();
  co_await pedir("destroy");
}

core::Task<void> fecharAplicativo() { return JanelaDesktop::instance().fechar(); }

}  // namespace narvo::shell
