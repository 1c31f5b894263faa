/*
 * Downloads an update into a partial file, verifies it, and puts it in place of the running
 * AppImage. baixarAtualizacao clears the folder, reuses a finished file that still matches, checks
 * free space and passes on to baixarComRetomada, which resumes or restarts transfers made by
 * transferir through pedirComRedirecionamentos. The partial file is what survives between
 * attempts; it gets its final name after its size and SHA-256 match. substituirEReiniciar then
 * copies the file beside the AppImage, checks that copy again, renames it over the old one and
 * starts the restart command. Failures are mostly reported as ErroDaAtualizacao with a short
 * reason, which the caller maps to a failure kind.
 */
#include "app/core/update/baixador_da_atualizacao.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <system_error>

#include "app/core/async/timeout_error.hpp"
#include "app/core/async/with_timeout.hpp"
#include "app/core/async/worker_pool.hpp"
#include "app/core/errors/http_error.hpp"
#include "app/core/net/http_headers.hpp"
#include "app/core/platform/file_descriptor.hpp"
#include "app/core/platform/safe_file.hpp"
#include "app/core/platform/standard_folders.hpp"
#include "app/core/secure/crypto_primitives.hpp"
#include "app/core/secure/sha256_stream.hpp"
#include "app/core/update/erro_da_atualizacao.hpp"

extern char** environ;

namespace narvo::core {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kPedaco = 1 << 20;
// 64 MiB that must stay free beyond what is left to download.
constexpr std::uint64_t kReservaDeEspaco = 64ull << 20;
// Counts requests, the first included, so five redirects can be followed.
constexpr int kMaximoDePedidos = 6;

[[noreturn]] void falhaDoSistema(const char* passo, const fs::path& file, int error) {
  // filesystem_error is a system_error, so isDiskFullError can read the errno value from its code.
  throw fs::filesystem_error(passo, file, std::error_code(error, std::generic_category()));
}

bool eRedirecionamento(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

fs::path comSufixo(const fs::path& file, const char* suffix) {
  // += joins the text without a separator, giving "x.AppImage.parcial" in the same folder; /=
  // would make a path below the file.
  fs::path out = file;
  out += suffix;
  return out;
}

// The partial file as the sink writes it: on the sink's thread, closed by the main loop once the
// transfer has ended (a late piece then finds it closed).
struct Escrita {
  std::mutex mutex;
  FileDescriptor fd;
  fs::path caminho;
  // Starts at the resume offset, so it counts the bytes of the whole file and not of this transfer
  // alone.
  std::uint64_t recebidos = 0;
  std::uint64_t esperado = 0;

  void escrever(std::string_view chunk) {
    std::lock_guard lock(mutex);
    // Checked before counting, so a piece that arrives after fechar() changes neither the file nor
    // recebidos.
    if (!fd.valid()) return;
    recebidos += chunk.size();
    // Tested before writing, so the excess never reaches the file: with 990 of 1000 bytes
    // received, a piece of 20 makes 1010 and throws.
    if (recebidos > esperado) throw ErroDaAtualizacao("tamanho");
    if (int error = writeAllToFd(fd.get(), chunk)) falhaDoSistema("write", caminho, error);
  }
  void fechar() {
    // The lock waits for a write in progress, so the descriptor is not closed under it.
    std::lock_guard lock(mutex);
    if (fd.valid() && fd.close() != 0) falhaDoSistema("close", caminho, errno);
  }
};

FileDescriptor abrirParcial(const fs::path& parcial, bool retomar) {
  // A resume appends and has no O_CREAT, so it fails if the partial file has vanished; a fresh
  // start creates or empties it. O_NOFOLLOW refuses a symbolic link under that name.
  const int flags = O_WRONLY | O_CLOEXEC | O_NOFOLLOW | (retomar ? O_APPEND : (O_CREAT | O_TRUNC));
  FileDescriptor fd(::open(parcial.c_str(), flags, 0600));
  if (!fd.valid()) falhaDoSistema("open", parcial, errno);
  return fd;
}

// One transfer into the partial file from `offset`. A resume the server does not honour exactly
// fails with HttpError refused before any byte is written.
Task<std::uint64_t> transferir(BaixadorDaAtualizacao baixador, std::string url, fs::path parcial,
                               std::uint64_t offset, std::uint64_t tamanho, CancellationToken cancel,
                               UpdateProgress progresso) {
  // Shared with the sink, which may still be called after this coroutine has ended.
  auto escrita = std::make_shared<Escrita>();
  escrita->caminho = parcial;
  escrita->recebidos = offset;
  escrita->esperado = tamanho;
  escrita->fd = abrirParcial(parcial, offset > 0);

  UpdateRequest pedido;
  pedido.offset = offset;
  // The cap is the missing part: a file of 1000 bytes resumed at 400 may bring 600 more.
  pedido.maxBodyBytes = tamanho - offset;
  pedido.sink = [escrita](std::string_view chunk) { escrita->escrever(chunk); };
  pedido.checkHeaders = [offset, tamanho](int status, const HttpHeaders& headers) {
    if (offset > 0) {
      // A plain 200 would send the file from its first byte and append it after the bytes already
      // there.
      if (!isExactContentRange(status, headers.get("content-range"), offset, tamanho))
        throw HttpError(HttpErrorKind::refused, "The server did not resume the update", status);
    } else if (status != 200) {
      throw ErroDaAtualizacao("download");
    }
    return true;
  };
  // The last percentage reported, starting where the file stands: 500 of 2000 bytes gives 25. It
  // is shared so that copies of the callback use the same counter.
  auto ultimo = std::make_shared<int>(static_cast<int>(offset * 100 / tamanho));
  pedido.progress = [progresso, ultimo, offset, tamanho](std::uint64_t received, std::optional<std::uint64_t>) {
    const std::uint64_t count = std::min(offset + received, tamanho);
    const int percent = static_cast<int>(count * 100 / tamanho);
    // Limits the reports to changes of the whole percentage, however small the pieces are.
    if (percent == *ultimo) return;
    *ultimo = percent;
    if (progresso) progresso(static_cast<double>(count) / static_cast<double>(tamanho));
  };

  std::exception_ptr falha;
  try {
    co_await pedirComRedirecionamentos(std::move(baixador), std::move(url), std::move(pedido), cancel);
  } catch (...) {
    falha = std::current_exception();
  }
  // The file is closed after a failed transfer too. The transfer's own error wins; a close error
  // counts when there was no other, since a write problem may first show up at close.
  try {
    escrita->fechar();
  } catch (...) {
    if (!falha) falha = std::current_exception();
  }
  if (falha) std::rethrow_exception(falha);
  // The sink can still run on its own thread, so the count is read under the lock. After fechar()
  // it no longer changes.
  std::lock_guard lock(escrita->mutex);
  co_return escrita->recebidos;
}

// Refused by the range checks, or more than the rest declared (the whole file sent again).
bool eFalhaDeRetomada(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const HttpError& e) {
    return e.kind() == HttpErrorKind::refused || e.kind() == HttpErrorKind::tooLarge;
  } catch (...) {
    return false;
  }
}

bool eMaiorQueOEsperado(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const HttpError& e) {
    return e.kind() == HttpErrorKind::tooLarge;
  } catch (...) {
    return false;
  }
}

void apagarOutros(fs::path pasta, std::string manter1, std::string manter2) {
  std::error_code ec;
  // An error on opening or advancing ends the walk quietly: this clean-up is best effort and must
  // not stop an update.
  for (fs::directory_iterator it(pasta, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string nome = it->path().filename().string();
    if (nome == manter1 || nome == manter2) continue;
    std::error_code ignored;
    if (it->is_directory(ignored)) continue;
    fs::remove(it->path(), ignored);
  }
}

bool arquivoConfere(fs::path arquivo, std::uint64_t tamanho, std::string sha256) {
  std::error_code ec;
  // The cheap size test comes first, so a file of the wrong length is not hashed.
  if (!fs::is_regular_file(arquivo, ec) || fs::file_size(arquivo, ec) != tamanho || ec) return false;
  try {
    return sha256DoArquivo(arquivo) == sha256;
  } catch (...) {
    return false;
  }
}

}  // namespace

fs::path pastaDeAtualizacoes() { return ensurePrivateFolders(applicationSupportDirectory() / "atualizacoes"); }

// Keeps the files, finished or partial, of builds newer than the running one and removes the other
// non-folder entries. With prefix "p-", extension ".x" and build 41, "p-0042.x.parcial" is read as
// 42 and stays, while "p-9.x" goes.
void limparArquivosAntigos(const fs::path& pasta, const PlataformaDaAtualizacao& plataforma, std::int64_t buildAtual) {
  auto novo = [&](std::string_view nome) {
    if (!nome.starts_with(plataforma.prefixo)) return false;
    nome.remove_prefix(plataforma.prefixo.size());
    std::size_t digits = 0;
    while (digits < nome.size() && nome[digits] >= '0' && nome[digits] <= '9') ++digits;
    if (digits == 0) return false;
    std::string_view numero = nome.substr(0, digits);
    nome.remove_prefix(digits);
    if (!nome.starts_with(plataforma.extensao)) return false;
    nome.remove_prefix(plataforma.extensao.size());
    if (!nome.empty() && nome != ".parcial") return false;
    while (numero.size() > 1 && numero.front() == '0') numero.remove_prefix(1);
    const std::string atual = std::to_string(std::max<std::int64_t>(buildAtual, 0));
    // Compared as text, so a long run of digits cannot overflow. Without leading zeros the longer
    // number is larger, and equal lengths compare digit by digit: "100" beats "41" by length, "42"
    // beats it by its last digit.
    return numero.size() != atual.size() ? numero.size() > atual.size() : numero > atual;
  };
  std::error_code ec;
  for (fs::directory_iterator it(pasta, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code ignored;
    if (it->is_directory(ignored)) continue;
    if (!novo(it->path().filename().string())) fs::remove(it->path(), ignored);
  }
}

bool isExactContentRange(int status, const std::optional<std::string>& contentRange, std::uint64_t offset,
                         std::uint64_t size) {
  // A size of zero is refused here because size - 1 below would wrap around.
  if (status != 206 || !contentRange || size == 0) return false;
  std::string_view text = *contentRange;
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  auto range = parseContentRange(text);
  // The range must run from the offset to the last byte: for offset 400 of 1000, first 400 and
  // last 999. A total may be absent, but one that is given must be 1000.
  return range && range->first == offset && range->last == size - 1 && (!range->size || *range->size == size);
}

bool isDiskFullError(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::system_error& e) {
    // The text is searched as well, for errors whose code does not say that the disk is full.
    return e.code().value() == ENOSPC || e.code().value() == 112 || std::strstr(e.what(), "No space left");
  } catch (const std::exception& e) {
    return std::strstr(e.what(), "No space left") != nullptr;
  } catch (...) {
    return false;
  }
}

// Decides whether baixarComRetomada keeps the partial file. Refused answers, bad statuses and
// cancellations are not network errors here, although motivoDaFalhaNaAtualizacao shows an
// HttpError of whatever kind as rede.
bool isNetworkError(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const HttpError& e) {
    switch (e.kind()) {
      case HttpErrorKind::connectionTimeout:
      case HttpErrorKind::sendTimeout:
      case HttpErrorKind::receiveTimeout:
      case HttpErrorKind::totalTimeout:
      case HttpErrorKind::connectionError:
      case HttpErrorKind::protocolMismatch:
        return true;
      default:
        return false;
    }
  } catch (const TimeoutError&) {
    return true;
  } catch (...) {
    return false;
  }
}

// A missing file and an empty one look the same, and both mean a download from the first byte.
std::uint64_t fileSizeOrZero(const fs::path& file) {
  std::error_code ec;
  auto size = fs::file_size(file, ec);
  return ec ? 0 : size;
}

void apagarSemErro(const fs::path& file) {
  std::error_code ec;
  fs::remove(file, ec);
}

std::string sha256DoArquivo(const fs::path& file) {
  FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) falhaDoSistema("open", file, errno);
  Sha256Stream digest;
  std::string buffer(kPedaco, '\0');
  for (;;) {
    ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
    // A read interrupted by a signal has delivered nothing and is simply repeated.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) falhaDoSistema("read", file, errno);
    if (n == 0) break;
    digest.update(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
  }
  return toHex(digest.finish());
}

Task<TransportReply> pedirComRedirecionamentos(BaixadorDaAtualizacao baixador, std::string url,
                                               UpdateRequest pedido, CancellationToken cancel) {
  // Refers to the by-value parameter, which lives in the coroutine frame and so outlasts the
  // co_await below.
  const auto& config = baixador.configuracao;
  for (int pedidoN = 0; pedidoN < kMaximoDePedidos; ++pedidoN) {
    auto alvo = analisarUrl(url);
    // Inside the loop on purpose: a redirect target has to pass the same host list as the first
    // address.
    if (!alvo || !hostPermitido(*alvo, config.allowedHosts)) throw ErroDaAtualizacao("manifesto");
    // One source per request, so ending a redirect's exchange below cancels neither the caller's
    // token nor the next request. The registration passes the caller's cancel on.
    CancellationSource proprio;
    CancellationRegistration ligacao = cancel.onCancel([proprio]() mutable { proprio.cancel(); });

    TransportRequest r;
    r.url = alvo->text;
    r.connectTimeout = baixador.limiteDeConexao;
    r.receiveTimeout = baixador.limiteDeRecepcao;
    // Redirects are not left to the transport, because it would follow them without the host test
    // above.
    r.maxRedirects = 0;
    r.caFile = config.caFile;
    r.connectTo = config.connectTo;
    r.cancel = proprio.token();
    // The file as it is: a compressed form would neither match the size cap nor resume by range.
    r.headers.set("accept-encoding", "identity");
    r.maxBodyBytes = pedido.maxBodyBytes;
    r.maxDecodedBytes = pedido.maxBodyBytes;
    r.sink = pedido.sink;
    r.onProgress = pedido.progress;
    HeadersCheck verificar = pedido.checkHeaders;
    r.onHeaders = [verificar](int status, const HttpHeaders& headers) {
      // Let through before the caller's check, which expects 200 or 206 and would reject a
      // redirect.
      if (eRedirecionamento(status)) return true;
      // 416 goes on to the caller's check. On a resume isExactContentRange refuses it, which makes
      // baixarComRetomada start over; badResponse would end the download instead.
      if (status != 200 && status != 206 && status != 416)
        throw HttpError(HttpErrorKind::badResponse, "The update host answered " + std::to_string(status), status);
      return verificar ? verificar(status, headers) : true;
    };
    // Without an offset no range is requested, and transferir then expects a plain 200.
    if (pedido.offset > 0) withRange(r, pedido.offset);

    TransportReply reply = co_await baixador.transport().send(std::move(r));
    if (!eRedirecionamento(reply.status)) co_return reply;
    proprio.cancel();
    auto location = reply.headers.get("location");
    if (!location) throw ErroDaAtualizacao("download");
    // Location may be relative, so it is resolved against the address that sent it.
    auto proximo = resolverUrl(alvo->text, *location);
    if (!proximo) throw ErroDaAtualizacao("manifesto");
    url = proximo->text;
  }
  throw ErroDaAtualizacao("download");
}

Task<fs::path> baixarComRetomada(BaixadorDaAtualizacao baixador, CancellationToken cancel, fs::path arquivo,
                                 UpdateProgress progresso, std::string sha256Esperado,
                                 std::uint64_t tamanhoEsperado, std::string url) {
  if (!urlPermitida(url, baixador.plataforma, baixador.configuracao.allowedHosts) || tamanhoEsperado == 0)
    throw ErroDaAtualizacao("manifesto");
  const fs::path parcial = comSufixo(arquivo, ".parcial");
  std::uint64_t offset = fileSizeOrZero(parcial);
  // Nothing is left to request from such a file: at 1000 of 1000 bytes the range would start past
  // the end. It is dropped and downloaded again.
  if (offset >= tamanhoEsperado) {
    apagarSemErro(parcial);
    offset = 0;
  }
  CancellationSource proprio;
  CancellationRegistration ligacao = cancel.onCancel([proprio]() mutable { proprio.cancel(); });

  std::exception_ptr falha;
  try {
    std::uint64_t recebidos = 0;
    for (;;) {
      std::exception_ptr recusa;
      try {
        recebidos = co_await transferir(baixador, url, parcial, offset, tamanhoEsperado, proprio.token(), progresso);
      } catch (...) {
        recusa = std::current_exception();
      }
      if (!recusa) break;
      // A resume the server did not honour: start over from the first byte.
      if (offset > 0 && eFalhaDeRetomada(recusa)) {
        apagarSemErro(parcial);
        offset = 0;
        // Happens at most once: offset is now 0, so a second refusal fails the test above and is
        // rethrown.
        continue;
      }
      std::rethrow_exception(recusa);
    }
    // Catches a transfer that ended without an error but too early.
    if (recebidos != tamanhoEsperado) throw ErroDaAtualizacao("tamanho");
    // Hashes the file from its first byte, so leftovers of an earlier run that belong to other
    // content are found here. It runs in the background because reading a large file would block
    // this thread.
    const std::string digest = co_await runInBackground(sha256DoArquivo, parcial);
    if (digest != sha256Esperado) throw ErroDaAtualizacao("sha256");
    apagarSemErro(arquivo);
    // Both names are in one folder, so the rename is a single step and the final name appears with
    // verified content.
    fs::rename(parcial, arquivo);
    co_return arquivo;
  } catch (...) {
    falha = std::current_exception();
  }
  // Stops whatever may still be going on before the files are removed.
  if (!proprio.isCancelled()) proprio.cancel();
  // The partial file is kept for a later resume when the network failed and there is at least one
  // byte. A cancel, a wrong digest or a full disk deletes it.
  if (!(isNetworkError(falha) && fileSizeOrZero(parcial) >= 1)) apagarSemErro(parcial);
  apagarSemErro(arquivo);
  if (isDiskFullError(falha)) throw ErroDaAtualizacao("espaco");
  // The transport's size cap and the sink's own count find the same fault, so both end as
  // "tamanho".
  if (eMaiorQueOEsperado(falha)) throw ErroDaAtualizacao("tamanho");
  std::rethrow_exception(falha);
}

Task<fs::path> baixarAtualizacao(BaixadorDaAtualizacao baixador, ManifestoDaAtualizacao manifesto, fs::path pasta,
                                 EspacoLivre espacoLivre, CancellationToken cancel, UpdateProgress progresso) {
  const std::string nome = baixador.plataforma.nomeDoArquivo(manifesto.versionCode);
  const fs::path arquivo = pasta / nome;
  const fs::path parcial = comSufixo(arquivo, ".parcial");
  const auto tamanho = static_cast<std::uint64_t>(manifesto.tamanhoBytes);
  // Runs before the space check, so the room freed by other builds counts.
  co_await runBlockingIo(apagarOutros, pasta, nome, parcial.filename().string());
  // A finished download from an earlier attempt is hashed again and reused without a request.
  if (co_await runInBackground(arquivoConfere, arquivo, tamanho, manifesto.sha256)) {
    if (progresso) progresso(1.0);
    co_return arquivo;
  }
  // A cancel given during the file work above takes effect here, before space is checked or a
  // transfer starts.
  cancel.throwIfCancelled();
  if (espacoLivre) {
    const std::uint64_t jaBaixado = std::min(fileSizeOrZero(parcial), tamanho);
    // With 30 of 100 MiB already there, 100 - 30 + 64 = 134 MiB must be free. When the free space
    // is unknown the test is skipped.
    if (auto livre = espacoLivre(pasta); livre && *livre < tamanho - jaBaixado + kReservaDeEspaco)
      throw ErroDaAtualizacao("espaco");
  }
  co_return co_await baixarComRetomada(std::move(baixador), cancel, arquivo, std::move(progresso), manifesto.sha256,
                                       tamanho, manifesto.url);
}

// --- Install ---

Ambiente ambienteDoProcesso() {
  Ambiente out;
  for (char** e = environ; e && *e; ++e) {
    std::string_view entry(*e);
    // Split at the first '=', since a value may contain more: "A=b=c" becomes A with "b=c".
    auto eq = entry.find('=');
    if (eq == std::string_view::npos) continue;
    out.emplace(std::string(entry.substr(0, eq)), std::string(entry.substr(eq + 1)));
  }
  return out;
}

std::optional<fs::path> caminhoDoAppImage(const Ambiente& ambiente) {
  // The AppImage runtime sets APPIMAGE to the path of the image. Without it, or with a relative
  // path or another ending, the program counts as not running from one.
  auto it = ambiente.find("APPIMAGE");
  if (it == ambiente.end()) return std::nullopt;
  const std::string& value = it->second;
  if (!value.starts_with('/') || !value.ends_with(".AppImage")) return std::nullopt;
  return fs::path(value);
}

bool estaEmAppImage() { return caminhoDoAppImage(ambienteDoProcesso()).has_value(); }

pid_t iniciarProcessoDesacoplado(const std::vector<std::string>& argv) {
  if (argv.empty()) throw std::system_error(EINVAL, std::generic_category(), "posix_spawn");
  std::vector<char*> args;
  // These point into argv's strings, which must stay unchanged until posix_spawn returns. The cast
  // is needed because its parameter type is not const; the strings are not modified.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  posix_spawnattr_t attr;
  posix_spawn_file_actions_t actions;
  posix_spawnattr_init(&attr);
  posix_spawn_file_actions_init(&actions);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  // The child would otherwise inherit the calling thread's blocked signals and the signals this
  // process ignores.
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  // SETSID gives the child a session of its own, so it is not tied to this program's terminal or
  // process group when the program closes.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // Closes descriptors from 3 up, so the child does not hold this program's files and sockets
  // open.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, args[0], &actions, &attr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // posix_spawn returns the error number itself and does not report it through errno.
  if (rc != 0) throw std::system_error(rc, std::generic_category(), "posix_spawn " + argv[0]);
  return pid;
}

std::vector<std::string> comandoDeReinicio(pid_t pid, const fs::path& appImage) {
  // After "sh -c script" the next word becomes $0, so the script sees the pid as $1 and the image
  // path as $2. The path is passed as an argument and not pasted into the script's text.
  return {"/bin/sh", "-c", kScriptDeReinicio, "narvo-atualizacao", std::to_string(pid), appImage.string()};
}

void substituirEReiniciar(const fs::path& arquivo, std::uint64_t tamanho, const std::string& sha256,
                          const InstallOptions& opcoes) {
  const Ambiente ambiente = opcoes.environment ? *opcoes.environment : ambienteDoProcesso();
  auto appImage = caminhoDoAppImage(ambiente);
  std::error_code ec;
  if (!appImage || !fs::exists(*appImage, ec)) throw ErroDaAtualizacao("instalador");
  // Placed beside the AppImage, because a rename works within one file system and the download
  // folder may be on another.
  const fs::path staged = comSufixo(*appImage, ".novo");
  try {
    // Removes what an interrupted install left behind; O_EXCL in the next open would fail on it.
    // ENOENT is the usual case.
    if (::unlink(staged.c_str()) != 0 && errno != ENOENT) falhaDoSistema("unlink", staged, errno);
    // Opened for reading too, because the check below reads the copy back. The mode stays 0600,
    // not executable, until the content is verified.
    FileDescriptor out(::open(staged.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!out.valid()) falhaDoSistema("open", staged, errno);
    FileDescriptor in(::open(arquivo.c_str(), O_RDONLY | O_CLOEXEC));
    if (!in.valid()) falhaDoSistema("open", arquivo, errno);
    std::string buffer(kPedaco, '\0');
    for (;;) {
      ssize_t n = ::read(in.get(), buffer.data(), buffer.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) falhaDoSistema("read", arquivo, errno);
      if (n == 0) break;
      if (int error = writeAllToFd(out.get(), std::string_view(buffer.data(), static_cast<std::size_t>(n))))
        falhaDoSistema("write", staged, error);
    }
    // Forces the data out before the rename; otherwise a crash could leave the AppImage's name on
    // an incomplete file.
    if (::fsync(out.get()) != 0) falhaDoSistema("fsync", staged, errno);
    // What gets renamed is what is checked: the staged copy itself, read back.
    Sha256Stream digest;
    std::uint64_t lidos = 0;
    for (off_t at = 0;;) {
      // Reads at its own position, since the descriptor's offset stands at the end after the
      // writes.
      ssize_t n = ::pread(out.get(), buffer.data(), buffer.size(), at);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) falhaDoSistema("read", staged, errno);
      if (n == 0) break;
      digest.update(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
      lidos += static_cast<std::uint64_t>(n);
      at += n;
    }
    if (lidos != tamanho || toHex(digest.finish()) != sha256) throw ErroDaAtualizacao("instalador");
    if (::fchmod(out.get(), 0755) != 0) falhaDoSistema("fchmod", staged, errno);
    // Closed before the launch below: Linux refuses to execute a file that is still open for
    // writing.
    if (out.close() != 0) falhaDoSistema("close", staged, errno);
    // Replaces the old image in one step. A process that has the old file open keeps using that
    // file.
    fs::rename(staged, *appImage);
    syncFolder(appImage->parent_path());
  } catch (...) {
    apagarSemErro(staged);
    throw ErroDaAtualizacao("instalador");
  }
  try {
    // The replacement is already done here. A failed launch is reported as "instalador" too, but
    // the new image stays in place.
    const pid_t pid = opcoes.pid ? *opcoes.pid : ::getpid();
    auto argv = comandoDeReinicio(pid, *appImage);
    if (opcoes.launch) opcoes.launch(argv);
    else iniciarProcessoDesacoplado(argv);
  } catch (...) {
    throw ErroDaAtualizacao("instalador");
  }
}

}  // namespace narvo::core
