#pragma once
#include <gtk/gtk.h>

#include <filesystem>

// Sets the window icon from <executable dir>/data/<asset folder>/assets/common/images/logo.png,
// falling back to the themed name "com.narvo.player" when the directory is unknown (empty)
// or the file cannot be loaded.
void apply_window_icon(GtkWindow* window, const std::filesystem::path& executableDirectory);
