/*
 * Registers the application with the Linux desktop: a menu entry and icon when it runs as an
 * AppImage, and an autostart entry on request. The two coroutines at the end work out the paths,
 * pass the file work to runBlockingIo and turn exceptions into false. The text builders return
 * nullopt for strings that cannot go into an entry, and each write goes through
 * gravarSubstituindo.
 */
#include "app/shell/integracao_desktop.hpp"

#include <glib.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

#include "app/core/async/worker_pool.hpp"
#include "app/core/platform/safe_file.hpp"
#include "app/core/platform/standard_folders.hpp"

namespace narvo::shell {

namespace fs = std::filesystem;

namespace {

std::optional<std::string> variavel(const char* nome) {
  const char* v = std::getenv(nome);
  if (!v) return std::nullopt;
  return std::string(v);
}

bool absoluto(const std::optional<std::string>& v) { return v && !v->empty() && (*v)[0] == '/'; }

// Scans the input once and never rescans what it inserted, so a backslash can be replaced by
// several backslashes.
std::string substituir(std::string texto, char alvo, const std::string& por) {
  std::string saida;
  saida.reserve(texto.size());
  for (char c : texto) {
    if (c == alvo) saida += por;
    else saida += c;
  }
  return saida;
}

std::string juntarLinhas(std::initializer_list<std::string> linhas) {
  std::string texto;
  for (const auto& l : linhas) texto += l + "\n";
  return texto;
}

// An empty file gives an empty string; nullopt means it could not be opened or read.
std::optional<std::string> lerArquivo(const fs::path& caminho) {
  std::ifstream in(caminho, std::ios::binary);
  if (!in) return std::nullopt;
  std::string texto((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return texto;
}

struct IntegrationFiles {
  std::string appImage;
  fs::path sourceIcon, icon, desktopEntry;
};

// True when the icon and the entry are in place afterwards.
bool integrarArquivos(IntegrationFiles a) {
  if (!fs::exists(a.sourceIcon)) return false;
  auto bytes = lerArquivo(a.sourceIcon);
  if (!bytes) return false;
  auto texto = textoDaEntradaDesktop(a.appImage, a.icon.string());
  if (!texto) return false;
  // Same size says nothing about same picture: compare the bytes.
  if (lerArquivo(a.icon) != bytes) gravarSubstituindo(a.icon, *bytes);
  // A missing target reads as nullopt, which differs from any text, so the first run writes it. A
  // matching file is left untouched.
  if (lerArquivo(a.desktopEntry) != texto) gravarSubstituindo(a.desktopEntry, *texto);
  return true;
}

bool escreverInicioAutomatico(fs::path arquivo, std::string programa) {
  auto texto = entradaDeInicioAutomatico(programa);
  if (!texto) return false;
  gravarSubstituindo(arquivo, *texto);
  return true;
}

// Returns true also when there was no entry to begin with. symlink_status does not follow links,
// so a dangling link still counts as present.
bool removerInicioAutomatico(fs::path arquivo) {
  std::error_code erro;
  fs::remove(arquivo, erro);
  // Whatever happened, what counts is whether the entry is gone.
  return fs::symlink_status(arquivo, erro).type() == fs::file_type::not_found;
}

}  // namespace

fs::path pastaDeDadosDoUsuario() { return core::xdgDataHome(); }

fs::path pastaDeInicioAutomatico() { return core::xdgConfigHome() / "autostart"; }

fs::path arquivoDeInicioAutomatico() { return pastaDeInicioAutomatico() / (std::string(kIdDoAplicativo) + ".desktop"); }

fs::path destinoDoIcone() {
  return pastaDeDadosDoUsuario() / "icons/hicolor/256x256/apps" / (std::string(kIdDoAplicativo) + ".png");
}

fs::path arquivoDaEntradaDesktop() {
  return pastaDeDadosDoUsuario() / "applications" / (std::string(kIdDoAplicativo) + ".desktop");
}

// APPIMAGE comes first because inside an AppImage /proc/self/exe points into a mount that
// disappears when the program exits. If neither source works the path is empty, which
// entradaDeInicioAutomatico rejects.
fs::path caminhoDoExecutavel() {
  auto appImage = variavel("APPIMAGE");
  if (absoluto(appImage)) return *appImage;
  std::error_code erro;
  fs::path proprio = fs::read_symlink("/proc/self/exe", erro);
  return erro ? fs::path() : proprio;
}

// Exec values are unescaped twice, first as a desktop-entry string and then as a quoted argument,
// hence the doubled backslashes: a$b becomes "a\\$b" in the file. Backslashes must be replaced
// first, or those added for the other characters would be escaped again. A percent sign is doubled
// so it is not read as a field code.
std::string aspasParaExec(const std::string& caminho) {
  std::string s = substituir(caminho, '\\', "\\\\\\\\");
  s = substituir(s, '"', "\\\\\"");
  s = substituir(s, '$', "\\\\$");
  s = substituir(s, '`', "\\\\`");
  s = substituir(s, '%', "%%");
  return "\"" + s + "\"";
}

// For plain string values such as TryExec and Icon, which are unescaped once and take no quotes.
std::string escaparValorDesktop(const std::string& valor) { return substituir(valor, '\\', "\\\\"); }

// A line break in a path would start a new key in the entry, so control characters are refused.
// Bytes are compared as unsigned, which lets the UTF-8 bytes of accented letters through. Empty
// text passes.
bool podeIrParaEntrada(const std::string& texto) {
  if (!g_utf8_validate(texto.data(), static_cast<gssize>(texto.size()), nullptr)) return false;
  for (unsigned char c : texto)
    if (c < 0x20 || c == 0x7f) return false;
  return true;
}

std::optional<std::string> textoDaEntradaDesktop(const std::string& appImage, const std::string& icone) {
  if (!podeIrParaEntrada(appImage) || !podeIrParaEntrada(icone)) return std::nullopt;
  return juntarLinhas({
      "[Desktop Entry]",
      "Type=Application",
      "Name=Narvo Player",
      "Comment=Player de listas IPTV",
      "Exec=" + aspasParaExec(appImage) + " %U",
      "TryExec=" + escaparValorDesktop(appImage),
      "Icon=" + escaparValorDesktop(icone),
      "Terminal=false",
      "Categories=AudioVideo;Video;Player;",
      "StartupWMClass=com.narvo.player",
  });
}

std::optional<std::string> entradaDeInicioAutomatico(const std::string& programa) {
  if (programa.empty() || !podeIrParaEntrada(programa)) return std::nullopt;
  return juntarLinhas({
      "[Desktop Entry]",
      "Type=Application",
      "Name=Narvo Player",
      "Exec=" + aspasParaExec(programa) + " --minimizado",
      "Icon=com.narvo.player",
      "Terminal=false",
      "X-GNOME-Autostart-enabled=true",
  });
}

// The temporary file sits beside the target, so the rename stays on one filesystem and replaces
// the old file in one step. If the write throws, the old file remains; callers must expect
// exceptions.
void gravarSubstituindo(const fs::path& destino, const std::string& conteudo) {
  fs::create_directories(destino.parent_path());
  fs::path temporario = destino;
  temporario += ".novo";
  // Menu entries and icons are read by the desktop, not secrets: readable by all.
  core::writeFlushedFile(temporario, conteudo, 0644);
  fs::rename(temporario, destino);
}

core::Task<bool> integrarAppImage() {
  auto appImage = variavel("APPIMAGE"), appDir = variavel("APPDIR");
  // The order matters: absoluto proves that appImage holds a value before it is dereferenced.
  if (!absoluto(appImage) || !appImage->ends_with(".AppImage") || !absoluto(appDir)) co_return false;
  IntegrationFiles arquivos{*appImage, fs::path(*appDir) / (std::string(kIdDoAplicativo) + ".png"),
                                destinoDoIcone(), arquivoDaEntradaDesktop()};
  try {
    // Awaiting inside the try brings a failure of the file work to this catch.
    co_return co_await core::runBlockingIo(integrarArquivos, std::move(arquivos));
  } catch (...) {
    co_return false;
  }
}

// The result says whether the requested state was reached: the entry written when turning on, the
// entry gone when turning off.
core::Task<bool> setLaunchAtLogin(bool ligar) {
  fs::path arquivo = arquivoDeInicioAutomatico();
  try {
    std::string programa = caminhoDoExecutavel().string();
    if (ligar) co_return co_await core::runBlockingIo(escreverInicioAutomatico, arquivo, std::move(programa));
    co_return co_await core::runBlockingIo(removerInicioAutomatico, arquivo);
  } catch (...) {
    co_return false;  // a failed removal already answered whether the file is gone
  }
}

}  // namespace narvo::shell
