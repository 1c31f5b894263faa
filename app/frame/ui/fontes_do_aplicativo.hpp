#pragma once
// The theme's font family "RobotoWeb": a fontconfig file of the bundle (data/fonts.conf) maps it
// to the system's Roboto for this process only. The icon faces beside it (data/fonts: Material
// Icons Outlined and Round) are added for this process too.
#include <filesystem>
#include <string>

namespace narvo::frame {

inline constexpr const char* kArquivoDasFontes = "fonts.conf";
inline constexpr const char* kPastaDasFaces = "fonts";

// Loads `arquivo` into the process's fontconfig configuration, adds the font files of the
// folder "fonts" beside it, and tells Pango's default font map
// (once it exists) to reload, so already styled widgets follow. False when the file is missing
// or fontconfig refuses it. Main thread, before the first styled frame where possible.
bool carregarFontesDoAplicativo(const std::filesystem::path& arquivo);

// The family Pango actually uses for `familia` at the default font map ("Roboto" for "RobotoWeb"
// once loaded).
std::string familiaResolvida(const std::string& familia);

}  // namespace narvo::frame
