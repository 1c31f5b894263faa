#pragma once
// What the settings tabs of account, appearance, language, playback, downloads, guide, computer
// and about decide, apart from drawing: the display name, the zoom controls, the language grid,
// the skip segments, the download folder change with its write test, the used space, clearing
// every download, the guide link, the autostart state, the version line and the update row.
// No GTK; main thread unless a function says otherwise.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/async/lifetime_token.hpp"
#include "app/core/async/task.hpp"
#include "app/core/settings/settings_provider.hpp"
#include "app/core/update/atualizacao_do_app.hpp"
#include "app/core/version/application_info.hpp"
#include "engine/encodable_value.hpp"

namespace narvo::sources {
class EpgService;
}
namespace narvo::l10n {
class AppLocalizations;
struct UiLanguage;
}
namespace narvo::library {
class DownloadsProvider;
struct DownloadItem;
}
namespace narvo::shell {
class PreferenciasDesktop;
}

namespace narvo::settings {

// `texto` without the white space (space, tab, line breaks) at either end.
std::string aparadoDasSecoes(std::string_view texto);

// Account tab.

// "email" of the user map as text; empty without a user or a value.
std::string emailDoUsuario(const engine::EncodableMap* usuario);
// The trimmed "name" (or "display_name" when "name" is missing or null, not when it is empty),
// else the e-mail's part before its first "@", else "Narvo".
std::string nomeDeExibicaoDoUsuario(const engine::EncodableMap* usuario);

// Appearance tab.

// zoom x 100 to the nearest whole number, then "%".
std::string textoDoZoom(double zoom);
struct BotoesDoZoom {
  bool diminuir = false;  // above the first step
  bool aumentar = false;  // below the last step
  bool padrao = false;    // not exactly 1.0
};
BotoesDoZoom botoesDoZoom(double zoom);

inline constexpr std::array<core::OrdemDasCategorias, 5> kOrdensDasCategorias = {
    core::OrdemDasCategorias::recomendada, core::OrdemDasCategorias::alfabetica,
    core::OrdemDasCategorias::alfabeticaInversa, core::OrdemDasCategorias::maisConteudo,
    core::OrdemDasCategorias::daLista};
std::string legendaDaOrdem(core::OrdemDasCategorias ordem);
std::string legendaDoCatalogo(core::CatalogoDasCategorias catalogo);

// Language tab.

struct GradeDosIdiomas {
  int colunas = 1;
  double larguraDoTile = 0;
};
inline constexpr double kEspacoEntreIdiomas = 12;
// Two columns from 640 px of grid width, else one.
GradeDosIdiomas gradeDosIdiomas(double largura);
// "auto": the automatic caption with the device language's native name; else the native name.
std::string rotuloDoIdioma(const l10n::UiLanguage& idioma);

// Playback tab.

inline constexpr std::array<int, 4> kPulosCurtos = {5, 10, 15, 30};
inline constexpr std::array<int, 4> kPulosLongos = {30, 60, 90, 120};
std::string rotuloDoPulo(int segundos);  // "15 s"
// The segment of `valor`; none when the stored value is not one of the choices.
template <class T, std::size_t N>
std::optional<std::size_t> segmentoDe(const std::array<T, N>& opcoes, const T& valor) {
  for (std::size_t i = 0; i < N; ++i)
    if (opcoes[i] == valor) return i;
  return std::nullopt;
}

// Downloads tab.

// Sum of totalBytes over the completed items.
std::int64_t bytesUsados(const std::vector<library::DownloadItem>& itens);
bool temDownloadConcluido(const std::vector<library::DownloadItem>& itens);
// The used-space line ("0 B" when nothing is used) and the free-space line, in `localidade`.
std::string linhaDoEspacoUsado(std::int64_t bytes, const std::string& localidade);
std::string linhaDoEspacoLivre(std::int64_t bytes, const std::string& localidade);

// Whether a file can be made and removed directly inside `pasta`. The probe is created with
// O_CREAT|O_EXCL|O_NOFOLLOW under ".narvo_teste", or a unique name beside it when that is
// taken, so no existing file or link is ever written through, and only the file this test
// made is deleted. Any thread (blocking).
bool pastaAceitaEscrita(const std::filesystem::path& pasta);

using EscolhaDePasta = std::function<core::Task<std::optional<std::string>>(std::string titulo)>;
enum class MudancaDaPasta { nenhuma, semEscrita, alterada };
// Asks `escolher` (the shell's picker when empty) for a folder titled `titulo`; stops when none
// comes back or `vivo` has ended; runs the write test (a failure stores nothing); stores the
// folder. The caller reloads its folder line and shows the toast.
core::Task<MudancaDaPasta> mudarPastaDeDownloads(std::shared_ptr<shell::PreferenciasDesktop> preferencias,
                                                 std::string titulo, core::LifetimeToken vivo,
                                                 EscolhaDePasta escolher = {});

struct LimpezaDosDownloads {
  int processados = 0;
  int ficaram = 0;  // items whose file could not be deleted (kept as failed)
  std::string mensagem;
  std::optional<std::string> falha;
};
// Every item, whatever its status, through deleteAllFiles; counts what stayed behind.
core::Task<LimpezaDosDownloads> limparTodosOsDownloads(library::DownloadsProvider& downloads);

// Guide tab.

// Only an http or https address with a host.
bool linkDoGuiaAceito(std::string_view link);

enum class AplicacaoDoGuia { recarregado, atualRecarregado, nada, linkInvalido };
// A given link (when acceptable) becomes the guide's source and loads forced; an empty one
// reloads the current source when an account is active; an unacceptable one changes nothing.
// The load is started, not awaited (the service's notifications show its progress).
AplicacaoDoGuia aplicarLinkDoGuia(sources::EpgService& guia, bool contaAtiva, const std::string& valor);

// Computer tab.

// Whether the autostart entry file exists; any error counts as not existing. Any thread.
bool entradaDeInicioAutomaticoExiste();
// The entry's state; while `vivo`, the preference follows it (never the other way round).
core::Task<bool> lerInicioAutomatico(std::shared_ptr<shell::PreferenciasDesktop> preferencias, core::LifetimeToken vivo);
// setLaunchAtLogin, then (done and still alive) the preference. True when done.
core::Task<bool> alternarInicioAutomatico(std::shared_ptr<shell::PreferenciasDesktop> preferencias, bool ligar,
                                          core::LifetimeToken vivo);

// About tab.

// version, " (", build number, ")"; empty when the version is unknown.
std::string textoDaVersao(const core::ApplicationInfo& info);
// The localized version caption and the version (when known), then "Linux", joined by "  ·  ".
std::string linhaDaVersao(const std::string& textoDaVersao);
// The maker's support page (build setting NARVO_SUPPORT_PAGE).
std::string paginaDeSuporte();

struct LinhaDeAtualizacao {
  enum class Acao { aguardar, atualizar, procurar };
  std::string titulo;
  std::optional<std::string> subtitulo;
  bool disponivel = false;  // the update icon with the brand accent
  Acao acao = Acao::procurar;
};
LinhaDeAtualizacao linhaDeAtualizacao(const core::AtualizacaoDoApp& atualizacao);

}  // namespace narvo::settings
