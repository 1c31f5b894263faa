/*
 * Holds the desktop preferences in memory over the key-value store. Loading fills each field with
 * the stored value or a default; a setter updates the field, writes the key and ends in
 * gravarENotificar, which flushes before it notifies. Zoom and the compact grid are also published
 * as global values, at load and on each change.
 */
#include "app/shell/preferencias_desktop.hpp"

#include <algorithm>
#include <cmath>

#include "app/core/binding/scaled_app_binding.hpp"

namespace narvo::shell {

namespace {

// Clamps in 64 bits before narrowing. A stored 4294967306 becomes the maximum; narrowed first, it
// would wrap to 10 and pass as valid.
int limitar(std::int64_t v, int minimo, int maximo) {
  return static_cast<int>(std::clamp<std::int64_t>(v, minimo, maximo));
}

// 1.7 gives 1.0 and -0.2 gives 0.0, while NaN and the infinities give full volume, as clamp cannot
// bring NaN into range.
double limitarVolume(double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 1.0; }

}  // namespace

double ajustarAoPassoDeZoom(double zoom) {
  // Every comparison with NaN is false, so the loop would otherwise settle on the first step.
  if (std::isnan(zoom)) return 1.0;
  double melhor = passosDeZoom[0];
  double distancia = std::abs(zoom - melhor);
  for (double passo : passosDeZoom) {
    double d = std::abs(zoom - passo);
    if (d < distancia) {  // strictly closer: a tie keeps the lower step
      melhor = passo;
      distancia = d;
    }
  }
  return melhor;
}

// Corrects stored values in memory only: a short skip saved as 3 loads as 5, but the store keeps 3
// until definirPulos writes it. Nothing is published to the global zoom or grid flag here;
// carregarPreferenciasDesktop does that.
std::shared_ptr<PreferenciasDesktop> PreferenciasDesktop::carregar(core::AppPreferences& p) {
  auto self = std::make_shared<PreferenciasDesktop>(p);
  PreferenciasDesktop& s = *self;
  s.zoom_ = s.zoomSalvo();
  s.lateralAberta_ = p.getBool(chaves::kLateralAberta).value_or(true);
  s.volume_ = limitarVolume(p.getDouble(chaves::kVolume).value_or(1.0));
  s.mudo_ = p.getBool(chaves::kMudo).value_or(false);
  s.hardware_ = p.getBool(chaves::kHardware).value_or(true);
  s.puloCurto_ = limitar(p.getInt(chaves::kPuloCurto).value_or(10), 5, 60);
  s.puloLongo_ = limitar(p.getInt(chaves::kPuloLongo).value_or(60), 30, 600);
  s.pastaDeDownloads_ = p.getString(chaves::kPastaDownloads);
  s.downloadsSimultaneos_ = limitar(p.getInt(chaves::kDownloadsSimultaneos).value_or(2), 1, 4);
  s.confirmarSaida_ = p.getBool(chaves::kConfirmarSaida).value_or(true);
  s.velocidade_ = p.getDouble(chaves::kVelocidade).value_or(1.0);
  s.gradeCompacta_ = p.getBool(chaves::kGradeCompacta).value_or(false);
  s.cliqueReproduz_ = p.getBool(chaves::kClicarReproduz).value_or(false);
  s.iniciarComSistema_ = p.getBool(chaves::kIniciarComSistema).value_or(false);
  s.saidaDeAudio_ = p.getString(chaves::kSaidaDeAudio);
  return self;
}

double PreferenciasDesktop::zoomSalvo() const {
  return ajustarAoPassoDeZoom(preferencias_.getDouble(chaves::kZoom).value_or(1.0));
}

// The fields are already changed when this runs, so the getters are ahead of the listeners for as
// long as the flush takes. Passing false saves without waking them.
core::Task<void> PreferenciasDesktop::gravarENotificar(bool notificar) {
  co_await preferencias_.flush();
  if (notificar) notifyListeners();
}

core::Task<void> PreferenciasDesktop::definirZoom(double zoom) {
  double ajustado = ajustarAoPassoDeZoom(zoom);
  // Compares the adjusted value, so a request that falls on the current step writes nothing and
  // notifies nobody.
  if (ajustado == zoom_) co_return;
  zoom_ = ajustado;
  preferencias_.setDouble(chaves::kZoom, ajustado);
  // Applied before the wait, so the interface is rescaled without waiting for the store.
  aplicarZoomGlobal();
  co_await gravarENotificar();
}

core::Task<void> PreferenciasDesktop::aumentarZoom() {
  // Exact comparison of doubles works because ajustarAoPassoDeZoom returns a copy of a table
  // entry. At the last step, or if the value is not in the table, the call completes without a
  // change.
  auto it = std::find(passosDeZoom.begin(), passosDeZoom.end(), zoom_);
  if (it == passosDeZoom.end() || it + 1 == passosDeZoom.end()) return core::Task<void>::fromValue();
  return definirZoom(*(it + 1));
}

core::Task<void> PreferenciasDesktop::diminuirZoom() {
  auto it = std::find(passosDeZoom.begin(), passosDeZoom.end(), zoom_);
  if (it == passosDeZoom.end() || it == passosDeZoom.begin()) return core::Task<void>::fromValue();
  return definirZoom(*(it - 1));
}

core::Task<void> PreferenciasDesktop::zoomPadrao() { return definirZoom(1.0); }

core::Task<void> PreferenciasDesktop::definirLateralAberta(bool aberta) {
  if (aberta == lateralAberta_) co_return;
  lateralAberta_ = aberta;
  preferencias_.setBool(chaves::kLateralAberta, aberta);
  co_await gravarENotificar();
}

core::Task<void> PreferenciasDesktop::alternarLateral() { return definirLateralAberta(!lateralAberta_); }

core::Task<void> PreferenciasDesktop::definirVolume(double volume) {
  double v = limitarVolume(volume);
  // Tested after limiting: at volume 1.0, a request for 1.4 becomes 1.0 and ends here.
  if (v == volume_) co_return;
  volume_ = v;
  preferencias_.setDouble(chaves::kVolume, v);
  co_await gravarENotificar();
}

core::Task<void> PreferenciasDesktop::definirMudo(bool mudo) {
  if (mudo == mudo_) co_return;
  mudo_ = mudo;
  preferencias_.setBool(chaves::kMudo, mudo);
  co_await gravarENotificar();
}

// Unlike the volume and mute setters, this one writes and notifies even when the value is the
// same.
core::Task<void> PreferenciasDesktop::definirDecodificacaoPorHardware(bool ligada) {
  hardware_ = ligada;
  preferencias_.setBool(chaves::kHardware, ligada);
  co_await gravarENotificar();
}

// An absent argument leaves that skip and its key alone. With curto 90 and no longo, the short
// skip becomes 60, and one flush and one notification follow.
core::Task<void> PreferenciasDesktop::definirPulos(std::optional<int> curto, std::optional<int> longo) {
  if (curto) {
    puloCurto_ = limitar(*curto, 5, 60);
    preferencias_.setInt(chaves::kPuloCurto, puloCurto_);
  }
  if (longo) {
    puloLongo_ = limitar(*longo, 30, 600);
    preferencias_.setInt(chaves::kPuloLongo, puloLongo_);
  }
  co_await gravarENotificar();
}

// No folder removes the key instead of storing an empty text, so the next load gives no value
// again.
core::Task<void> PreferenciasDesktop::definirPastaDeDownloads(std::optional<std::string> pasta) {
  pastaDeDownloads_ = pasta;
  if (pasta)
    preferencias_.setString(chaves::kPastaDownloads, *pasta);
  else
    preferencias_.remove(chaves::kPastaDownloads);
  co_await gravarENotificar();
}

core::Task<void> PreferenciasDesktop::definirDownloadsSimultaneos(int quantos) {
  // The limited number is what gets stored: 0 is saved as 1 and 9 as 4.
  downloadsSimultaneos_ = limitar(quantos, 1, 4);
  preferencias_.setInt(chaves::kDownloadsSimultaneos, downloadsSimultaneos_);
  co_await gravarENotificar();
}

core::Task<void> PreferenciasDesktop::definirConfirmarSaida(bool confirmar) {
  confirmarSaida_ = confirmar;
  preferencias_.setBool(chaves::kConfirmarSaida, confirmar);
  co_await gravarENotificar();
}

core::Task<void> PreferenciasDesktop::definirVelocidade(double velocidade) {
  velocidade_ = velocidade;
  preferencias_.setDouble(chaves::kVelocidade, velocidade);
  // Saved without notification, so a listener does not learn of a new speed; it has to be read
  // through the object. The value is kept as given, with no limits.
  co_await gravarENotificar(false);
}

core::Task<void> PreferenciasDesktop::definirGradeCompacta(bool compacta) {
  gradeCompacta_ = compacta;
  // Set before the flush and the notification, so listeners that rebuild already read the new grid
  // flag.
  core::setCompactGridFlag(compacta);
  preferencias_.setBool(chaves::kGradeCompacta, compacta);
  co_await gravarENotificar();
}

core::Task<void> PreferenciasDesktop::definirCliqueReproduz(bool reproduz) {
  cliqueReproduz_ = reproduz;
  preferencias_.setBool(chaves::kClicarReproduz, reproduz);
  co_await gravarENotificar();
}

core::Task<void> PreferenciasDesktop::definirIniciarComSistema(bool iniciar) {
  iniciarComSistema_ = iniciar;
  preferencias_.setBool(chaves::kIniciarComSistema, iniciar);
  co_await gravarENotificar();
}

// As with the download folder, no value removes the key; as with the speed, listeners are not
// told.
core::Task<void> PreferenciasDesktop::definirSaidaDeAudio(std::optional<std::string> saida) {
  saidaDeAudio_ = saida;
  if (saida)
    preferencias_.setString(chaves::kSaidaDeAudio, *saida);
  else
    preferencias_.remove(chaves::kSaidaDeAudio);
  co_await gravarENotificar(false);
}

void PreferenciasDesktop::aplicarZoomGlobal() {
  // The global value is set even when no binding exists yet, in which case there is nothing to lay
  // out again.
  core::setGlobalUiZoom(zoom_);
  // Re-laid out at once: the provider reads the zoom just published.
  if (auto* binding = core::ScaledAppBinding::instanceOrNull()) binding->setScaleProvider(core::globalUiZoomProvider());
}

core::Task<std::shared_ptr<PreferenciasDesktop>> carregarPreferenciasDesktop(core::AppPreferences* preferencias) {
  if (!preferencias) preferencias = co_await core::AppPreferences::instance();
  auto carregadas = PreferenciasDesktop::carregar(*preferencias);
  // Publishes the zoom and then the grid flag before handing the object over, so whoever awaits
  // this finds the globals matching it.
  carregadas->aplicarZoomGlobal();
  core::setCompactGridFlag(carregadas->gradeCompacta());
  co_return carregadas;
}

}  // namespace narvo::shell
