#pragma once
// Makes an AppImage run feel installed on an XDG desktop (icon and menu entry) and writes or
// removes the entry that starts the program hidden at login. Plain file work in the user's
// folders; the environment is read on the calling thread at each call.
#include <filesystem>
#include <optional>
#include <string>

#include "app/core/async/task.hpp"

namespace narvo::shell {

inline constexpr const char* kIdDoAplicativo = "com.narvo.player";

// $XDG_DATA_HOME when absolute, else ~/.local/share.
std::filesystem::path pastaDeDadosDoUsuario();
// $XDG_CONFIG_HOME/autostart when absolute, else ~/.config/autostart.
std::filesystem::path pastaDeInicioAutomatico();
// <autostart>/com.narvo.player.desktop; its existence is the true "start with the system" state.
std::filesystem::path arquivoDeInicioAutomatico();
// <data>/icons/hicolor/256x256/apps/com.narvo.player.png
std::filesystem::path destinoDoIcone();
// <data>/applications/com.narvo.player.desktop
std::filesystem::path arquivoDaEntradaDesktop();

// $APPIMAGE when absolute, else the running program's absolute path.
std::filesystem::path caminhoDoExecutavel();

// One Exec argument: backslash, double quote, "$" and backquote escaped inside double quotes,
// then backslashes escaped again for the entry's string value, and "%" doubled so it is never
// read as a field code.
std::string aspasParaExec(const std::string& caminho);
// A Desktop Entry string value: backslashes doubled.
std::string escaparValorDesktop(const std::string& valor);
// Text that can go into an entry: valid UTF-8 without control characters (a newline in a path
// would start a line of its own).
bool podeIrParaEntrada(const std::string& texto);

// The menu entry of the AppImage at `appImage` with the icon at `icone`; none when a path
// cannot go into an entry. Ends with a newline.
std::optional<std::string> textoDaEntradaDesktop(const std::string& appImage, const std::string& icone);
// The autostart entry that runs `programa` with "--minimizado"; none as above.
std::optional<std::string> entradaDeInicioAutomatico(const std::string& programa);

// Replaces `destino` with `conteudo` through "<destino>.novo" (flushed to disk) and a rename,
// creating the folder with its parents. Throws std::filesystem::filesystem_error. Any thread.
void gravarSubstituindo(const std::filesystem::path& destino, const std::string& conteudo);

// When the program runs from an AppImage (APPIMAGE absolute and ending in ".AppImage", APPDIR
// absolute): copies the icon and writes the menu entry, each only when missing or different.
// True when both are in place; false when not an AppImage run or on any failure. Never throws.
// Main thread; the files are handled on a worker.
core::Task<bool> integrarAppImage();

// Writes (always replacing) or removes the autostart entry. True when the entry's state now
// matches `ligar`: a failed enable answers false, a failed removal answers whether the file is
// gone anyway. Never throws. Main thread; the files are handled on a worker.
core::Task<bool> setLaunchAtLogin(bool ligar);

}  // namespace narvo::shell
