#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "app/l10n/localization_controller.hpp"
#include "app/l10n/ui/toolkit_locale_binding.hpp"

namespace narvo::l10n {
namespace {

std::string gtkText(const char* text) { return g_dgettext("gtk30", text); }

TEST(ToolkitLocaleTest, DirectionAndStockTextsFollowTheInterfaceLanguage) {
  LocalizationController controller("en");
  {
    ToolkitLocaleBinding binding(controller);
    EXPECT_EQ(gtk_widget_get_default_direction(), GTK_TEXT_DIR_LTR);
    EXPECT_EQ(gtkText("_Cancel"), "_Cancel");

    controller.setLanguageSetting("ar");
    EXPECT_EQ(gtk_widget_get_default_direction(), GTK_TEXT_DIR_RTL);
    GtkWidget* label = gtk_label_new("x");
    g_object_ref_sink(label);
    EXPECT_EQ(gtk_widget_get_direction(label), GTK_TEXT_DIR_RTL);
    g_object_unref(label);

    controller.setLanguageSetting("jv");
    EXPECT_EQ(gtk_widget_get_default_direction(), GTK_TEXT_DIR_LTR);
    // The toolkit has no Javanese texts: it shows its Indonesian ones (the test runs under a
    // real locale, which gettext needs before it honours LANGUAGE).
    EXPECT_STRNE(std::setlocale(LC_MESSAGES, nullptr), "C");
    EXPECT_EQ(gtkText("_Cancel"), "Ba_tal");

    controller.setLanguageSetting("ur");
    EXPECT_EQ(gtk_widget_get_default_direction(), GTK_TEXT_DIR_RTL);
  }
  // Without the binding a change no longer reaches the toolkit.
  controller.setLanguageSetting("de");
  EXPECT_EQ(gtk_widget_get_default_direction(), GTK_TEXT_DIR_RTL);
}

}  // namespace
}  // namespace narvo::l10n
