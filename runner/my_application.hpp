#pragma once
// The GTK application of the program: one window, single instance on the session bus.
#include <gtk/gtk.h>

G_DECLARE_FINAL_TYPE(MyApplication, my_application, MY, APPLICATION, GtkApplication)

inline constexpr const char* kApplicationId = "com.narvo.player";
inline constexpr const char* kWindowTitle = "Narvo Player";
inline constexpr int kDefaultWidth = 1280;
inline constexpr int kDefaultHeight = 720;

// Sets the program name and creates the application. Caller owns the reference.
MyApplication* my_application_new();

// The window, or nullptr before the first activation. Owned by GTK.
GtkWindow* my_application_get_window(MyApplication* self);
