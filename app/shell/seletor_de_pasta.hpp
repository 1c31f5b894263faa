#pragma once
// Choosing a folder through the desktop's file chooser, and showing a file in the file manager.
// D-Bus through GIO; the dialog programs and xdg-open as child processes. Main thread only;
// all waiting is asynchronous on the main loop.
#include <optional>
#include <string>

#include "app/core/async/task.hpp"

namespace narvo::shell {

inline constexpr const char* kPortalDestino = "org.freedesktop.portal.Desktop";
inline constexpr const char* kPortalCaminho = "/org/freedesktop/portal/desktop";
inline constexpr const char* kPortalSeletor = "org.freedesktop.portal.FileChooser";
inline constexpr const char* kPortalPedido = "org.freedesktop.portal.Request";
inline constexpr const char* kGerenciadorDestino = "org.freedesktop.FileManager1";
inline constexpr const char* kGerenciadorCaminho = "/org/freedesktop/FileManager1";

// The local path of a "file" URI without a host; none for anything else or a relative result.
std::optional<std::string> caminhoDaUriDeArquivo(const std::string& uri);

// The portal's FileChooser.OpenFile with directory true, on a connection of its own (closed
// afterwards, also on failure). The chosen folder, or the empty text when the user cancelled or
// the answer held no usable local folder. Throws when the portal cannot be reached, refuses the
// call, or leaves the bus before it answers.
core::Task<std::string> escolherPastaPeloPortal(std::string titulo);

// kdialog, else zenity (tried only when kdialog is not installed). The chosen absolute path;
// none when the user cancelled, the answer was not absolute, or neither program exists.
core::Task<std::optional<std::string>> escolherPastaPeloDialogo(std::string titulo);

// The portal first; when it fails, the dialog programs. An empty portal answer means no
// folder was chosen and no dialog is opened.
core::Task<std::optional<std::string>> escolherPasta(std::string titulo);

// FileManager1.ShowItems with the file's URI; true when the call succeeded.
core::Task<bool> mostrarNoGerenciadorDeArquivos(std::string caminho);

// Shows the file in the file manager, else opens its folder with xdg-open. Never fails.
core::Task<void> abrirPastaDoArquivo(std::string caminho);

}  // namespace narvo::shell
