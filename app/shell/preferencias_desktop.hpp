#pragma once
// The desktop application's own preferences, all under "desktop." in the shared store.
#include <array>
#include <memory>
#include <optional>
#include <string>

#include "app/core/async/change_notifier.hpp"
#include "app/core/async/task.hpp"
#include "app/core/storage/app_preferences.hpp"

namespace narvo::shell {

// The UI zoom steps, in order.
inline constexpr std::array<double, 8> passosDeZoom = {0.8, 0.9, 1.0, 1.1, 1.25, 1.5, 1.75, 2.0};

namespace chaves {
inline constexpr const char* kZoom = "desktop.zoom";
inline constexpr const char* kLateralAberta = "desktop.lateral_aberta";
inline constexpr const char* kVolume = "desktop.volume";
inline constexpr const char* kMudo = "desktop.mudo";
inline constexpr const char* kHardware = "desktop.hardware";
inline constexpr const char* kPuloCurto = "desktop.pulo_curto";
inline constexpr const char* kPuloLongo = "desktop.pulo_longo";
inline constexpr const char* kPastaDownloads = "desktop.pasta_downloads";
inline constexpr const char* kDownloadsSimultaneos = "desktop.downloads_simultaneos";
inline constexpr const char* kConfirmarSaida = "desktop.confirmar_saida";
inline constexpr const char* kVelocidade = "desktop.velocidade";
inline constexpr const char* kGradeCompacta = "desktop.grade_compacta";
inline constexpr const char* kClicarReproduz = "desktop.clicar_reproduz";
inline constexpr const char* kIniciarComSistema = "desktop.iniciar_com_windows";
inline constexpr const char* kSaidaDeAudio = "desktop.saida_de_audio";
}  // namespace chaves

// The nearest step; halfway between two steps takes the lower one; not a number gives 1.0.
double ajustarAoPassoDeZoom(double zoom);

// Main thread only. Setters change the value in memory, wait until the store has written it,
// then notify, except where a setter says otherwise. The store must outlive this object.
class PreferenciasDesktop : public core::ChangeNotifier {
 public:
  // Reads every value with its default and limits; out-of-range stored values are clamped in
  // memory only. Publishes nothing (carregarPreferenciasDesktop does).
  static std::shared_ptr<PreferenciasDesktop> carregar(core::AppPreferences& preferencias);

  double zoom() const { return zoom_; }
  bool lateralAberta() const { return lateralAberta_; }
  double volume() const { return volume_; }
  bool mudo() const { return mudo_; }
  bool decodificacaoPorHardware() const { return hardware_; }
  int puloCurto() const { return puloCurto_; }
  int puloLongo() const { return puloLongo_; }
  const std::optional<std::string>& pastaDeDownloads() const { return pastaDeDownloads_; }
  int downloadsSimultaneos() const { return downloadsSimultaneos_; }
  bool confirmarSaida() const { return confirmarSaida_; }
  double velocidade() const { return velocidade_; }
  bool gradeCompacta() const { return gradeCompacta_; }
  bool cliqueReproduz() const { return cliqueReproduz_; }
  bool iniciarComSistema() const { return iniciarComSistema_; }
  const std::optional<std::string>& saidaDeAudio() const { return saidaDeAudio_; }

  // "desktop.zoom" snapped to the steps, 1.0 when absent.
  double zoomSalvo() const;

  // Zoom, sidebar, volume and mute act only when the (snapped or clamped) value changes.
  core::Task<void> definirZoom(double zoom);
  core::Task<void> aumentarZoom();  // nothing at the last step
  core::Task<void> diminuirZoom();  // nothing at the first step
  core::Task<void> zoomPadrao();
  core::Task<void> definirLateralAberta(bool aberta);
  core::Task<void> alternarLateral();
  core::Task<void> definirVolume(double volume);  // clamped to 0 … 1
  core::Task<void> definirMudo(bool mudo);
  // The others always write and notify.
  core::Task<void> definirDecodificacaoPorHardware(bool ligada);
  // Each one given is clamped (5 … 60, 30 … 600); one notification, also when neither is given.
  core::Task<void> definirPulos(std::optional<int> curto, std::optional<int> longo);
  // None removes the key.
  core::Task<void> definirPastaDeDownloads(std::optional<std::string> pasta);
  core::Task<void> definirDownloadsSimultaneos(int quantos);  // clamped to 1 … 4
  core::Task<void> definirConfirmarSaida(bool confirmar);
  core::Task<void> definirVelocidade(double velocidade);  // no notification
  // Publishes the global compact-grid flag at once, before the write.
  core::Task<void> definirGradeCompacta(bool compacta);
  core::Task<void> definirCliqueReproduz(bool reproduz);
  core::Task<void> definirIniciarComSistema(bool iniciar);
  core::Task<void> definirSaidaDeAudio(std::optional<std::string> saida);  // none removes; no notification

  // The zoom becomes the global UI zoom; the scaled binding, when it exists, gets a provider
  // that answers this object's current zoom and lays the interface out again.
  void aplicarZoomGlobal();

  explicit PreferenciasDesktop(core::AppPreferences& preferencias) : preferencias_(preferencias) {}

 private:
  core::Task<void> gravarENotificar(bool notificar = true);

  core::AppPreferences& preferencias_;
  double zoom_ = 1.0;
  bool lateralAberta_ = true;
  double volume_ = 1.0;
  bool mudo_ = false;
  bool hardware_ = true;
  int puloCurto_ = 10;
  int puloLongo_ = 60;
  std::optional<std::string> pastaDeDownloads_;
  int downloadsSimultaneos_ = 2;
  bool confirmarSaida_ = true;
  double velocidade_ = 1.0;
  bool gradeCompacta_ = false;
  bool cliqueReproduz_ = false;
  bool iniciarComSistema_ = false;
  std::optional<std::string> saidaDeAudio_;
};

// One of the bootstrap's parallel local loads: loads from `preferencias` (the process's store when null),
// then publishes the zoom to the global UI zoom and the compact grid to the global flag.
core::Task<std::shared_ptr<PreferenciasDesktop>> carregarPreferenciasDesktop(core::AppPreferences* preferencias = nullptr);

}  // namespace narvo::shell
