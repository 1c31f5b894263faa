/*
 * Works out what the settings tabs show and carries out their slower actions, apart from any
 * widget. Most functions turn account, download, version or update state into a label or a small
 * result struct, with localizedOr supplying a Portuguese text as the fallback. The coroutines
 * change the download folder, clear the downloads and keep the autostart preference in step with
 * the system entry. Those that write preferences do blocking file checks in the background and
 * look at the lifetime token again before writing, because the view may have closed meanwhile.
 */
#include "app/settings/regras_das_secoes.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <set>

#include "app/catalogue/uri_parts.hpp"
#include "app/sources/epg_service.hpp"
#include "app/core/async/worker_pool.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/l10n/ui_language.hpp"
#include "app/library/download_item.hpp"
#include "app/library/downloads_provider.hpp"
#include "app/shell/integracao_desktop.hpp"
#include "app/shell/painel_de_atualizacao.hpp"
#include "app/shell/preferencias_desktop.hpp"
#include "app/shell/seletor_de_pasta.hpp"
#include "app/ui_kit/formatar_tamanho.hpp"
#include "app/l10n/localized_text.hpp"

namespace narvo::settings {

using l10n::AppLocalizations;
namespace fs = std::filesystem;

namespace {

// Accepts text, integers and booleans, so 42 becomes "42". Null, floating-point numbers, lists and
// maps give an empty text, which callers treat as absent.
std::string valorComoTexto(const engine::EncodableValue& v) {
  if (v.is<std::string>()) return std::get<std::string>(v);
  if (v.is<std::int64_t>()) return std::to_string(v.asInt());
  if (v.is<bool>()) return v.asBool() ? "true" : "false";
  return "";
}

}  // namespace

std::string aparadoDasSecoes(std::string_view texto) {
  // Six ASCII characters are listed explicitly, so the result does not depend on the C locale and
  // bytes of multi-byte UTF-8 characters stay whole. A text made of these alone becomes empty.
  const auto espaco = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  std::size_t inicio = 0, fim = texto.size();
  while (inicio < fim && espaco(texto[inicio])) ++inicio;
  while (fim > inicio && espaco(texto[fim - 1])) --fim;
  return std::string(texto.substr(inicio, fim - inicio));
}

// Account tab.

std::string emailDoUsuario(const engine::EncodableMap* usuario) {
  if (!usuario) return "";
  auto it = usuario->find("email");
  return it == usuario->end() ? "" : valorComoTexto(it->second);
}

std::string nomeDeExibicaoDoUsuario(const engine::EncodableMap* usuario) {
  std::string nome;
  if (usuario) {
    auto it = usuario->find("name");
    // Only a missing or null "name" gives way to "display_name"; an empty one does not.
    if (it == usuario->end() || it->second.isNull()) it = usuario->find("display_name");
    if (it != usuario->end()) nome = aparadoDasSecoes(valorComoTexto(it->second));
  }
  if (!nome.empty()) return nome;
  const std::string email = emailDoUsuario(usuario);
  // Without an "@", find returns npos and substr keeps the whole text, so such an e-mail is shown
  // as it is.
  if (!email.empty()) return email.substr(0, email.find('@'));
  return "Narvo";
}

// Appearance tab.

std::string textoDoZoom(double zoom) { return std::to_string(static_cast<long>(std::lround(zoom * 100))) + "%"; }

BotoesDoZoom botoesDoZoom(double zoom) {
  // The ends of the step list disable the matching button. The reset test is an exact comparison,
  // so a zoom even slightly off 1.0 keeps reset enabled.
  return {.diminuir = zoom > shell::passosDeZoom.front(),
          .aumentar = zoom < shell::passosDeZoom.back(),
          .padrao = zoom != 1.0};
}

std::string legendaDaOrdem(core::OrdemDasCategorias ordem) {
  using O = core::OrdemDasCategorias;
  // With no default label, a compiler can warn when a new order is added without a caption. The
  // empty text after the switch serves values outside the enumeration.
  switch (ordem) {
    case O::recomendada: return l10n::localizedOr([](const AppLocalizations& m) { return m.sortRecommended(); }, "Recomendada");
    case O::alfabetica: return l10n::localizedOr([](const AppLocalizations& m) { return m.sortAToZ(); }, "De A a Z");
    case O::alfabeticaInversa: return l10n::localizedOr([](const AppLocalizations& m) { return m.sortZToA(); }, "De Z a A");
    case O::maisConteudo:
      return l10n::localizedOr([](const AppLocalizations& m) { return m.sortByMostContent(); }, "Mais conteúdo primeiro");
    case O::daLista:
      return l10n::localizedOr([](const AppLocalizations& m) { return m.sortByProviderOrder(); }, "Ordem do provedor");
  }
  return "";
}

std::string legendaDoCatalogo(core::CatalogoDasCategorias catalogo) {
  using C = core::CatalogoDasCategorias;
  switch (catalogo) {
    case C::filmes: return l10n::localizedOr([](const AppLocalizations& m) { return m.moviesTitle(); }, "Filmes");
    case C::series: return l10n::localizedOr([](const AppLocalizations& m) { return m.seriesTitle(); }, "Séries de TV");
    case C::aoVivo:
      return l10n::localizedOr([](const AppLocalizations& m) { return m.categoryOrderLive(); }, "Canais ao vivo");
  }
  return "";
}

// Language tab.

GradeDosIdiomas gradeDosIdiomas(double largura) {
  GradeDosIdiomas g;
  g.colunas = largura >= 640 ? 2 : 1;
  // Takes the gaps between columns off before dividing. At 640 there are two columns and one gap,
  // so each tile is (640 - gap) / 2 wide; at 639 there is one column, no gap, and the tile takes
  // the full width.
  g.larguraDoTile = (largura - kEspacoEntreIdiomas * (g.colunas - 1)) / g.colunas;
  return g;
}

std::string rotuloDoIdioma(const l10n::UiLanguage& idioma) {
  if (idioma.code != "auto") return idioma.nativeName;
  // The automatic entry names the language the system resolves to now, so its label can change
  // with the system's settings. The other entries show their native name whatever the interface
  // language is.
  const std::string nome = l10n::systemUiLanguage().nativeName;
  return l10n::localizedOr([&](const AppLocalizations& m) { return m.languageAutomaticOption(nome); },
                        nome + " (Automático)");
}

// Playback tab.

std::string rotuloDoPulo(int segundos) { return std::to_string(segundos) + " s"; }

// Downloads tab.

std::int64_t bytesUsados(const std::vector<library::DownloadItem>& itens) {
  // Counts completed items only, and an unknown or negative size adds 0. Completed items of 100,
  // unknown and -5 bytes plus a failed one of 50 give 100.
  std::int64_t soma = 0;
  for (const auto& item : itens)
    if (item.status == library::DownloadStatus::completed) soma += std::max<std::int64_t>(0, item.totalBytes.value_or(0));
  return soma;
}

// Not the same as bytesUsados being above 0: a completed item of unknown size adds no bytes but
// still counts here.
bool temDownloadConcluido(const std::vector<library::DownloadItem>& itens) {
  for (const auto& item : itens)
    if (item.status == library::DownloadStatus::completed) return true;
  return false;
}

std::string linhaDoEspacoUsado(std::int64_t bytes, const std::string& localidade) {
  std::string tamanho = ui_kit::formatarTamanho(static_cast<double>(bytes), localidade);
  // The formatter may return an empty text, and the sentence would then have no amount in it.
  if (tamanho.empty()) tamanho = "0 B";
  return l10n::localizedOr([&](const AppLocalizations& m) { return m.diskSpaceUsed(tamanho); }, tamanho + " usados");
}

std::string linhaDoEspacoLivre(std::int64_t bytes, const std::string& localidade) {
  std::string tamanho = ui_kit::formatarTamanho(static_cast<double>(bytes), localidade);
  if (tamanho.empty()) tamanho = "0 B";
  return l10n::localizedOr([&](const AppLocalizations& m) { return m.diskSpaceFree(tamanho); },
                        tamanho + " livres no disco");
}

// Tests the folder by creating, writing, closing and deleting a small file, which also shows up a
// read-only mount or a full disk that permission bits do not reveal. It blocks on the disk, so
// mudarPastaDeDownloads runs it in the background.
bool pastaAceitaEscrita(const fs::path& pasta) {
  static std::mt19937 sorteio{std::random_device{}()};
  // O_CREAT with O_EXCL makes open fail on a name that already exists, a symbolic link included.
  // The write and the unlink below therefore concern a file made by this call.
  const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  fs::path sonda = pasta / ".narvo_teste";
  int fd = ::open(sonda.c_str(), flags, 0600);
  // The usual name belongs to somebody else (a file, a link): a fresh name beside it.
  for (int tentativa = 0; fd < 0 && errno == EEXIST && tentativa < 8; ++tentativa) {
    // Up to eight suffixed names are tried, and only while the error is EEXIST. Any other error,
    // such as a missing folder or denied access, ends the loop at once and the folder is refused.
    sonda = pasta / (".narvo_teste." + std::to_string(sorteio() % 1000000000u));
    fd = ::open(sonda.c_str(), flags, 0600);
  }
  if (fd < 0) return false;
  bool escrito = ::write(fd, "ok", 2) == 2;
  // close stands on the left of && so that the descriptor is closed even when the write failed.
  // Its result counts because some file systems report a write error only at this point.
  escrito = ::close(fd) == 0 && escrito;
  // Only the file made above goes; nothing else in the folder is touched.
  const bool removido = ::unlink(sonda.c_str()) == 0;
  // A folder where the file can be written but not deleted is refused as well.
  return escrito && removido;
}

// The arguments are taken by value because the coroutine outlives the call: its own shared pointer
// keeps the preferences alive across each wait, while `vivo` tells whether the caller still is.
core::Task<MudancaDaPasta> mudarPastaDeDownloads(std::shared_ptr<shell::PreferenciasDesktop> preferencias,
                                                 std::string titulo, core::LifetimeToken vivo, EscolhaDePasta escolher) {
  if (!escolher) escolher = shell::escolherPasta;
  std::optional<std::string> pasta = co_await escolher(std::move(titulo));
  // A cancelled dialog, an empty path and a closed view all end as nenhuma, before the disk is
  // touched.
  if (!pasta || pasta->empty() || !vivo) co_return MudancaDaPasta::nenhuma;
  const fs::path escolhida = *pasta;
  const bool aceita = co_await core::runInBackground(pastaAceitaEscrita, escolhida);
  if (!vivo) co_return MudancaDaPasta::nenhuma;
  if (!aceita) co_return MudancaDaPasta::semEscrita;
  // Reached only after the write test succeeded, so a refused folder leaves the previous
  // preference in place.
  co_await preferencias->definirPastaDeDownloads(*pasta);
  co_return MudancaDaPasta::alterada;
}

// `downloads` is held by reference across the wait, so the caller must keep it alive until the
// task ends.
core::Task<LimpezaDosDownloads> limparTodosOsDownloads(library::DownloadsProvider& downloads) {
  // The ids from before the deletion limit the later count to those items. With five at the start,
  // two that could not be deleted and one added during the wait, ficaram is 2 and not 3.
  std::set<std::string> antes;
  for (const auto& item : downloads.items()) antes.insert(item.id);
  LimpezaDosDownloads r;
  r.processados = co_await downloads.deleteAllFiles();
  // An item whose file could not be deleted stays in the list as a failed one.
  for (const auto& item : downloads.items())
    if (antes.contains(item.id)) ++r.ficaram;
  const int n = r.processados;
  r.mensagem = l10n::localizedOr([&](const AppLocalizations& m) { return m.downloadsRemovedCount(n); },
                              n == 1 ? "1 download removido." : std::to_string(n) + " downloads removidos.");
  if (r.ficaram > 0) {
    const int f = r.ficaram;
    r.falha = l10n::localizedOr([&](const AppLocalizations& m) { return m.downloadsNotRemovedCount(f); },
                             f == 1 ? "1 download não pôde ser removido."
                                    : std::to_string(f) + " downloads não puderam ser removidos.");
  }
  co_return r;
}

// Guide tab.

bool linkDoGuiaAceito(std::string_view link) {
  std::optional<catalogue::UriParts> partes = catalogue::parseUri(link);
  if (!partes) return false;
  // The host is required too, so a bare "http:" is refused, as are other schemes such as file or
  // ftp.
  return (partes->scheme == "http" || partes->scheme == "https") && !partes->host.empty();
}

// Both reloads are detached, so the result says which one was started, not whether it succeeded. A
// typed link is checked before the guide is touched and needs no active account. An empty text
// means reloading the current source, which needs an active account and a source that is set.
AplicacaoDoGuia aplicarLinkDoGuia(sources::EpgService& guia, bool contaAtiva, const std::string& valor) {
  if (!valor.empty()) {
    if (!linkDoGuiaAceito(valor)) return AplicacaoDoGuia::linkInvalido;
    core::detach(guia.reload(valor), "GuideSection.applyGuideUrl");
    return AplicacaoDoGuia::recarregado;
  }
  const std::optional<std::string>& atual = guia.source();
  if (!contaAtiva || !atual || atual->empty()) return AplicacaoDoGuia::nada;
  core::detach(guia.loadEpg(*atual, true), "GuideSection.applyGuideUrl");
  return AplicacaoDoGuia::atualRecarregado;
}

// Computer tab.

bool entradaDeInicioAutomaticoExiste() {
  // The error_code overload does not throw on a file system error; a path that cannot be examined
  // is reported as having no entry.
  std::error_code erro;
  const bool existe = fs::exists(shell::arquivoDeInicioAutomatico(), erro);
  return existe && !erro;
}

core::Task<bool> lerInicioAutomatico(std::shared_ptr<shell::PreferenciasDesktop> preferencias, core::LifetimeToken vivo) {
  const bool existe = co_await core::runInBackground(entradaDeInicioAutomaticoExiste);
  if (!vivo) co_return existe;
  // The file on disk decides, since it can be changed outside the application. The preference is
  // written only when it differs, which avoids a needless save each time the state is read.
  if (existe != preferencias->iniciarComSistema()) co_await preferencias->definirIniciarComSistema(existe);
  co_return existe;
}

core::Task<bool> alternarInicioAutomatico(std::shared_ptr<shell::PreferenciasDesktop> preferencias, bool ligar,
                                          core::LifetimeToken vivo) {
  // The system entry changes first, and the preference follows only on success, so a failed change
  // does not leave the preference claiming it. If the view closes in between, true is returned
  // with the preference unwritten, and the next lerInicioAutomatico brings it in line.
  const bool feito = co_await shell::setLaunchAtLogin(ligar);
  if (!feito || !vivo) co_return feito;
  co_await preferencias->definirIniciarComSistema(ligar);
  co_return true;
}

// About tab.

std::string textoDaVersao(const core::ApplicationInfo& info) {
  // The empty result is what linhaDaVersao reads as an unknown version, showing just "Linux".
  // Version 2.1.0 with build 45 becomes "2.1.0 (45)" and then "Versão 2.1.0 (45)  ·  Linux" with
  // the fallback label.
  if (info.version.empty()) return "";
  return info.version + " (" + info.buildNumber + ")";
}

std::string linhaDaVersao(const std::string& versao) {
  if (versao.empty()) return "Linux";
  const std::string rotulo = l10n::localizedOr([](const AppLocalizations& m) { return m.aboutVersionLabel(); }, "Versão");
  return rotulo + " " + versao + "  ·  Linux";
}

std::string paginaDeSuporte() { return NARVO_SUPPORT_PAGE; }

LinhaDeAtualizacao linhaDeAtualizacao(const core::AtualizacaoDoApp& atualizacao) {
  using F = core::FaseDaAtualizacao;
  LinhaDeAtualizacao l;
  const bool procurando = atualizacao.fase() == F::procurando;
  // A manifest from an earlier check is not offered while a new check runs. The branches below
  // therefore rank checking first, then an available version, then up to date, and last the
  // invitation to check.
  l.disponivel = atualizacao.manifesto().has_value() && !procurando;
  if (procurando) {
    l.titulo = l10n::localizedOr([](const AppLocalizations& m) { return m.updateChecking(); }, "Verificando atualizações");
    l.acao = LinhaDeAtualizacao::Acao::aguardar;
  } else if (l.disponivel) {
    const std::string versao = atualizacao.manifesto()->versionName;
    l.titulo = l10n::localizedOr([&](const AppLocalizations& m) { return m.updateVersionAvailable(versao); },
                              "A versão " + versao + " está disponível");
    l.acao = LinhaDeAtualizacao::Acao::atualizar;
  } else if (atualizacao.fase() == F::emDia && !atualizacao.consultaImpossivel()) {
    l.titulo =
        l10n::localizedOr([](const AppLocalizations& m) { return m.updateUpToDate(); }, "Você está na versão mais recente");
  } else {
    l.titulo = l10n::localizedOr([](const AppLocalizations& m) { return m.checkForUpdates(); }, "Verificar atualizações");
    // No key, no AppImage or no manifest reached: nothing says this is the latest version.
    if (atualizacao.fase() != F::falhou && (atualizacao.consultaImpossivel() || atualizacao.ultimaConsultaFalhou()))
      l.subtitulo = l10n::localizedOr([](const AppLocalizations& m) { return m.updateCheckUnavailable(); },
                                   "Não foi possível verificar se há atualizações.");
  }
  // Only rows from the last branch get here, because the others need a different phase or a
  // manifest. That branch skips its own subtitle in the failed phase, so the reason replaces
  // nothing. With a manifest still held, the row keeps offering the update and shows no reason.
  if (!l.disponivel && atualizacao.fase() == F::falhou) {
    const auto motivo = atualizacao.motivoDaFalha();
    l.subtitulo = l10n::localizedOr([&](const AppLocalizations& m) { return shell::textoDoMotivoDaFalha(m, motivo); },
                                 "Não foi possível atualizar. Tente novamente.");
  }
  return l;
}

}  // namespace narvo::settings
