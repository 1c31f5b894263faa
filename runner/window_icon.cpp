/*
 * Tries the bundled logo file first, then a themed icon name.
 */
#include "runner/window_icon.hpp"

#include "engine/project.hpp"
#include "runner/my_application.hpp"

void apply_window_icon(GtkWindow* window, const std::filesystem::path& executableDirectory) {
  if (!executableDirectory.empty()) {
    auto logo = executableDirectory / "data" / narvo::engine::kAssetFolder / "assets/common/images/logo.png";
    // With no GError requested, a failed load just returns FALSE and falls through.
    if (gtk_window_set_icon_from_file(window, logo.c_str(), nullptr)) return;
  }
  gtk_window_set_icon_name(window, kApplicationId);
}
